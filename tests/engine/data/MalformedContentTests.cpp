// Broken content: each case must end in a ContentError that names the right file, the place
// in it and the reason, and leave no half-built objects behind.

#include <gtest/gtest.h>

#include "DataTestSupport.h"
#include "engine/core/ContentError.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/SceneFile.h"

namespace DataTest {
namespace {
using namespace Engine;

// One broken input and the error it must cause. The file and the place are compared whole, the
// reason only has to occur in the message. The expected file differs from the loaded one when the
// fault lies in an asset or prefab that the scene refers to.
struct BrokenCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string load;  // a scene is loaded and built; anything else goes through the database
    std::string file, place, reason;
};

// Defined above the table because both are set up at run time in the order of definition, and the
// table copies this path.
const std::string kScene = "scenes/Broken.scene.json";

// Wraps the fields in a valid scene, so a fault in them is always found below
// /objects/0/components/0/fields. Id 1 is the object with the Probe and id 2 a child without one,
// which lets a case refer to an object of the wrong kind.
std::string OneProbe(const std::string& fields) {
    return R"({"objects": [ { "id": 1, "name": "P", "children": [ { "id": 2, "name": "C" } ],
      "components": [ { "type": "Probe", "fields": )" +
           fields + "} ] } ]}";
}

// Text that cannot be parsed is placed by line and column, wrong content by its path in the JSON,
// and an empty place stands for the whole file. In NestedTooDeep the outer brace is level 1, so
// the 128th square bracket is level 129; twelve characters come before the brackets, which puts it
// at column 140. In SyntaxError column 19 is the second comma. The count of 3000000000 is beyond
// the 32-bit limit of 2147483647, and 1e39 is beyond the largest float, about 3.4e38.
const std::vector<BrokenCase> kCases = {
    {"SyntaxError",
     {{kScene, "{\n  \"objects\": [\n    { \"name\": \"A\",, }\n  ]\n}"}},
     kScene,
     kScene,
     "line 3, column 19",
     "invalid JSON"},
    {"NumberTooLargeForADouble",
     {{kScene, "{\"objects\": [\n  { \"name\": \"A\", \"layer\": 1e999 }\n]}"}},
     kScene,
     kScene,
     "line 2, column 31",
     "invalid JSON: number overflow parsing '1e999'"},
    // Refused before it is parsed: copies and printing of the value recurse once per level.
    {"NestedTooDeep",
     {{kScene, "{\"objects\": " + std::string(200, '[') + std::string(200, ']') + "}"}},
     kScene,
     kScene,
     "line 1, column 140",
     "nested deeper than 128 levels"},
    {"UnknownComponentType",
     {{kScene, R"({"objects": [ { "name": "A", "components": [ {"type": "Ghost"} ] } ]})"}},
     kScene,
     kScene,
     "/objects/0/components/0/type",
     "unknown component type 'Ghost'"},
    {"WrongFieldType",
     {{kScene, OneProbe(R"({"speed": "fast"})")}},
     kScene,
     kScene,
     "/objects/0/components/0/fields/speed",
     "expected a number, found a string"},
    {"WrongTypeInsideVectorOfStructs",
     {{kScene, OneProbe(R"({"tunings": [ {"speed": 1}, {"points": [[1, 2]]} ]})")}},
     kScene,
     kScene,
     "/objects/0/components/0/fields/tunings/1/points/0",
     "expected [x, y, z]"},
    {"DanglingRefId",
     {{kScene, OneProbe(R"({"target": {"ref": 99}})")}},
     kScene,
     kScene,
     "/objects/0/components/0/fields/target",
     "no object or component with id 99"},
    {"RefOfWrongKind",
     {{kScene, OneProbe(R"({"peer": {"ref": 2}})")}},
     kScene,
     kScene,
     "/objects/0/components/0/fields/peer",
     "id 2 names an object without"},
    {"UnknownField",
     {{kScene, OneProbe(R"({"sped": 3})")}},
     kScene,
     kScene,
     "/objects/0/components/0/fields/sped",
     "unknown field 'sped'"},
    {"IntegerOutOfRange",
     {{kScene, OneProbe(R"({"count": 3000000000})")}},
     kScene,
     kScene,
     "/objects/0/components/0/fields/count",
     "out of range"},
    {"NegativeIntegerOutOfRange",
     {{kScene, OneProbe(R"({"count": -3000000000})")}},
     kScene,
     kScene,
     "/objects/0/components/0/fields/count",
     "integer out of range for a 32-bit field"},
    // A float field cannot hold it: it would be an infinity, written back as null.
    {"NumberOutOfRangeForAFloat",
     {{kScene, OneProbe(R"({"speed": 1e39})")}},
     kScene,
     kScene,
     "/objects/0/components/0/fields/speed",
     "number out of range for a float"},
    {"DuplicateId",
     {{kScene, R"({"objects": [ {"id": 4, "name": "A"}, {"id": 4, "name": "B"} ]})"}},
     kScene,
     kScene,
     "/objects/1/id",
     "id 4 is already used at /objects/0/id"},
    {"UnknownObjectKey",
     {{kScene, R"({"objects": [ {"name": "A", "childs": []} ]})"}},
     kScene,
     kScene,
     "/objects/0/childs",
     "unknown key 'childs'"},
    {"LayerOutOfRange",
     {{kScene, R"({"objects": [ {"layer": 40} ]})"}},
     kScene,
     kScene,
     "/objects/0/layer",
     "0 to 31"},
    {"AssetPathLeavesContent",
     {{kScene, OneProbe(R"({"palette": {"asset": "../x.asset.json"}})")}},
     kScene,
     kScene,
     "/objects/0/components/0/fields/palette",
     "may not leave the content folder"},
    {"MissingAsset",
     {{kScene, OneProbe(R"({"palette": {"asset": "p/None.asset.json"}})")}},
     kScene,
     kScene,
     "/objects/0/components/0/fields/palette",
     "no asset file 'p/None.asset.json'"},
    {"AssetOfWrongKind",
     {{"prefabs/A.prefab.json", R"({"objects": [ {"name": "A"} ]})"},
      {kScene, OneProbe(R"({"palette": {"asset": "prefabs/A.prefab.json"}})")}},
     kScene,
     kScene,
     "/objects/0/components/0/fields/palette",
     "is not a DataAsset"},
    {"BrokenAssetNamesItself",
     {{"p/Bad.asset.json", R"({"type": "Palette", "fields": {"label": 5}})"},
      {kScene, OneProbe(R"({"palette": {"asset": "p/Bad.asset.json"}})")}},
     kScene,
     "p/Bad.asset.json",
     "/fields/label",
     "expected a string"},
    {"UnknownDataAssetType",
     {{"p/X.asset.json", R"({"type": "Nothing"})"}},
     "p/X.asset.json",
     "p/X.asset.json",
     "/type",
     "unknown data asset type 'Nothing'"},
    {"BrokenPrefabNamesItself",
     {{"prefabs/Bad.prefab.json",
       R"({"objects": [ {"name": "B", "components": [ {"type": "Probe", "fields": {"flag": 1}} ]} ]})"},
      {kScene, R"({"objects": [ {"prefab": "prefabs/Bad.prefab.json"} ]})"}},
     kScene,
     "prefabs/Bad.prefab.json",
     "/objects/0/components/0/fields/flag",
     "expected true or false"},
    {"MissingPrefab",
     {{kScene, R"({"objects": [ {"prefab": "prefabs/Gone.prefab.json"} ]})"}},
     kScene,
     kScene,
     "/objects/0/prefab",
     "no prefab file"},
    {"PrefabWithTwoRoots",
     {{"prefabs/Two.prefab.json", R"({"objects": [ {"name": "A"}, {"name": "B"} ]})"}},
     "prefabs/Two.prefab.json",
     "prefabs/Two.prefab.json",
     "/objects",
     "exactly one root"},
    {"PrefabIncludingItself",
     {{"prefabs/Loop.prefab.json",
       R"({"objects": [ {"name": "L", "children": [ {"prefab": "prefabs/Loop.prefab.json"} ]} ]})"}},
     "prefabs/Loop.prefab.json",
     "prefabs/Loop.prefab.json",
     "",
     "refers back to itself"},
    {"TransformListedAsComponent",
     {{kScene, R"({"objects": [ {"components": [ {"type": "Transform"} ]} ]})"}},
     kScene,
     kScene,
     "/objects/0/components/0/type",
     "\"transform\""},
    {"NotAnObject", {{kScene, R"([1, 2])"}}, kScene, kScene, "", "expected an object"},
    {"MissingFile", {}, kScene, kScene, "", "cannot read the file"},
};

// Joins the content folder fixture with the table, so every case runs as a test of its own in a
// fresh folder.
class Malformed : public DataFixture, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(Malformed, ReportsFilePlaceAndReason) {
    const BrokenCase& c = GetParam();
    // Referenced assets are written along with the file to load. MissingFile lists none, so its
    // folder stays empty.
    for (auto& [path, text] : c.files) WriteContent(path, text);
    // Fetched before the try block because the checks after the catch need it too.
    Scene* scene = SceneManager::GetActiveScene();
    try {
        // The ending picks the way in. A scene is both read and built inside the try block, so the
        // error may come from either step.
        if (c.load.ends_with(".scene.json")) {
            auto doc = SceneFile::Load(c.load);
            SceneFile::Build(*doc, scene, nullptr);
        } else {
            AssetDatabase::Load(c.load);
        }
        // Ends the test at once, so the checks after the catch run only when an error was thrown.
        FAIL() << "no ContentError";
    } catch (const ContentError& e) {
        EXPECT_EQ(e.file(), c.file) << e.what();
        EXPECT_EQ(e.place(), c.place) << e.what();
        // Searched for as a part, since the full reason may say more than the table gives.
        EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
    }
    // Holds for each case, even where the fault is found only after other parts of the file were
    // read.
    EXPECT_EQ(scene->rootCount(), 0u) << "half-built objects were left behind";
    EXPECT_TRUE(Probe::AwakeLog().empty()) << "a broken file woke objects";
}

// The case name becomes the end of the test's name, as in
// Content/Malformed.ReportsFilePlaceAndReason/DuplicateId. It must therefore be unique and made of
// letters and digits, with no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Content, Malformed, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed load is not cached: fixing the file and loading again works.
TEST_F(DataFixture, FixedFileLoadsAfterAFailure) {
    // The label is a string field, so the number 5 makes this load fail.
    WriteContent("p/Later.asset.json", R"({"type": "Palette", "fields": {"label": 5}})");
    EXPECT_THROW(AssetDatabase::Load("p/Later.asset.json"), ContentError);
    // Overwrites the same path with no reset of the database in between, so a remembered failure
    // would come back in the next load.
    WriteContent("p/Later.asset.json", R"({"type": "Palette", "fields": {"label": "ok"}})");
    EXPECT_EQ(AssetDatabase::Load<Palette>("p/Later.asset.json")->label, "ok");
}

}  // namespace
}  // namespace DataTest
