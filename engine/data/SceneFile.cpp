/*
 * Turns scene and prefab text into a checked document, a document into live objects, and live
 * objects back into JSON. Parse runs Checker over the JSON, which also loads the prefabs and
 * assets named in it, so Builder can read the entries without testing their JSON types again.
 * Builder works in two passes: it creates objects and components while filling the id tables, then
 * reads the queued field values, when ids declared later in the file are known too. Writer goes
 * the other way and hands out ids before it writes an entry, because a reference is written as a
 * number.
 */
#include "engine/data/SceneFile.h"

#include <deque>
#include <functional>
#include <unordered_set>

#include "engine/core/Console.h"
#include "engine/core/ContentError.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/ContentParse.h"
#include "engine/data/JsonFieldWriter.h"
#include "engine/data/Prefab.h"

namespace Engine {
namespace {
// Layers run from 0 to this value, both included. The error text in CheckObject spells the range
// out, so the two change together.
constexpr int kMaxLayer = 31;

// [SECTION] Checking a file

class Checker {
public:
    // The document is taken as non-const because checking also fills its list of assets.
    Checker(SceneDocument& doc) : doc_(doc) {}

    // Checks from the outside in, so each step can rely on the shape proved by the step before it.
    // The first problem throws and ends the check.
    void Document(SceneFile::Kind kind) {
        const Json& j = doc_.json;
        if (!j.is_object())
            Fail("",
                 std::string("expected an object with \"objects\", found ") + DescribeJsonType(j));
        ContentParse::CheckKeys(doc_.path, "", j, {"objects"});
        auto it = j.find("objects");
        if (it == j.end()) Fail("", "'objects' is missing");
        if (!it->is_array())
            Fail("/objects", std::string("expected an array, found ") + DescribeJsonType(*it));
        // A scene may hold no objects or many. A prefab needs its single root because Builder
        // takes entry 0 of the prefab's list as the thing to copy.
        if (kind == SceneFile::Kind::Prefab && it->size() != 1)
            Fail("/objects", "a prefab holds exactly one root object, this file has " +
                                 std::to_string(it->size()));
        for (size_t i = 0; i < it->size(); ++i)
            CheckObject((*it)[i], JsonPointer::Join("/objects", i));
    }

private:
    // Callers depend on this not returning: they go on to use the checked value with no else
    // branch. An empty place means the file as a whole.
    [[noreturn]] void Fail(const std::string& place, const std::string& why) {
        throw ContentError(doc_.path, place, why);
    }

    // Objects and components share one set of ids, since a ref gives only a number. The first
    // holder stays in the map: with id 3 in /objects/0 and again in /objects/1, the error is
    // placed at /objects/1/id and names /objects/0/id.
    void Id(const Json& e, const std::string& pointer) {
        const Json* id =
            ContentParse::OptionalOf(doc_.path, pointer, e, "id", Json::value_t::number_integer);
        if (!id) return;
        auto [it, fresh] = ids_.emplace(id->get<int64_t>(), JsonPointer::Join(pointer, "id"));
        if (!fresh)
            Fail(JsonPointer::Join(pointer, "id"),
                 "id " + std::to_string(it->first) + " is already used at " + it->second);
    }

