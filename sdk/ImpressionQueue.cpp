/*
 * Holds the records in memory as a row of segments and mirrors each change into stored settings,
 * one JSON array per segment. Load fills the row from the settings, repairing and repacking where
 * needed; Append grows the last segment, while Front and PopFront work on the first. Append,
 * PopFront and Load's repacking all build a batch and hand it to CommitLocked, and the public
 * calls on the queue take the same mutex. Load has to come first: an Append on a queue not yet
 * loaded would write a one-record array over the stored head.
 */
#include "sdk/ImpressionQueue.h"

#include <charconv>
#include <cstdio>

#include "engine/core/Console.h"

namespace Tessaro::HyperCasual {
using nlohmann::json;

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Returns the text's length when nothing but white space is left, so callers test the position
// before they index with it.
size_t SkipSpace(std::string_view text, size_t p) {
    while (p < text.size() && IsSpace(text[p])) ++p;
    return p;
}

// Where the value starting at `p` ends: the ',' or ']' that follows it outside any string and
// nesting, or the end of the text.
size_t ValueEnd(std::string_view text, size_t p) {
    // Counts open brackets of both kinds without pairing them. In {"a":[1,2]},{"b":3} from 0, the
    // comma at 7 lies at depth 2 and is passed over; the one at 11 is at depth 0 and is the
    // answer.
    long depth = 0;
    bool inString = false;
    for (; p < text.size(); ++p) {
        char c = text[p];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string. A backslash at the very end moves p past the text, which just ends the loop.
            if (c == '\\')
                ++p;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            // At depth 0 a ']' closes the surrounding list, while a stray '}' is taken as part of
            // the damaged value.
            if (depth > 0)
                --depth;
            else if (c == ']')
                return p;
        } else if (c == ',' && depth == 0) {
            return p;
        }
    }
    // An unclosed string or bracket also ends up here; Parse uses this position to recognise a
    // record that is cut off.
    return text.size();
}

// The next place in [from, to) where a record begins after a separator ("," then "{"), taken
// without regard to strings: it is only used after damage has made them unreliable.
size_t NextRecordStart(std::string_view text, size_t from, size_t to) {
    for (size_t p = text.find(',', from); p != std::string_view::npos && p < to;
         p = text.find(',', p + 1)) {
        // The position returned is that of the brace, not of the comma, so the caller can start
        // reading a record there directly.
        size_t q = SkipSpace(text, p + 1);
        if (q < text.size() && text[q] == '{') return q;
    }
    return std::string_view::npos;
}

// Writes `why` only on failure. Parsing a whole list counts its outer array as one level, so a
// record right at the depth limit can fail there and still be read on its own.
std::optional<json> ParseValue(std::string_view text, std::string* why) {
    bool tooDeep = false;
    json::parser_callback_t guard = [&tooDeep](int depth, json::parse_event_t, json&) {
        if (depth > ImpressionQueue::kMaxDepth) tooDeep = true;
        return !tooDeep;
    };
    try {
        json value = json::parse(text.begin(), text.end(), guard);
        // A guard that answers false makes the parser drop values, not stop with an error, so
        // without this test a trimmed value would pass as complete.
        if (tooDeep) {
            *why = "nested deeper than " + std::to_string(ImpressionQueue::kMaxDepth) + " levels";
            return std::nullopt;
        }
        return value;
    } catch (const json::exception& e) {
        *why = e.what();
        return std::nullopt;
    }
}

