// billow-sfx: makes every sound of the game from its recipe and writes them, with a README
// that says what each one is, into a folder (by default the shipped content/sounds/).
// Effects are 16-bit mono WAV at 22 050 Hz, music is Ogg Vorbis; the same recipes always
// give the same files.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/sfx/OggWriter.h"
#include "tools/sfx/SoundBook.h"
#include "tools/sfx/WavWriter.h"

namespace {
constexpr float kMusicQuality = 0.1f;

bool WriteReadme(const std::string& dir) {
    std::ofstream out(dir + "/README.md", std::ios::trunc);
    out << "# Sounds\n\n"
           "Made by `billow-sfx` (tools/sfx/) from the recipes in tools/sfx/SoundBook.cpp; "
           "do not edit\nthese files by hand: change a recipe and run\n"
           "`build/ci/bin/billow-sfx content/sounds`. The game plays each by its file name.\n"
           "Effects are 16-bit mono WAV at 22 050 Hz, levelled by their loudest 100 ms; music "
           "is Ogg\nVorbis, quieter, and loops without a seam.\n\n"
           "| sound | file | what it is |\n| --- | --- | --- |\n";
    for (const Sfx::Recipe& r : Sfx::SoundBook::Recipes())
        out << "| " << r.name << " | " << r.name << (r.music ? ".ogg" : ".wav") << " | "
            << r.description << (r.loop && !r.music ? " (loops)" : "") << " |\n";
    return bool(out);
}
}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : BILLOW_SOUNDS_DIR;
    if (argc > 2 || dir == "--help" || dir == "-h") {
        std::printf("usage: billow-sfx [FOLDER]   (default: %s)\n", BILLOW_SOUNDS_DIR);
        return dir == "--help" || dir == "-h" ? 0 : 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::printf("%-14s %7s %9s %9s %8s\n", "sound", "seconds", "peak dB", "rms dB", "bytes");
    int failures = 0;
    for (const Sfx::Recipe& r : Sfx::SoundBook::Recipes()) {
        Sfx::Buffer b = Sfx::SoundBook::Render(r);
        std::string path = dir + "/" + r.name + (r.music ? ".ogg" : ".wav");
        std::string error;
        bool ok = r.music ? Sfx::OggWriter::Write(b, path, kMusicQuality, &error)
                          : Sfx::WavWriter::Write(b, path, &error);
        if (!ok) {
            std::fprintf(stderr, "billow-sfx: error: %s\n", error.c_str());
            ++failures;
            continue;
        }
        std::printf("%-14s %7.3f %9.1f %9.1f %8ju\n", r.name.c_str(), b.seconds(), b.PeakDb(),
                    b.LoudestRmsDb(), std::uintmax_t(std::filesystem::file_size(path, ec)));
    }
    if (!WriteReadme(dir)) {
        std::fprintf(stderr, "billow-sfx: error: could not write %s/README.md\n", dir.c_str());
        ++failures;
    }
    return failures ? 1 : 0;
}
