/*
 * Turns the command line into an Options value through CLI11. Options are bound straight to their
 * fields, except --speed and --seed, which land in local strings and are converted once parsing
 * has succeeded. Validators refuse single bad values during the parse; rules that join two
 * options' values are checked right after it, in the same try block, so both kinds of error end in
 * one catch. The fields are meant for use when nullopt comes back, because a failed parse can
 * leave some of them filled.
 */
#include "app/Options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <limits>

#include "platform/LaunchIntent.h"
#include "platform/ServiceEndpoints.h"

namespace App {
namespace {
// An empty folder or file name would quietly stand for the default.
CLI::Validator NotEmpty() {
    // CLI11 reads the returned text as the error message, so an empty string means the value is
    // accepted. The other validators below keep to the same convention.
    return CLI::Validator(
        [](std::string& text) { return text.empty() ? std::string("may not be empty") : ""; },
        "NOT EMPTY");
}
}  // namespace

std::optional<uint64_t> ParseSeed(std::string_view text) {
    // Digits only, so a sign, a space or an exponent is refused before the conversion. Leading
    // zeros pass: "007" gives 7.
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The digit check can't catch a number that is too large: 18446744073709551615 (2^64-1)
    // converts, while 18446744073709551616 sets ec to result_out_of_range and gives nullopt.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int> ParseOptions(int argc, char** argv, Options& o) {
    CLI::App cli{"Billow: a runner game with its publisher's service layer"};
    cli.add_flag("--headless", o.headless, "Run without a window");
    // Kept for --screenshot, which depends on it below. The range starts at 0, so the default -1
    // comes only from leaving the option out.
    auto* framesOpt = cli.add_option("--frames", o.frames, "Quit after this many frames")
                          ->check(CLI::Range(0, std::numeric_limits<int>::max()));
    std::string speed;
    cli.add_option("--speed", speed, "'max': simulate frames as fast as possible (1/60 s each)")
        ->check(CLI::IsMember({"max", "real"}));
    cli.add_option("--data-dir", o.dataDir, "Folder for saved progress and caches")
        ->check(NotEmpty());
    // Taken as text: the library's own conversion wraps "-1" and rounds "1e23" into a seed.
    std::string seed;
    auto* seedOpt = cli.add_option("--seed", seed, "Seed for every random choice (0 to 2^64-1)")
                        ->check(CLI::Validator(
                            [](std::string& text) {
                                return ParseSeed(text) ? std::string()
                                                       : "not an unsigned 64-bit number: " + text;
                            },
                            "UINT64"));
    cli.add_flag("--emulate-mobile", o.emulateMobile, "Report a mobile platform");
    cli.add_option("--event-log", o.eventLog, "Write the event log (JSON lines) to this file")
        ->check(NotEmpty());
    cli.add_option("--content", o.contentDir, "Content folder (default: the shipped content/)")
        ->check(NotEmpty());
    cli.add_option("--screenshot", o.screenshot, "Save the last frame (of --frames N) as a PNG")
        ->needs(framesOpt);
    cli.add_option("--script", o.script, "Play the timed taps and drags of this file (JSON)")
        ->check(CLI::ExistingFile);
    cli.add_option("--record", o.record,
                   "Write this session's input to this file in the --script format (the "
                   "session runs on fixed 1/60 s steps, so the file replays it)")
        ->check(CLI::Validator(
            [](std::string& path) { return path.empty() ? "may not be empty" : ""; }, ""));
    cli.add_flag("--mute", o.mute, "No sound this run (the stored mute setting is kept)");
    cli.add_option("--backend", o.backend,
                   "Point every service at this server (http[s]://host:port), e.g. billow-backend")
        ->check(CLI::Validator(
            [](std::string& url) {
                // Carries the reason to the user. It has to be filled on a refusal, since an empty
                // text would let the address through.
                std::string why;
                return Platform::ServiceEndpoints::IsServerUrl(url, &why) ? std::string() : why;
            },
            "URL"));
    cli.add_option("--package-id", o.packageId, "The application's package identifier");
    cli.add_option("--storefront", o.storefront,
                   "The store the build is for: google, or huawei (the package id gets '.huawei')")
        ->check(CLI::IsMember({"google", "huawei"}));
    cli.add_option("--ad-sim", o.adSim,
                   "Advert simulator settings: key=value[,network.key=value...] (README)");
    cli.add_flag("--sdk-demo", o.sdkDemo, "Start the publisher's facade and play test adverts");
    cli.add_option("--own-ad", o.ownAd,
                   "Show one own cross-promotion advert of this unit once one is ready")
        ->check(CLI::IsMember({"interstitial", "rewarded", "banner"}));
    cli.add_option("--ca-file", o.caFile, "Trust the certificates of this PEM file for https")
        ->check(CLI::ExistingFile);
    cli.add_option("--load-asset", o.loadAssets,
                   "Load this resource of the \"CoreAssets\" configuration at start (repeatable)")
        ->check(NotEmpty());
    cli.add_option("--launch-url", o.launchUrl,
                   "Open the application with this link (a deep link, e.g. billow://promo?pid=x)")
        ->check(CLI::Validator(
            [](std::string& url) {
                std::string why;
                return Platform::LaunchIntent::IsLink(url, &why) ? std::string() : why;
            },
            "LINK"));
    cli.add_option("--launch-extra", o.launchExtras,
                   "An extra of the launch intent, KEY=VALUE (repeatable), as a notification sets")
        ->check(CLI::Validator(
            [](std::string& text) {
                // Only the form is checked here: the split pair is dropped and launchExtras keeps
                // the raw text, so a reader has to split it again.
                std::pair<std::string, std::string> extra;
                std::string why;
                return Platform::LaunchIntent::ParseExtra(text, &extra, &why) ? std::string() : why;
            },
            "KEY=VALUE"));
    cli.add_flag("--accept-privacy", o.acceptPrivacy,
                 "Headless: accept the privacy popup as a user who accepts");
    cli.add_flag("--autoplay", o.autoplay,
                 "A bot plays: taps to start, steers by dragging, answers the result screens");
    cli.add_option(
        "--level", o.level,
        "Play this level file (levels/Level07.prefab.json) in place of the scheduled one");
    cli.add_option("--screen-tour", o.screenTour,
                   "Save a PNG of every screen into this folder, then quit (needs a window)");
    cli.add_option("--levels", o.levels, "Quit once this many levels were played")
        ->check(CLI::Range(int64_t(1), int64_t(1000000)));
    try {
        cli.parse(argc, argv);
        // Both fields are filled by now, so they can be compared. ValidationError is a ParseError,
        // so these throws reach the same catch as CLI11's own errors.
        if (!o.screenTour.empty() && o.autoplay)
            throw CLI::ValidationError("--screen-tour", "shows the screens itself: no --autoplay");
        // needs() asks just that --frames is present. With --frames 0 there is no last frame to
        // save: 0 < 1, so it is refused here.
        if (!o.screenshot.empty() && o.frames < 1)
            throw CLI::ValidationError("--screenshot", "needs --frames N with N at least 1");
    } catch (const CLI::ParseError& e) {
        // Prints the help or the error and returns the code. --help arrives as an exception too,
        // with code 0, so the caller must test whether a value is present, not whether it is
        // non-zero.
        return cli.exit(e);
    }
    // "real" and a missing --speed both give false. The string is filled by cli.parse, so this
    // can't move above it.
    o.speedMax = speed == "max";
    // count() tells a typed --seed 0 from no seed at all, which leaves o.seed alone. The validator
    // has already accepted the text, so ParseSeed gives a value here.
    if (seedOpt->count()) o.seed = ParseSeed(seed);
    return std::nullopt;
}

}  // namespace App
