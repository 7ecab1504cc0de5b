#include "app/Options.h"

#include <CLI/CLI.hpp>

#include <limits>

namespace App {

std::optional<int> ParseOptions(int argc, char** argv, Options& o) {
    CLI::App cli{"Billow: a runner game with its publisher's service layer"};
    cli.add_flag("--headless", o.headless, "Run without a window");
    auto* framesOpt = cli.add_option("--frames", o.frames, "Quit after this many frames")
                          ->check(CLI::Range(0, std::numeric_limits<int>::max()));
    std::string speed;
    cli.add_option("--speed", speed, "'max': simulate frames as fast as possible (1/60 s each)")
        ->check(CLI::IsMember({"max", "real"}));
    cli.add_option("--data-dir", o.dataDir, "Folder for saved progress and caches");
    uint64_t seed = 0;
    auto* seedOpt = cli.add_option("--seed", seed, "Seed for every random choice");
    cli.add_flag("--emulate-mobile", o.emulateMobile, "Report a mobile platform");
    cli.add_option("--event-log", o.eventLog, "Write the event log (JSON lines) to this file");
    cli.add_option("--content", o.contentDir, "Content folder (default: the shipped content/)");
    cli.add_option("--screenshot", o.screenshot, "Save the last frame (of --frames N) as a PNG")
        ->needs(framesOpt);
    cli.add_option("--script", o.script, "Play the timed taps and drags of this file (JSON)")
        ->check(CLI::ExistingFile);
    cli.add_flag("--mute", o.mute, "No sound this run (the stored mute setting is kept)");
    try {
        cli.parse(argc, argv);
        if (!o.screenshot.empty() && o.frames < 1)
            throw CLI::ValidationError("--screenshot", "needs --frames N with N at least 1");
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }
    o.speedMax = speed == "max";
    if (seedOpt->count()) o.seed = seed;
    return std::nullopt;
}

}  // namespace App
