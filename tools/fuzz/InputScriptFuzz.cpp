// libFuzzer harness for input scripts (`billow --script FILE`, which testers write by hand). A
// refused script says why and names a place that lies in the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Console.h"
#include "engine/core/ContentError.h"
#include "engine/data/Json.h"
#include "engine/input/InputScript.h"

namespace {
// A refusal's place is a JSON pointer to the value at fault, or to the object that lacks a key
// (or a "line L, column C" for a syntax error).
void CheckPlace(std::string_view text, const Engine::ContentError& e) {
    if (e.reason().empty()) __builtin_trap();
    const std::string& place = e.place();
    if (place.empty() || place.rfind("line ", 0) == 0) return;
    Engine::Json doc = Engine::Json::parse(text, nullptr, false);
    if (doc.is_discarded()) __builtin_trap();  // only syntax errors come before the pointers
    Engine::Json::json_pointer pointer(place);
    if (!doc.contains(pointer) && !doc.contains(pointer.parent_pointer())) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine::Console::SetEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<Engine::TimedInputSource> script;
    try {
        script = Engine::InputScript::Parse("fuzz.json", text);
    } catch (const Engine::ContentError& e) {
        CheckPlace(text, e);
        return 0;
    }
    if (!script) __builtin_trap();
    return 0;
}