    // Checks one entry, then its components, then its children by calling itself. The pointer
    // grows with each level, so an error leads to the exact spot, such as
    // /objects/0/children/2/layer. A prefab instance goes through the same tests as a plain object
    // because it may carry the same keys.
    void CheckObject(const Json& e, const std::string& p) {
        const std::string& f = doc_.path;
        if (!e.is_object())
            Fail(p, std::string("expected an object entry, found ") + DescribeJsonType(e));
        ContentParse::CheckKeys(f, p, e,
                                {"id", "name", "active", "layer", "tag", "transform", "components",
                                 "children", "prefab"});
        Id(e, p);
        // The results are dropped: these calls are made for their type check alone. Builder later
        // reads the same keys without one.
        ContentParse::OptionalOf(f, p, e, "name", Json::value_t::string);
        ContentParse::OptionalOf(f, p, e, "active", Json::value_t::boolean);
        ContentParse::OptionalOf(f, p, e, "tag", Json::value_t::string);
        ContentParse::OptionalOf(f, p, e, "transform", Json::value_t::object);
        if (auto* layer =
                ContentParse::OptionalOf(f, p, e, "layer", Json::value_t::number_integer)) {
            // Read as 64 bits so the range is tested before any narrowing; cut down to 32 bits,
            // 4294967296 would become 0 and pass. Builder reads the layer as a plain int and
            // relies on this test.
            int64_t l = layer->get<int64_t>();
            if (l < 0 || l > kMaxLayer)
                Fail(JsonPointer::Join(p, "layer"), "a layer is 0 to 31, not " + std::to_string(l));
        }
        if (auto* prefab = ContentParse::OptionalOf(f, p, e, "prefab", Json::value_t::string)) {
            const std::string path = prefab->get<std::string>();
            const std::string place = JsonPointer::Join(p, "prefab");
            std::string why;
            // The load comes last, after the path's form, kind and existence are tested, so each
            // of those mistakes gets its own message at this entry's prefab key.
            if (!AssetDatabase::IsSafePath(path, &why))
                Fail(place, "prefab path '" + path + "': " + why);
            if (AssetDatabase::LoaderTypeFor(path) != Prefab::kAssetTypeName)
                Fail(place, "'" + path + "' is not a prefab file (*.prefab.json)");
            if (!AssetDatabase::Exists(path)) Fail(place, "no prefab file '" + path + "'");
            doc_.assets.push_back(AssetDatabase::Load<Prefab>(path));  // its own errors name it
        }
        if (auto* comps = ContentParse::OptionalOf(f, p, e, "components", Json::value_t::array)) {
            for (size_t i = 0; i < comps->size(); ++i)
                CheckComponent((*comps)[i],
                               JsonPointer::Join(JsonPointer::Join(p, "components"), i));
        }
        if (auto* kids = ContentParse::OptionalOf(f, p, e, "children", Json::value_t::array)) {
            for (size_t i = 0; i < kids->size(); ++i)
                CheckObject((*kids)[i], JsonPointer::Join(JsonPointer::Join(p, "children"), i));
        }
    }

    // Proves that the component can be created. Whether its fields suit the type comes out only
    // when Builder reads them into the component.
    void CheckComponent(const Json& c, const std::string& p) {
        const std::string& f = doc_.path;
        if (!c.is_object())
            Fail(p, std::string("expected a component entry, found ") + DescribeJsonType(c));
        ContentParse::CheckKeys(f, p, c, {"type", "id", "enabled", "fields"});
        const std::string type =
            ContentParse::RequireString(f, JsonPointer::Join(p, "type"), c, "type");
        // Tested ahead of the registry lookup, so the answer does not depend on how Transform is
        // registered.
        if (type == "Transform")
            Fail(
                JsonPointer::Join(p, "type"),
                "every object has its Transform; give its fields under the object's \"transform\"");
        const TypeInfo* info = TypeRegistry::Find(type);
        // A registered type without a create function cannot be attached to an object, so it
        // counts as unknown here.
        if (!info || !info->createComponent)
            Fail(JsonPointer::Join(p, "type"), "unknown component type '" + type + "'");
        Id(c, p);
        ContentParse::OptionalOf(f, p, c, "enabled", Json::value_t::boolean);
        if (auto* fields = ContentParse::OptionalOf(f, p, c, "fields", Json::value_t::object))
            PreloadAssets(*fields);
    }

