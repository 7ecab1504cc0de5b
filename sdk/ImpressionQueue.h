#pragma once
// The impression records not yet delivered, oldest first, kept in stored settings so that
// neither a closed application nor a killed process loses one.
//
// Stored form. "MP_IMP_LIST" holds a JSON array of the oldest records (at most
// kSegmentRecords of them once this class has written it); the records after those are in
// further JSON arrays of the same size under "MP_IMP_LIST." followed by a ten-digit number, in
// the order of the numbers. Every change rewrites one array of at most kSegmentRecords records
// (and, when an array fills or empties, the key next to it) in one transaction of the stored
// settings, so the cost of a change does not grow with the queue and a kill at any moment
// leaves the queue as it was before or after the change. A queue stored as one long array
// under "MP_IMP_LIST" alone (as older versions wrote it) is read the same way and split up
// on loading. All keys are deleted when the queue becomes empty.
//
// Thread-safe: the main thread appends while the sender takes records off the front.

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/io/Settings.h"

namespace Tessaro::HyperCasual {

class ImpressionQueue {
public:
    static constexpr const char* kListKey = "MP_IMP_LIST";
    static constexpr const char* kSegmentPrefix = "MP_IMP_LIST.";
    static constexpr size_t kSegmentRecords = 50;
    static constexpr int kMaxDepth = 32;

    // What one stored array holds: the records that could be read, in order, and one line per
    // part that could not.
    struct Contents {
        std::vector<nlohmann::json> records;
        std::vector<std::string> problems;
    };
    // Reads a stored array without giving up at the first fault: a damaged record, a record
    // that is not an object and a torn end each lose only themselves.
    static Contents Parse(std::string_view text);

    // Reads the stored queue; returns the problems found (the readable records are kept, and
    // a damaged or old-form queue is written back in the form above).
    std::vector<std::string> Load();

    // Appends a record and stores it, together with `alongside` (changes that must land in the
    // same transaction). False when the store refused: the record is kept in memory, and
    // the stored settings keep the change waiting until they can be saved (a warning says so
    // once per refusal).
    bool Append(const nlohmann::json& record, Engine::Settings::Batch alongside = {});
    // A copy of the oldest record.
    std::optional<nlohmann::json> Front() const;
    // Removes the oldest record and stores the change. False when the queue was empty or the
    // store refused (the change waits as Append's; the record is gone from memory either
    // way).
    bool PopFront();

    size_t size() const;
    bool empty() const { return size() == 0; }

private:
    struct Entry {
        nlohmann::json record;
        std::string text;  // the record as stored
    };
    struct Segment {
        long number = 0;  // 0: the head, under kListKey
        std::deque<Entry> entries;
    };

    static std::string KeyOf(long number);
    static std::string TextOf(const Segment& segment);
    bool CommitLocked(Engine::Settings::Batch& batch, const char* what);

    mutable std::mutex mutex_;
    std::deque<Segment> segments_;  // never holds an empty segment
    size_t size_ = 0;
    bool refused_ = false;  // the last change was refused (said once)
};

}  // namespace Tessaro::HyperCasual