std::string Dump(const json& record) {
    // A text that is not UTF-8 is stored with replacement characters rather than refused.
    return record.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

// [SECTION] reading the stored form

ImpressionQueue::Contents ImpressionQueue::Parse(std::string_view text) {
    Contents out;
    std::string why;
    // The strict parse handles an intact list in one go; the slower reading below is for text that
    // fails it.
    if (auto whole = ParseValue(text, &why)) {
        if (!whole->is_array()) {
            out.problems.push_back("the stored text is a JSON " + std::string(whole->type_name()) +
                                   ", not an array");
            return out;
        }
        for (size_t i = 0; i < whole->size(); ++i) {
            if ((*whole)[i].is_object())
                out.records.push_back(std::move((*whole)[i]));
            else
                out.problems.push_back("record " + std::to_string(i + 1) + " is a JSON " +
                                       std::string((*whole)[i].type_name()) + ", not an object");
        }
        return out;
    }

    // Damaged: read the array record by record.
    size_t p = SkipSpace(text, 0);
    if (p >= text.size() || text[p] != '[') {
        out.problems.push_back("the stored text is not a JSON array: " + why);
        return out;
    }
    ++p;
    size_t index = 0;
    // Each turn moves p forward: by one for a comma, otherwise at least past the first character
    // of the value. That is what ends the loop on damaged text.
    for (;;) {
        p = SkipSpace(text, p);
        if (p >= text.size()) {
            out.problems.push_back("the list ends before its closing bracket");
            break;
        }
        if (text[p] == ']') {
            if (SkipSpace(text, p + 1) < text.size())
                out.problems.push_back("text after the end of the list at byte " +
                                       std::to_string(p + 1) + " is ignored");
            break;
        }
        // Commas are stepped over one by one, so a doubled or trailing comma costs no record and
        // does not raise the index used in the problem lines.
        if (text[p] == ',') {
            ++p;
            continue;
        }
        ++index;
        size_t start = p;
        size_t end = ValueEnd(text, start);
        std::string_view element = text.substr(start, end - start);
        std::string problem;
        if (auto record = ParseValue(element, &problem)) {
            if (record->is_object()) {
                out.records.push_back(std::move(*record));
            } else {
                out.problems.push_back("record " + std::to_string(index) + " (byte " +
                                       std::to_string(start) + ") is a JSON " +
                                       std::string(record->type_name()) + ", not an object");
            }
            p = end;
            continue;
        }
        // A damaged string or bracket may have swallowed the records after this one: go on at
        // the next record boundary inside what was taken for this one.
        size_t resync = NextRecordStart(text, start + 1, end);
        // In [{"a":"x},{"b":1}] the missing quote makes the first value run to the end of the
        // text. The search finds the brace at 10, so record 1 is reported as bytes 1 to 10 and
        // {"b":1} is still read as record 2.
        size_t stop = resync == std::string_view::npos ? end : resync;
        // With no later record to go on from, the tail is torn: [{"a":1},{"b" keeps the first
        // record and reports the second from byte 9.
        if (stop == text.size()) {
            out.problems.push_back("record " + std::to_string(index) + " (from byte " +
                                   std::to_string(start) + ") is cut off at the end: " + problem);
            break;
        }
        out.problems.push_back("record " + std::to_string(index) + " (bytes " +
                               std::to_string(start) + " to " + std::to_string(stop) +
                               ") cannot be read: " + problem);
        p = stop;
    }
    return out;
}

// Number 7 gives "MP_IMP_LIST.0000000007". The leading zeros make the text order of the keys the
// same as their number order, and Load accepts exactly ten digits.
std::string ImpressionQueue::KeyOf(long number) {
    if (number == 0) return kListKey;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%010ld", number);
    return std::string(kSegmentPrefix) + digits;
}

// Joins the texts kept with the entries, so no record is serialised again when its array is
// rewritten. The reserved size counts one comma too many for a filled array, which makes it an
// upper bound.
std::string ImpressionQueue::TextOf(const Segment& segment) {
    size_t bytes = 2;
    for (const Entry& e : segment.entries) bytes += e.text.size() + 1;
    std::string text;
    text.reserve(bytes);
    text += '[';
    for (const Entry& e : segment.entries) {
        if (text.size() > 1) text += ',';
        text += e.text;
    }
    text += ']';
    return text;
}

std::vector<std::string> ImpressionQueue::Load() {
    std::lock_guard lock(mutex_);
    segments_.clear();
    size_ = 0;
    std::vector<std::string> problems;
    bool rewrite = false;
    std::vector<std::string> storedKeys;

    // Reads one stored array into a segment of its own. The key is noted even when nothing in it
    // is usable, so that a rewrite deletes it.
    auto read = [&](const std::string& key, long number) {
        storedKeys.push_back(key);
        Contents c = Parse(Engine::Settings::GetString(key));
        for (auto& p : c.problems) problems.push_back(key + ": " + p);
        if (!c.problems.empty() || c.records.size() > kSegmentRecords) rewrite = true;
        // An empty segment must not enter the list, because Front and PopFront take the first
        // entry of the first segment without checking.
        if (c.records.empty()) {
            rewrite = true;
            return;
        }
        Segment segment{number, {}};
        for (auto& r : c.records) segment.entries.push_back({r, Dump(r)});
        size_ += segment.entries.size();
        segments_.push_back(std::move(segment));
    };

    if (Engine::Settings::HasKey(kListKey)) read(kListKey, 0);
    for (const std::string& key : Engine::Settings::KeysWithPrefix(kSegmentPrefix)) {
        std::string_view digits =
            std::string_view(key).substr(std::string_view(kSegmentPrefix).size());
        long number = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // The sign check matters because from_chars accepts a minus: "-000000001" has ten
        // characters too. Ten zeros are refused as well, since 0 stands for the head.
        if (digits.size() != 10 || ec != std::errc() || end != digits.data() + digits.size() ||
            number <= 0) {
            problems.push_back(key +
                               ": not a key of the queue; its records are read after the others");
            number = 0;
        }
        read(key, number);
    }
    // The first array read must be the head, and the numbers must follow each other up.
    for (size_t i = 0; i < segments_.size(); ++i)
        if ((i == 0) != (segments_[i].number == 0) ||
            (i > 1 && segments_[i].number <= segments_[i - 1].number))
            rewrite = true;

    // Repacks all records in their present order. The old keys are deleted first in the batch
    // because the new arrays reuse some of them; with no readable record left, the batch holds
    // deletions alone.
    if (rewrite) {
        std::deque<Entry> all;
        for (auto& s : segments_)
            for (auto& e : s.entries) all.push_back(std::move(e));
        segments_.clear();
        Engine::Settings::Batch batch;
        for (const std::string& key : storedKeys) batch.DeleteKey(key);
        long number = 0;
        while (!all.empty()) {
            // 120 records become segments 0, 1 and 2 with 50, 50 and 20 entries. size_ stays
            // right, as no record is added or lost here.
            Segment segment{number++, {}};
            while (!all.empty() && segment.entries.size() < kSegmentRecords) {
                segment.entries.push_back(std::move(all.front()));
                all.pop_front();
            }
            batch.SetString(KeyOf(segment.number), TextOf(segment));
            segments_.push_back(std::move(segment));
        }
        CommitLocked(batch, "rewrite");
    }
    return problems;
}

// [SECTION] changes

bool ImpressionQueue::CommitLocked(Engine::Settings::Batch& batch, const char* what) {
    // The caller must hold mutex_, which also guards refused_. Three refusals in a row give one
    // warning; a commit that succeeds arms the warning again.
    if (Engine::Settings::Commit(batch)) {
        refused_ = false;
        return true;
    }
    // The stored settings wait with the change and have told the player; this says once
    // what it means for the queue.
    if (!refused_)
        Engine::Console::LogWarning(
            std::string("AdImpressionTracker :: ImpressionQueue :: the queue is not stored (") +
            what + "); its records are kept and stored with the settings once they can be saved");
    refused_ = true;
    return false;
}

// A full last segment is left alone and a new one opened: the 51st record after a full head goes
// into segment 1. The number follows the last segment's, not the count, so gaps left by PopFront
// do no harm.
bool ImpressionQueue::Append(const json& record, Engine::Settings::Batch alongside) {
    std::lock_guard lock(mutex_);
    if (segments_.empty() || segments_.back().entries.size() >= kSegmentRecords)
        segments_.push_back({segments_.empty() ? 0 : segments_.back().number + 1, {}});
    Segment& tail = segments_.back();
    tail.entries.push_back({record, Dump(record)});
    ++size_;
    // The record joins the caller's own changes in one batch, so they are committed together.
    alongside.SetString(KeyOf(tail.number), TextOf(tail));
    return CommitLocked(alongside, "append");
}

std::optional<json> ImpressionQueue::Front() const {
    std::lock_guard lock(mutex_);
    if (segments_.empty()) return std::nullopt;
    return segments_.front().entries.front().record;
}

// Memory changes before the commit, so the next Front already gives the following record even when
// the store refuses.
bool ImpressionQueue::PopFront() {
    std::lock_guard lock(mutex_);
    if (segments_.empty()) return false;
    Segment& head = segments_.front();
    head.entries.pop_front();
    --size_;
    Engine::Settings::Batch batch;
    if (!head.entries.empty()) {
        batch.SetString(kListKey, TextOf(head));
    } else {
        // From here on `head` refers to a destroyed segment and must not be used.
        segments_.pop_front();
        if (segments_.empty()) {
            batch.DeleteKey(kListKey);
        } else {
            // The next array becomes the head, in the same transaction that removes its key.
            Segment& next = segments_.front();
            // If the next segment has number 3, its key "MP_IMP_LIST.0000000003" goes and its
            // records are written under "MP_IMP_LIST". Were it left, Load would read these records
            // twice.
            batch.DeleteKey(KeyOf(next.number));
            next.number = 0;
            batch.SetString(kListKey, TextOf(next));
        }
    }
    return CommitLocked(batch, "remove");
}

size_t ImpressionQueue::size() const {
    std::lock_guard lock(mutex_);
    return size_;
}

}  // namespace Tessaro::HyperCasual