    // Assets named in fields are loaded with the file, not when it is built: the reading is
    // done while a held scene waits, and a broken asset stops the load that needs it. Only
    // values that look like asset references are touched; the build judges the rest.
    void PreloadAssets(const Json& v) {
        if (v.is_array()) {
            for (auto& e : v) PreloadAssets(e);
            return;
        }
        if (!v.is_object()) return;
        // A reference is an object whose single key is asset, with a string value. An object with
        // further keys is searched as ordinary data, and its plain strings then drop out at the
        // is_object test.
        if (v.size() == 1) {
            auto it = v.find("asset");
            if (it != v.end() && it->is_string()) {
                const std::string path = it->get<std::string>();
                // A value that fails one of these tests is passed over without an error, because
                // the field's type is not known here and it may be plain data.
                if (AssetDatabase::IsSafePath(path) &&
                    !AssetDatabase::LoaderTypeFor(path).empty() && AssetDatabase::Exists(path))
                    doc_.assets.push_back(AssetDatabase::Load(path));
                return;
            }
        }
        for (auto& e : v) PreloadAssets(e);
    }

    SceneDocument& doc_;
    std::unordered_map<int64_t, std::string> ids_;  // id → where it was declared
};

// [SECTION] Building objects

class Builder {
public:
    // Only a reference is kept, so the options must outlive the Builder. A Builder serves one Run:
    // its queue and its list of made objects are not cleared afterwards.
    explicit Builder(const SceneFile::BuildOptions& options) : options_(options) {}

    // The first pass makes the objects, the second sets their fields. If the first object has a
    // field naming id 3 and id 3 is a child declared further down, reading the field at once would
    // not find it.
    SceneFile::BuildResult Run(const SceneDocument& doc, Scene* scene, Transform* parent) {
        SceneFile::BuildResult result;
        // Opened before the try block so that it is still open while the catch block destroys the
        // objects. Inside the try block it would end before the handler ran.
        Lifecycle::ConstructionScope scope;
        try {
            const Json& objects = doc.json.at("objects");
            for (size_t i = 0; i < objects.size(); ++i) {
                GameObject* go = BuildObject(objects[i], doc.path, JsonPointer::Join("/objects", i),
                                             result.ids, scene, parent, true);
                result.roots.push_back(go);
            }
            // Runs in the order of queueing, which BuildObject relies on for prefab overrides.
            for (auto& r : reads_) ReadFields(r);
        } catch (...) {
            // Nothing half-built stays behind; these objects were never awoken.
            for (GameObject* go : made_) Object::DestroyImmediate(go);
            throw;
        }
        return result;
    }

private:
    // One set of fields waiting for the second pass. The JSON, the file name and the id table are
    // not owned, so they must stay in place until the reads are done. Those of the main file live
    // in Run and its caller; those of prefab instances are held by prefabs_ and tables_.
    struct PendingRead {
        Component* component;
        const Json* fields;
        std::string pointer;
        const std::string* file;
        const LocalIds* ids;
        std::string typeName;
    };

    // Components carry the object's name as well, so they are renamed with it. The object comes
    // last because the argument is moved into it.
    static void Rename(GameObject* go, std::string name) {
        for (auto& c : go->components()) c->SetName(name);
        go->SetName(std::move(name));
    }

    // Files the object in the table of the file that declares the entry. An entry without an id is
    // left out, and a repeated id throws instead of quietly keeping the first holder.
    static void AddId(LocalIds& ids, const Json& e, Object* o, const std::string& file,
                      const std::string& pointer) {
        auto it = e.find("id");
        if (it == e.end()) return;
        if (!ids.emplace(it->get<int64_t>(), o).second)
            throw ContentError(file, JsonPointer::Join(pointer, "id"),
                               "id " + std::to_string(it->get<int64_t>()) + " is used twice");
    }

