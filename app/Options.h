#pragma once
// The command line of `billow`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace App {

struct Options {
    bool headless = false;
    int64_t frames = -1;    // run this many frames, then quit; -1: until the window closes
    bool speedMax = false;  // manual clock stepped by 1/60 s per frame, no sleeping
    std::string dataDir;    // persistent data folder; default $XDG_DATA_HOME/billow
    std::optional<uint64_t> seed;
    bool emulateMobile = false;
    std::string eventLog;
    std::string contentDir;  // default: content/ beside the executable's source tree
    std::string screenshot;  // write frame `frames` (the last one) to this PNG
    std::string script;      // timed taps and drags to play (JSON)
    std::string record;      // write the session's input here, in the script's format
    bool mute = false;       // no sound this run; the stored mute setting is left alone
    std::string backend;     // every service's server (a billow-backend); empty: the shipped ones
    std::string caFile;      // PEM certificates to trust for https instead of the system's
    // Headless: answer the privacy popup as a user who accepts.
    bool acceptPrivacy = false;
    std::string packageId;   // the application's package identifier; empty: the built-in one
    std::string storefront;  // "google" or "huawei" (the package id then ends with ".huawei")
    std::string adSim;       // advert simulator settings, "key=value,..." (platform/ads)
    bool sdkDemo = false;    // start the publisher's facade and play adverts by themselves
    std::string ownAd;       // show one own advert of this unit once one is ready; empty: none
    std::vector<std::string> loadAssets;  // configured remote resources to load at start-up
    std::string level;  // a level file (in the content folder) played in place of the schedule's
    bool autoplay = false;   // the bot plays through the game's own input
    int64_t levels = -1;     // quit once this many levels ended (won or failed); -1: no limit
    std::string screenTour;  // save a PNG of every screen into this folder, then quit
    std::string launchUrl;   // the link the application was opened with
    std::vector<std::string> launchExtras;  // the launch intent's extras, "KEY=VALUE"
};

// A seed as written on the command line: decimal digits of a value below 2^64, nothing else.
std::optional<uint64_t> ParseSeed(std::string_view text);

// Parses argv. Returns the exit code to stop with (0 for --help), or nullopt to go on.
std::optional<int> ParseOptions(int argc, char** argv, Options& out);

}  // namespace App
