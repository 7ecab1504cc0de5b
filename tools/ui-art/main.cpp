// billow-ui-art: draws the interface's atlas (icons and world badges) and the store's skin
// thumbnails from the content, into content/ui/. Run it after changing a recipe here or a
// skin or world in content/ (tools/make-ui.py writes those):
//
//     build/ci/bin/billow-ui-art [content-dir]          # writes
//     build/ci/bin/billow-ui-art --check [content-dir]  # exits 1 when a file would change

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Console.h"
#include "engine/data/AssetDatabase.h"
#include "engine/io/Paths.h"
#include "engine/render/Texture.h"
#include "game/WorldColors.h"
#include "store/CharacterDesignSkin.h"
#include "store/SkirtColorSkin.h"
#include "tools/ui-art/IconBook.h"
#include "tools/ui-art/Portraits.h"
#include "tools/ui-art/Raster.h"

namespace fs = std::filesystem;
using namespace UiArt;

namespace {

// One picture on its way into an atlas. Its raster starts transparent, and Pack uses the name both
// for the atlas entry and for the sprite's file name.
struct Cell {
    std::string name;
    Engine::Vector4 border;
    Raster raster{IconBook::kCell, IconBook::kCell};
};

// A finished file held in memory, so that main can compare it with the disk before deciding to
// write.
struct Output {
    std::string path;  // relative to the content folder
    std::string bytes;
};

// Binary mode keeps the bytes exact for the comparison in main. A file that cannot be opened reads
// as an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The atlas image, its description and one sprite file per cell.
void Pack(const std::vector<Cell>& cells, const std::string& stem, const std::string& spriteDir,
          const fs::path& content, std::vector<Output>& out) {
    constexpr int kColumns = 8;
    const int n = IconBook::kCell;
    // Rounds up: 9 cells need (9 + 7) / 8 = 2 rows. With no cells the image below still gets one
    // row, so its height is not zero.
    const int rows = (int(cells.size()) + kColumns - 1) / kColumns;
    Engine::Texture image(kColumns * n, std::max(rows, 1) * n, Engine::Color::Clear());
    // The ordered kind keeps keys in the order they are added, so equal input gives equal bytes.
    nlohmann::ordered_json atlas;
    atlas["texture"] = stem + ".png";
    atlas["sprites"] = nlohmann::ordered_json::array();
    for (size_t i = 0; i < cells.size(); ++i) {
        // Cells fill the rows from left to right: index 10 lands in column 2 of row 1, at (256,
        // 128).
        const int x = int(i % kColumns) * n, y = int(i / kColumns) * n;
        cells[i].raster.CopyTo(image, x, y);
        nlohmann::ordered_json s{{"name", cells[i].name}, {"rect", {x, y, n, n}}};
        const auto& b = cells[i].border;
        // The border is written only when at least one margin is not zero.
        if (b.x || b.y || b.z || b.w) s["border"] = {b.x, b.y, b.z, b.w};
        atlas["sprites"].push_back(s);
        nlohmann::ordered_json sprite{{"atlas", "ui/" + stem + ".atlas.json"},
                                      {"name", cells[i].name}};
        out.push_back({"ui/" + spriteDir + cells[i].name + ".sprite.json", sprite.dump(1) + "\n"});
    }
    // WritePng takes a file path, so the image goes through a temporary file, also under --check,
    // and is read back as bytes. The stem in the name keeps the two atlases apart.
    const fs::path tmp = fs::temp_directory_path() / ("billow-ui-art-" + stem + ".png");
    if (!image.WritePng(tmp.string())) {
        std::fprintf(stderr, "billow-ui-art: cannot write %s\n", tmp.c_str());
        // Status 2 tells a failed write from the 1 that --check returns for differences.
        std::exit(2);
    }
    out.push_back({"ui/" + stem + ".png", ReadAll(tmp)});
    fs::remove(tmp);
    out.push_back({"ui/" + stem + ".atlas.json", atlas.dump(1) + "\n"});
    (void)content;
}

// "#RRGGBB" or "#RRGGBBAA", as the content files write colours.
Engine::Color HexColour(const std::string& s) {
    // Reads two hex digits as 0 to 1: "#FF8000" gives 1, 128 / 255 = 0.502 and 0. It is called
    // only after the length test, so each position exists; digits that are not hex make stoi
    // throw.
    auto byte = [&](size_t at) { return float(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f; };
    if (s.size() != 7 && s.size() != 9) return Engine::Color::White();
    return {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
}

std::vector<fs::path> AssetsUnder(const fs::path& dir) {
    std::vector<fs::path> files;
    // A missing folder counts as empty, so content without worlds or skins still packs.
    if (!fs::exists(dir)) return files;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().string().ends_with(".asset.json"))
            files.push_back(e.path());
    // Directory order is unspecified. Sorting fixes each cell's place in the atlas, without which
    // --check could report changes when nothing was edited.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    bool check = false;
    // The built-in folder applies unless an argument names another; the last one given wins.
    fs::path content = BILLOW_CONTENT_DIR;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--check")
            check = true;
        else
            content = a;
    }
    // Set before the skins are loaded, since they are asked for by paths relative to this folder.
    Engine::Paths::SetDataPath(content.string());
    Engine::Console::SetEcho(false);

    // Icons go in first and in the book's order, so the coin keeps index 0; the world badges
    // follow.
    std::vector<Cell> icons;
    for (auto& icon : IconBook::All()) {
        Cell c{icon.name, icon.border};
        icon.draw(c.raster);
        icons.push_back(std::move(c));
    }
    // A world names its badge, which is made here: its colours are read from the file itself.
    for (auto& file : AssetsUnder(content / "worlds")) {
        Game::WorldColors world;
        // A file that is not valid JSON or has no "fields" throws here and ends the run before
        // anything in the content folder is written.
        const auto fields = nlohmann::json::parse(ReadAll(file)).at("fields");
        auto colour = [&](const char* key, Engine::Color& out) {
            // A colour the file leaves out keeps the default of WorldColors.
            if (fields.contains(key)) out = HexColour(fields.at(key).get<std::string>());
        };
        colour("skyColorTop", world.skyColorTop);
        colour("skyColorBottom", world.skyColorBottom);
        colour("levelSidesColor", world.levelSidesColor);
        colour("buildingFaceColor", world.buildingFaceColor);
        colour("buildingSideColor", world.buildingSideColor);
        colour("buildingTopColor", world.buildingTopColor);
        // The name is cut at the first dot, so "desert.asset.json" becomes "world_desert".
        Cell c{"world_" + file.filename().string().substr(0, file.filename().string().find('.')),
               {}};
        Portraits::World(c.raster, world);
        icons.push_back(std::move(c));
    }
    std::vector<Cell> thumbs;
    for (auto& file : AssetsUnder(content / "skins")) {
        const std::string rel = fs::relative(file, content).generic_string();
        auto asset = Engine::AssetDatabase::Load(rel);
        // The asset's type picks the painter. Assets of other types, or a null result, match
        // neither cast and get no thumbnail.
        if (auto skirt = std::dynamic_pointer_cast<Game::SkirtColorSkin>(asset)) {
            // The tag becomes part of the sprite's file name, so it has to be unique among the
            // skins of one kind.
            Cell c{"SkirtColor_" + skirt->tag, {}};
            Portraits::Skirt(c.raster, *skirt);
            thumbs.push_back(std::move(c));
        } else if (auto design = std::dynamic_pointer_cast<Game::CharacterDesignSkin>(asset)) {
            Cell c{"CharacterDesign_" + design->tag, {}};
            Portraits::Design(c.raster, *design);
            thumbs.push_back(std::move(c));
        }
    }
    std::vector<Output> out;
    Pack(icons, "sprites", "", content, out);
    Pack(thumbs, "skins", "skins/", content, out);

    int changed = 0;
    for (auto& o : out) {
        const fs::path full = content / o.path;
        // Files that already match are left untouched, which also keeps their modification times.
        if (fs::exists(full) && ReadAll(full) == o.bytes) continue;
        ++changed;
        // Under --check a difference is counted and reported, but the file is not written.
        if (check) {
            std::printf("differs: content/%s\n", o.path.c_str());
            continue;
        }
        fs::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << o.bytes;
    }
    if (check) return changed ? 1 : 0;
    std::printf("billow-ui-art: %zu icons, %zu thumbnails; %d of %zu files changed\n", icons.size(),
                thumbs.size(), changed, out.size());
    return 0;
}