    // Makes the object, queues its field reads, then adds components and children. For a prefab
    // entry it first calls itself on the prefab's root, with the prefab's path and id table, and
    // then lays the instance's keys on top. The returned pointer is not the caller's to delete:
    // the scene or the parent owns the object.
    GameObject* BuildObject(const Json& e, const std::string& file, const std::string& p,
                            LocalIds& ids, Scene* scene, Transform* parent, bool topLevel) {
        GameObject* go = nullptr;
        auto name = e.find("name");
        if (auto prefabPath = e.find("prefab"); prefabPath != e.end()) {
            auto prefab = AssetDatabase::Load<Prefab>(prefabPath->get<std::string>());
            // A fresh table for each instance keeps equal numbers apart. Two copies of a prefab
            // that uses id 1, in a scene that uses id 1 itself, fill three tables.
            LocalIds& inner = tables_.emplace_back();
            const SceneDocument& pd = prefab->document();
            go = BuildObject(pd.json.at("objects").at(0), pd.path, "/objects/0", inner, scene,
                             parent, topLevel);
            // Queued reads point into this prefab's JSON and path, so it is held until the Builder
            // is gone.
            prefabs_.push_back(std::move(prefab));
            if (name != e.end()) Rename(go, name->get<std::string>());
        } else {
            std::string n = name != e.end() ? name->get<std::string>() : "GameObject";
            // Nested entries arrive with a null scene and their parent's transform, so only
            // top-level entries become roots of the scene.
            if (scene)
                go = scene->CreateRoot(std::move(n));
            else
                go = GameObject::Create(std::move(n), parent);
            // Children are not listed because they go down with their top-level object. For a
            // prefab instance the inner call has already added the root, so it is listed once.
            if (topLevel) made_.push_back(go);
        }
        // For a prefab instance this gives the copy's root an id in the outer file, besides the
        // one it may have in the prefab's own table.
        AddId(ids, e, go, file, p);
        // An absent key changes nothing: a new object keeps its default and a prefab instance
        // keeps the prefab's value.
        if (auto it = e.find("layer"); it != e.end()) go->SetLayer(it->get<int>());
        if (auto it = e.find("tag"); it != e.end()) go->SetTag(it->get<std::string>());
        // Queued after the prefab's own transform read. If the prefab sets localPosition and
        // localScale and the instance gives only localPosition, the position is replaced and the
        // scale stays.
        if (auto it = e.find("transform"); it != e.end())
            reads_.push_back({go->transform(), &*it, JsonPointer::Join(p, "transform"), &file, &ids,
                              "Transform"});
        if (auto comps = e.find("components"); comps != e.end()) {
            for (size_t i = 0; i < comps->size(); ++i) {
                const Json& c = (*comps)[i];
                std::string cp = JsonPointer::Join(JsonPointer::Join(p, "components"), i);
                const std::string type = c.at("type").get<std::string>();
                const TypeInfo* info = TypeRegistry::Find(type);
                if (!info || !info->createComponent)
                    throw ContentError(file, JsonPointer::Join(cp, "type"),
                                       "unknown component type '" + type + "'");
                Component* comp = go->AddComponentInstance(info->createComponent());
                if (auto en = c.find("enabled"); en != c.end() && !en->get<bool>())
                    comp->SetEnabled(false);
                AddId(ids, c, comp, file, cp);
                if (auto fields = c.find("fields"); fields != c.end())
                    reads_.push_back(
                        {comp, &*fields, JsonPointer::Join(cp, "fields"), &file, &ids, info->name});
            }
        }
        // The prefab's own tree is complete by now, so children listed on an instance come after
        // those the prefab brought.
        if (auto kids = e.find("children"); kids != e.end()) {
            for (size_t i = 0; i < kids->size(); ++i)
                BuildObject((*kids)[i], file,
                            JsonPointer::Join(JsonPointer::Join(p, "children"), i), ids, nullptr,
                            go->transform(), false);
        }
        if (auto it = e.find("active"); it != e.end()) go->SetActive(it->get<bool>());
        return go;
    }

    // The id table is that of the file the fields came from, so a ref inside a prefab instance
    // finds the prefab's own object and not a scene object with the same number.
    void ReadFields(const PendingRead& r) {
        JsonFieldReader::Context ctx;
        ctx.file = *r.file;
        ctx.typeName = r.typeName;
        ctx.ids = r.ids;
        ctx.externalObjects = options_.externalObjects;
        ctx.externalAssets = options_.externalAssets;
        ctx.usedAssets = options_.usedAssets;
        JsonFieldReader reader(*r.fields, r.pointer, ctx);
        reader.Read(*r.component);
    }

