/*
 * Checks a finished run by replaying its event records in order and comparing them with what the
 * backend and the settings file hold. Impressions are matched by counting equal serialized texts,
 * settings by replaying writes key by key, and the clock by measuring game time per frame after
 * adverts. The functions share no state, but StoredImpressionQueue yields the queue that
 * CompareImpressions takes, and Unexpected filters what ErrorLines returns.
 */
#include "soak/SoakChecks.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "support/GameRun.h"

namespace BillowTest {
using nlohmann::json;

std::vector<std::string> ErrorLines(const std::vector<json>& records) {
    std::vector<std::string> out;
    for (const json& r : records) {
        const bool error = r["type"] == "error" || (r["type"] == "log" && r["level"] == "error");
        // A record without a message is reported as its whole JSON text, so it still counts.
        if (error) out.push_back(r.value("message", r.dump()));
    }
    return out;
}

std::vector<std::string> Unexpected(const std::vector<std::string>& lines,
                                    const std::vector<std::string>& expected) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (std::none_of(expected.begin(), expected.end(),
                         [&](const std::string& e) { return line.find(e) != std::string::npos; }))
            out.push_back(line);
    return out;
}

namespace {
// A record as the backend compares repeats: without the time it was sent at.
std::string Identity(json record) {
    // Erasing by key throws on anything but an object, hence the check. The default json type
    // sorts its keys, so records that differ only in key order give the same text.
    if (record.is_object()) record.erase("request_timestamp");
    return record.dump();
}
}  // namespace

ImpressionLedger CompareImpressions(const std::vector<json>& records, const BackendFixture& backend,
                                    const std::vector<json>& queue) {
    ImpressionLedger ledger;
    // Counts per text, not a set: two impressions that serialize alike must both be accounted for.
    std::map<std::string, int> made;
    for (const json& r : records)
        if (r["type"] == "impression_record") {
            ++ledger.made;
            ++made[Identity(r["record"])];
        }
    std::map<std::string, int> stored;
    for (const json& body : backend.Impressions()) {
        ++ledger.stored;
        ++stored[Identity(body)];
    }
    size_t answeredOk = 0;
    for (const auto& request : backend.Requests())
        if (request.route == "impressions" && request.status == 200) ++answeredOk;
    // With 12 posts answered 200 and 10 records stored, 2 were repeats. The min keeps the unsigned
    // subtraction from wrapping.
    ledger.duplicated = answeredOk - std::min(answeredOk, ledger.stored);
    std::map<std::string, int> waiting;
    for (const json& q : queue) ++waiting[Identity(q)];
    for (auto& [text, n] : made) {
        const int got = stored.count(text) ? stored[text] : 0;
        const int held = waiting.count(text) ? waiting[text] : 0;
        ledger.queued += size_t(std::min(held, n - got));
        // With n 5, got 3 and held 1, i starts at 4 and the text is listed as lost once.
        for (int i = got + held; i < n; ++i) ledger.lost.push_back(text);
    }
    for (auto& [text, n] : stored)
        for (int i = made.count(text) ? made[text] : 0; i < n; ++i) ledger.foreign.push_back(text);
    return ledger;
}

std::vector<json> StoredImpressionQueue(const std::string& dataDir) {
    StoredSettingsFile stored = ReadStoredSettings(dataDir);
    std::vector<json> out;
    // "MP_IMP_LIST" first, then its numbered continuations in order (std::map sorts them so).
    for (const auto& [key, value] : stored.values) {
        if (key != "MP_IMP_LIST" && !key.starts_with("MP_IMP_LIST.")) continue;
        // With exceptions off, text that does not parse gives a discarded value, which is no array
        // and adds nothing.
        json list = json::parse(value.get<std::string>(), nullptr, false);
        if (list.is_array())
            for (json& r : list) out.push_back(std::move(r));
    }
    return out;
}

