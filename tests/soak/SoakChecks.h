#pragma once
// What the soak runs check in a finished run's records: the error lines, split into those a
// test's fault explains and the rest; the impressions the game made against those the backend
// stored; the time scale after every advert.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/BackendFixture.h"
#include "support/GameRun.h"

namespace BillowTest {

// Every error the run reported: "error" records and error log lines, by their message.
std::vector<std::string> ErrorLines(const std::vector<nlohmann::json>& records);

// The lines that contain none of `expected`.
std::vector<std::string> Unexpected(const std::vector<std::string>& lines,
                                    const std::vector<std::string>& expected);

struct ImpressionLedger {
    size_t made = 0;        // records the game queued
    size_t stored = 0;      // distinct records the backend kept
    size_t duplicated = 0;  // posts the backend answered ok for a record it already had
    size_t queued = 0;      // made, not delivered, and still in the game's stored queue
    // Records made that the backend never got and the queue does not hold, and records the
    // backend got that the game never made (their text, for the failure message).
    std::vector<std::string> lost, foreign;
};

// `queue` is the game's stored queue after the run (the "MP_IMP_LIST" arrays, in order).
ImpressionLedger CompareImpressions(const std::vector<nlohmann::json>& records,
                                    const BackendFixture& backend,
                                    const std::vector<nlohmann::json>& queue);

// The impression queue a run left in its stored settings.
std::vector<nlohmann::json> StoredImpressionQueue(const std::string& dataDir);

// Saves the game reported as done ("setting" records) that the stored settings `file` does
// not hold: for every key, the value of its last successful write (or its deletion) must be
// what the file has. One line per key that differs.
std::vector<std::string> SavedButMissing(const std::vector<nlohmann::json>& records,
                                         const StoredSettingsFile& file);

// Adverts after which the game's clock did not run at scale 1: a rewarded video with no
// "time_scale" 1 before the next one or the end of the run, or any full-screen advert
// (rewarded, interstitial, own) after whose closing the game time per frame was not 1/60 s.
std::vector<std::string> TimeScaleFaults(const std::vector<nlohmann::json>& records);

}  // namespace BillowTest
