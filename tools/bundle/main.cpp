// billow-bundle: packs content files into an asset bundle.
//
//     billow-bundle --name badges --out badges.bundle
//         remote/badges/badge.png=images/badge.png remote/badges/Badge.material.json=...
//
// Each argument is ENTRY=SOURCE: the content path the file has inside the bundle, and the file
// to read (relative to the working folder, or absolute). `--check` compares with an existing
// bundle instead of writing one (exit 1 when it differs), so a bundle kept in the tree can be
// checked against its sources.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/data/AssetBundle.h"
#include "engine/data/AssetDatabase.h"

namespace {
int Usage() {
    std::fprintf(stderr,
                 "usage: billow-bundle --name NAME (--out FILE | --check FILE) ENTRY=SOURCE...\n");
    return 2;
}

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}
}  // namespace

int main(int argc, char** argv) {
    std::string name, out, check;
    std::vector<Engine::AssetBundle::File> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "--name" || arg == "--out" || arg == "--check") && i + 1 < argc) {
            (arg == "--name" ? name : arg == "--out" ? out : check) = argv[++i];
            continue;
        }
        size_t eq = arg.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == arg.size()) return Usage();
        Engine::AssetBundle::File file{arg.substr(0, eq), {}};
        if (!ReadFile(arg.substr(eq + 1), file.bytes)) {
            std::fprintf(stderr, "billow-bundle: cannot read %s\n", arg.substr(eq + 1).c_str());
            return 1;
        }
        files.push_back(std::move(file));
    }
    if (name.empty() || out.empty() == check.empty() || files.empty()) return Usage();
    std::string bytes, error;
    if (!Engine::AssetBundle::Write(name, files, bytes, error)) {
        std::fprintf(stderr, "billow-bundle: %s\n", error.c_str());
        return 1;
    }
    if (!check.empty()) {
        std::string existing;
        if (!ReadFile(check, existing) || existing != bytes) {
            std::fprintf(stderr, "billow-bundle: %s does not match its sources\n", check.c_str());
            return 1;
        }
        return 0;
    }
    std::string what;
    if (std::error_code ec = Engine::AssetDatabase::WriteFileAtomically(out, bytes, &what)) {
        std::fprintf(stderr, "billow-bundle: %s: %s (%s)\n", out.c_str(), what.c_str(),
                     ec.message().c_str());
        return 1;
    }
    std::printf("%s: bundle '%s', %zu files, %zu bytes\n", out.c_str(), name.c_str(), files.size(),
                bytes.size());
    return 0;
}