    const SceneFile::BuildOptions& options_;
    std::deque<LocalIds> tables_;  // ids of prefab instances; a deque keeps addresses stable
    std::vector<PendingRead> reads_;
    std::vector<std::shared_ptr<Prefab>> prefabs_;
    std::vector<GameObject*> made_;  // top-level objects, destroyed again on failure
};

// [SECTION] Writing objects

void Walk(GameObject* go, const std::function<void(GameObject*)>& fn) {
    // An object comes before its children, and this order decides the ids Writer gives out.
    fn(go);
    for (auto& child : go->children()) Walk(child.get(), fn);
}

// Fills the ids of the options it is given, so the caller can look the numbers up after Run.
class Writer {
public:
    explicit Writer(SceneFile::WriteOptions& o) : o_(o) {}

    // Walks the trees three times: to list what is in them, to collect what their fields refer to,
    // and to number the objects. Entries are written only then, so a reference to an object
    // further down already has its number.
    Json Run(const std::vector<GameObject*>& roots) {
        // Ids only for what is referred to, so written files stay short.
        std::unordered_set<const Object*> inTree;
        for (GameObject* r : roots)
            Walk(r, [&](GameObject* go) {
                inTree.insert(go);
                for (auto& c : go->components()) inTree.insert(c.get());
            });
        std::unordered_set<const Object*> wanted(o_.alsoNumber.begin(), o_.alsoNumber.end());
        RefCollector refs;
        for (GameObject* r : roots)
            Walk(r, [&](GameObject* go) {
                for (auto& c : go->components()) c->Reflect(refs);
            });
        for (Object* t : refs.targets) {
            const Object* key = t;
            // A Transform has no entry in the components list to carry an id, so a reference to it
            // counts as one to its object. Targets outside the written trees get no id.
            if (auto* tr = dynamic_cast<Transform*>(t)) key = tr->gameObject();
            if (inTree.count(key)) wanted.insert(key);
        }
        // Ids follow the walk: an object, its components, then its children. If an object, one of
        // its components and a child are all wanted, they get 1, 2 and 3.
        int64_t next = 1;
        for (GameObject* r : roots)
            Walk(r, [&](GameObject* go) {
                if (wanted.count(go)) o_.ids.emplace(go, next++);
                for (auto& c : go->components())
                    if (wanted.count(c.get()) && !dynamic_cast<Transform*>(c.get()))
                        o_.ids.emplace(c.get(), next++);
            });
        Json objects = Json::array();
        for (GameObject* r : roots) objects.push_back(WriteObject(r));
        return Json{{"objects", std::move(objects)}};
    }

private:
    // Points at the id table itself, so the numbering in Run has to be finished before fields are
    // written.
    JsonFieldWriter::Context FieldContext(const std::string& what) const {
        JsonFieldWriter::Context ctx;
        ctx.ids = &o_.ids;
        ctx.externalObjects = o_.externalObjects;
        ctx.externalAssets = o_.externalAssets;
        ctx.what = what;
        return ctx;
    }

