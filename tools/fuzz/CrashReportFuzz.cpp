// libFuzzer harness for crash report files as a crash (or a user) may leave them: whatever is
// read turns into JSON, and the report written back in the file form reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/CrashReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Platform::CrashReport;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto report = CrashReport::Parse(text);
    if (!report) return 0;
    (void)report->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    auto again = CrashReport::Parse(CrashReport::Format(*report));
    if (!again || !(*again)["complete"].get<bool>()) __builtin_trap();
    report->erase("complete");
    again->erase("complete");
    if (*again != *report) __builtin_trap();
    return 0;
}
