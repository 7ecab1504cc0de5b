// libFuzzer harness for the stored impression queue as a crash, an older version or a user
// may leave it: every record it keeps is a JSON object, and the kept records written back in
// the queue's own form read again whole and without a problem.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sdk/ImpressionQueue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Tessaro::HyperCasual::ImpressionQueue;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ImpressionQueue::Contents contents = ImpressionQueue::Parse(text);
    std::string rewritten = "[";
    for (const auto& r : contents.records) {
        if (!r.is_object()) __builtin_trap();
        if (rewritten.size() > 1) rewritten += ',';
        rewritten += r.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    rewritten += ']';
    ImpressionQueue::Contents again = ImpressionQueue::Parse(rewritten);
    if (!again.problems.empty() || again.records.size() != contents.records.size()) __builtin_trap();
    return 0;
}