    // Activity, layer, tag and enabled are left out at their default values, which Builder leaves
    // alone when the key is absent. Name and transform are written even at their defaults.
    Json WriteObject(GameObject* go) {
        Json e = Json::object();
        if (auto it = o_.ids.find(go); it != o_.ids.end()) e["id"] = it->second;
        e["name"] = go->GetName();
        if (!go->activeSelf()) e["active"] = false;
        if (go->layer() != 0) e["layer"] = go->layer();
        if (go->tag() != "Untagged") e["tag"] = go->tag();
        Json t = Json::object();
        JsonFieldWriter tw(t, FieldContext(go->GetName() + "/Transform"));
        tw.Write(*go->transform());
        e["transform"] = std::move(t);
        Json comps = Json::array();
        for (auto& c : go->components()) {
            // The Transform already has its own key, and Checker rejects one in this list.
            if (dynamic_cast<Transform*>(c.get()) || c->IsDestroying()) continue;
            std::string_view type = c->TypeName();
            // Without a registered name there is no type to write, and an entry without one could
            // not be read back.
            if (type.empty()) {
                Console::LogWarning("'" + go->GetName() +
                                    "' has a component of an unregistered "
                                    "type; it is not written");
                continue;
            }
            Json ce = Json::object();
            ce["type"] = std::string(type);
            if (auto it = o_.ids.find(c.get()); it != o_.ids.end()) ce["id"] = it->second;
            if (!c->enabled()) ce["enabled"] = false;
            Json fields = Json::object();
            JsonFieldWriter fw(fields, FieldContext(go->GetName() + "/" + std::string(type)));
            fw.Write(*c);
            if (!fields.empty()) ce["fields"] = std::move(fields);
            comps.push_back(std::move(ce));
        }
        if (!comps.empty()) e["components"] = std::move(comps);
        Json kids = Json::array();
        for (auto& child : go->children())
            if (!child->IsDestroying()) kids.push_back(WriteObject(child.get()));
        if (!kids.empty()) e["children"] = std::move(kids);
        return e;
    }

    SceneFile::WriteOptions& o_;
};
}  // namespace

std::shared_ptr<SceneDocument> SceneFile::Parse(const std::string& path, std::string_view text,
                                                Kind kind) {
    auto doc = std::make_shared<SceneDocument>();
    doc->path = path;
    doc->json = ContentParse::ParseJson(path, text);
    // Checking also loads what the file needs into the document. If it throws, the half-filled
    // document is dropped before a caller sees it.
    Checker(*doc).Document(kind);
    return doc;
}

std::shared_ptr<SceneDocument> SceneFile::Load(std::string_view path, Kind kind) {
    std::string why;
    // Tested before any reading. The error has an empty pointer because the path is at fault, not
    // a spot inside the file.
    if (!AssetDatabase::IsSafePath(path, &why)) throw ContentError(std::string(path), "", why);
    return Parse(std::string(path), AssetDatabase::ReadText(path), kind);
}

SceneFile::BuildResult SceneFile::Build(const SceneDocument& doc, Scene* scene, Transform* parent,
                                        const BuildOptions& options) {
    return Builder(options).Run(doc, scene, parent);
}

SceneFile::BuildResult SceneFile::Build(const SceneDocument& doc, Scene* scene, Transform* parent) {
    // The temporary options live until the end of this statement, which covers the whole build.
    return Build(doc, scene, parent, BuildOptions{});
}

Json SceneFile::Write(const std::vector<GameObject*>& roots, WriteOptions* options) {
    WriteOptions local;
    // Without options from the caller the ids go into the local ones and are lost on return.
    Writer w(options ? *options : local);
    return w.Run(roots);
}

void SceneFile::Save(const std::vector<GameObject*>& roots, const std::string& fullPath) {
    // The whole text is made before the file is touched, so an exception while writing the objects
    // leaves an existing file as it was.
    AssetDatabase::WriteTextAtomically(fullPath, Write(roots).dump(2) + "\n");
}

void SceneFile::SaveScene(const Scene& scene, const std::string& fullPath) {
    std::vector<GameObject*> roots;
    // Roots being destroyed are filtered here because Writer skips such objects only among
    // children.
    for (auto& r : scene.rootObjects())
        if (!r->IsDestroying()) roots.push_back(r.get());
    Save(roots, fullPath);
}

void SceneFile::InstallSceneLoader() {
    SceneManager::SetFileLoader([](const std::string& path) -> SceneBuilder {
        // A file that fails its check throws here, before the scene has any of its objects.
        std::shared_ptr<const SceneDocument> doc = Load(path, Kind::Scene);
        // The captured pointer keeps the document and its preloaded assets alive until the scene
        // is built. Wrong field values and references can still throw at that point.
        return [doc](Scene& scene) { Build(*doc, &scene, nullptr); };
    });
}

}  // namespace Engine