std::vector<std::string> SavedButMissing(const std::vector<json>& records,
                                         const StoredSettingsFile& file) {
    std::map<std::string, json> saved;  // null: deleted
    std::set<std::string> unknown;      // written without its value in the log
    for (const json& r : records) {
        if (r["type"] != "setting") continue;
        const std::string op = r.value("op", "");
        if (op == "delete_all") {
            for (auto& [key, value] : saved) value = nullptr;
            unknown.clear();
        } else if (op == "delete") {
            saved[r["key"]] = nullptr;
            unknown.erase(r["key"]);
        } else if (r.contains("value")) {
            saved[r["key"]] = r["value"];
            unknown.erase(r["key"]);
        } else {
            unknown.insert(r["key"]);
        }
    }
    std::vector<std::string> out;
    for (const auto& [key, value] : saved) {
        // The last write of this key logged no value, so whatever saved still holds for it is out
        // of date.
        if (unknown.count(key)) continue;
        auto it = file.values.find(key);
        // A key absent from the file becomes null and so equals a logged deletion. Numbers may
        // differ by less than 0.0001 times the stored size, taken as at least 1: 0.02 for 200,
        // 0.0001 for 0.5.
        const json have = it == file.values.end() ? json() : it->second;
        // Floats go to the log as the game held them and come back from SQLite as doubles.
        const bool same = have == value || (have.is_number() && value.is_number() &&
                                            std::abs(have.get<double>() - value.get<double>()) <
                                                1e-4 * std::max(1.0, std::abs(have.get<double>())));
        if (!same) out.push_back(key + ": saved " + value.dump() + ", the file has " + have.dump());
    }
    return out;
}

std::vector<std::string> TimeScaleFaults(const std::vector<json>& records) {
    std::vector<std::string> faults;
    auto at = [&](size_t i) {
        return records[i]["type"].get<std::string>() + " at frame " +
               std::to_string(records[i]["frame"].get<long>());
    };
    auto starts = [](const json& r) {
        return r["type"] == "ad_show" || r["type"] == "rewarded_play" || r["type"] == "cp_ad_shown";
    };
    // Over at least a second of frames after an advert, game time must pass at 1/60 s a frame.
    // (Records in one frame carry the variable or the fixed step's time, so a shorter span
    // would measure that difference instead.)
    auto clockRuns = [&](size_t end) {
        // Measuring starts two frames after the record at end, at the first record found from
        // there on.
        const long from = records[end]["frame"].get<long>() + 2;
        size_t a = end;
        while (a < records.size() && records[a]["frame"].get<long>() < from) ++a;
        size_t b = a;
        // b ends as the last record before the next advert starts and no more than 600 frames past
        // from. If none qualifies it stays at a, which gives 0 frames and no verdict.
        for (size_t i = a; i < records.size() && !starts(records[i]); ++i)
            if (records[i]["frame"].get<long>() <= from + 600) b = i;
        if (a >= records.size()) return;
        const long frames = records[b]["frame"].get<long>() - records[a]["frame"].get<long>();
        if (frames < 60) return;
        // 120 frames over 2 s of game time give 1.0; the same frames over 1 s give 0.5, a fault.
        const double scale =
            (records[b]["t"].get<double>() - records[a]["t"].get<double>()) * 60.0 / double(frames);
        if (std::abs(scale - 1.0) > 0.05)
            faults.push_back("after " + at(end) + " the game ran at scale " +
                             std::to_string(scale));
    };
    long rewarded = -1;  // the rewarded video waiting for its time scale to come back
    for (size_t i = 0; i < records.size(); ++i) {
        const json& r = records[i];
        if (r["type"] == "rewarded_play") {
            // A second rewarded video before any time_scale record is charged to the earlier one,
            // and the wait then restarts from the new one.
            if (rewarded >= 0) faults.push_back(at(size_t(rewarded)) + " never gave time back");
            rewarded = long(i);
        } else if (r["type"] == "time_scale") {
            if (r["value"] != 1.0) faults.push_back(at(i) + " set " + r["value"].dump());
            if (rewarded >= 0) clockRuns(i);
            // Any time_scale record ends the wait, even one with a wrong value, which has already
            // been reported above.
            rewarded = -1;
        } else if ((r["type"] == "ad_closed" && rewarded < 0) || r["type"] == "cp_ad_hidden") {
            // An ad_closed during a rewarded wait is not measured here, because the time_scale
            // record that ends the wait starts that measurement.
            clockRuns(i);
        }
    }
    if (rewarded >= 0) faults.push_back(at(size_t(rewarded)) + " never gave time back");
    return faults;
}

}  // namespace BillowTest
