// libFuzzer harness for what billow-backend reads from a request: the first byte picks the
// parser (posted impression, analytics batch, crash report object, fault rule as the command
// line and as the admin route take it, request path), the rest is its input. What a parser
// accepts must hold the promises the server builds on.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tools/backend/FaultRule.h"
#include "tools/backend/PostedBody.h"
#include "tools/backend/ServedPath.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
// A served folder with one file, made once per process.
const fs::path& ServedRoot() {
    static const fs::path root = [] {
        fs::path dir =
            fs::temp_directory_path() / ("billow-fuzz-served-" + std::to_string(::getpid()));
        fs::create_directories(dir / "creatives");
        std::ofstream(dir / "creatives" / "a.png") << "png";
        std::ofstream(dir / "outside.txt") << "outside";
        return fs::canonical(dir / "creatives");
    }();
    return root;
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string why;
    switch (data[0] % 5) {
        case 0: {
            auto record = Backend::PostedBody::ParseImpression(input, &why);
            Check(record.has_value() || !why.empty());
            if (record) {
                json stored = json::parse(record->stored);
                json identity = json::parse(record->identity);
                Check(stored.is_object() && identity.is_object());
                Check(!identity.contains("request_timestamp"));
                stored.erase("request_timestamp");
                Check(stored == identity);
            }
            break;
        }
        case 1: {
            auto events = Backend::PostedBody::ParseAnalyticsBatch(input, &why);
            Check(events.has_value() || !why.empty());
            if (events) {
                Check(events->size() <= Backend::PostedBody::kMaxEventsPerBatch);
                for (auto& e : *events) {
                    json event = json::parse(e.stored);
                    Check(event.is_object() && event["name"].is_string());
                    Check(e.id.empty() || event["id"] == e.id);
                }
            }
            break;
        }
        case 2: {
            auto doc = Backend::PostedBody::ParseObject(input, &why);
            Check(doc.has_value() || !why.empty());
            if (doc) Check(doc->is_object());
            break;
        }
        case 3: {
            auto rule = Backend::FaultRule::Parse(input, &why);
            Check(rule.has_value() || !why.empty());
            if (rule) {
                Check(rule->rate >= 0 && rule->rate <= 1 && rule->latencyMs >= 0);
                Check(rule->status == 0 || (rule->status >= 100 && rule->status <= 599));
                auto again = Backend::FaultRule::FromJson(rule->ToJson(), &why);
                Check(again && again->ToJson() == rule->ToJson());
            }
            // The same text as the admin route's body.
            why.clear();
            auto rules = Backend::FaultRule::ParseList(input, &why);
            Check(rules.has_value() || !why.empty());
            if (rules)
                for (const auto& r : *rules) {
                    Check(r.rate >= 0 && r.rate <= 1 && r.latencyMs >= 0);
                    auto again = Backend::FaultRule::FromJson(r.ToJson(), &why);
                    Check(again && again->ToJson() == r.ToJson());
                }
            break;
        }
        default: {
            // The tail as the router gives it (decoded) and the raw target it came from.
            size_t split = input.find('\n');
            std::string_view tail = input.substr(0, split);
            std::string_view raw = split == std::string_view::npos ? tail : input.substr(split + 1);
            auto result = Backend::ServedPath::Resolve(ServedRoot(), tail, raw);
            if (result.ok()) {
                std::string file = fs::canonical(result.file).string();
                Check(file.rfind(ServedRoot().string() + "/", 0) == 0);
                Check(Backend::ServedPath::IsPlainRelative(tail, nullptr));
            } else {
                Check(!result.error.empty());
            }
            break;
        }
    }
    return 0;
}
