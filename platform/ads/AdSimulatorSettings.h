#pragma once
// What the advert network simulators do: fill, latency, failures, revenue, when the reward
// comes, what the simulated user does. One JSON document, read from "ad-simulators.json" in
// the data folder and overridden by the command line (--ad-sim "fill=0,MoPub.load_fail_every=3").
//
//     {
//       "seed": 7,                     // 0 or absent: the game's seed
//       "callbacks": "worker",         // "worker": from the SDK thread, in step with the frame;
//                                      // "free": from the SDK thread whenever it gets to them
//       "user": "auto",                // "auto": the simulated user decides from the seed;
//                                      // "manual": the adverts wait for clicks in the window
//       "all": { "fill": 0.9 },        // every network
//       "MoPub": { "load_fail_every": 3 }, "IronSource": {}, "Huawei": {}
//     }
//
// Per-network objects override "all" key by key. The keys of a network and their ranges are
// listed with NetworkSettings. A value out of range, of the wrong type or an unknown key is
// reported (the caller logs each once) and the built-in value stays.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace Platform::Ads {

enum class RewardTiming { BeforeClose, AfterClose, Never };
enum class CallbackMode { Worker, Free };
enum class UserMode { Auto, Manual };

struct NetworkSettings {
    double fill = 1.0;            // "fill": share of loads that fill, 0 … 1
    double loadLatencyMin = 0.3;  // "load_latency": seconds, a number or [min, max]
    double loadLatencyMax = 1.2;
    int loadFailEvery = 0;   // "load_fail_every": loads N, 2N, … fail (0: none)
    double showFail = 0.0;   // "show_fail": share of shows that fail, 0 … 1
    int showFailEvery = 0;   // "show_fail_every": shows N, 2N, … fail (0: none)
    double revenue = 0.012;  // "revenue": publisher revenue per impression, USD
    RewardTiming reward = RewardTiming::BeforeClose;  // "reward": before_close, after_close, never
    double rewardDelay = 0.4;        // "reward_delay": seconds after the close (after_close)
    double closeEarly = 0.0;         // "close_early": share of videos the user closes early
    double click = 0.0;              // "click": share of adverts the user clicks
    double interstitialSeconds = 5;  // "interstitial_seconds": countdown before the close button
    double videoSeconds = 15;        // "video_seconds": length of a rewarded video
    double expireSeconds = 0;        // "expire_seconds": a loaded advert expires (0: never)
    int duplicateCallbacks = 0;      // "duplicate_callbacks": each show callback comes 1 + N times
    int dropCloseEvery = 0;  // "drop_close_every": the close of shows N, 2N, … never comes
    bool operator==(const NetworkSettings&) const = default;
};

struct AdSimulatorSettings {
    uint64_t seed = 0;
    CallbackMode callbacks = CallbackMode::Worker;
    // Unset: manual with a window, auto headless.
    std::optional<UserMode> user;
    NetworkSettings all;
    std::map<std::string, NetworkSettings, std::less<>> networks;

    // The settings of one network ("MoPub", "IronSource", "Huawei").
    const NetworkSettings& For(std::string_view network) const;

    // Reads a settings document. Problems (not JSON, wrong types, values out of range, unknown
    // keys) go to `problems`, one line each; what is wrong keeps the built-in value.
    static AdSimulatorSettings Parse(std::string_view json, std::vector<std::string>* problems);
    static AdSimulatorSettings FromJson(const nlohmann::json& doc,
                                        std::vector<std::string>* problems);
    // "key=value,network.key=value,…" as a document of the same shape ({"all": {...}, ...}).
    static nlohmann::json CommandLineToJson(std::string_view text,
                                            std::vector<std::string>* problems);
    // `overrides` on top of `base`: a key of "all" in the overrides also wins over the same key
    // of every network in `base`, so "fill=0" on the command line means no fill anywhere.
    static nlohmann::json Merge(nlohmann::json base, const nlohmann::json& overrides);

    // A settings file's text (empty: no file) with the command line on top.
    static AdSimulatorSettings Resolve(std::string_view fileText, std::string_view commandLine,
                                       std::vector<std::string>* problems);
    // The file in the data folder (if any) and the command line, with every problem logged
    // once as a warning.
    static AdSimulatorSettings Load(const std::string& filePath, std::string_view commandLine);
    static const char* kFileName;  // "ad-simulators.json"
};

}  // namespace Platform::Ads
