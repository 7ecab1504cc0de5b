#include "engine/io/Resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "engine/core/Console.h"
#include "engine/io/Paths.h"

namespace Engine {
namespace {
namespace fs = std::filesystem;

// Resource names come from configuration and remote data, so they are checked before they
// touch the file system: relative, no "..", no empty segments, nothing that is not text.
bool IsSafeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    if (name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// Finds the file whose name without extension is the last segment, beside its siblings in
// the folder. With several candidates the alphabetically first wins, so the choice is stable.
std::optional<fs::path> Find(std::string_view name) {
    if (!IsSafeName(name)) {
        Console::LogWarning("Refused resource path '" + std::string(name) + "'");
        return std::nullopt;
    }
    std::error_code ec;
    fs::path root = fs::weakly_canonical(fs::path(Paths::dataPath()) / "Resources", ec);
    if (ec) return std::nullopt;
    fs::path rel(name);
    fs::path folder = root / rel.parent_path();
    std::string stem = rel.filename().string();
    std::vector<fs::path> hits;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.stem().string() != stem && p.filename().string() != stem) continue;
        if (p.extension() == ".meta") continue;
        if (!it->is_regular_file(ec)) continue;
        hits.push_back(p);
    }
    if (hits.empty()) return std::nullopt;
    std::sort(hits.begin(), hits.end());
    // A symbolic link inside the folder must not lead out of it.
    fs::path real = fs::weakly_canonical(hits.front(), ec);
    if (ec) return std::nullopt;
    auto [r, _] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (r != root.end()) {
        Console::LogWarning("Refused resource '" + std::string(name) + "' outside the folder");
        return std::nullopt;
    }
    return real;
}
}  // namespace

std::optional<std::string> Resources::LoadText(std::string_view path) {
    auto file = Find(path);
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
        Console::LogError("Cannot read resource '" + file->string() + "'");
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

bool Resources::Exists(std::string_view path) {
    return Find(path).has_value();
}

}  // namespace Engine
