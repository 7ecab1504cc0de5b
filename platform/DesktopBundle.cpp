/*
 * Stores key and value pairs in a vector under a mutex and offers them to the bridge as a bundle.
 * Writes go through Put, while Get and entries hand out copies, so ToJson, size and keySet work on
 * a snapshot without holding the lock. Values read back through the bridge's "get" come wrapped in
 * an object that answers "toString".
 */
#include "platform/DesktopBundle.h"

#include "platform/NativeArray.h"
#include "platform/NativeClassBuilder.h"

namespace Platform {

DesktopBundle::DesktopBundle() : NativeObject(kClassName) {}

void DesktopBundle::Put(const std::string& key, NativeValue value) {
    std::lock_guard lock(mutex_);
    // A repeated key keeps its first position and takes the new value: a=1, b=2, a=3 leaves a=3,
    // b=2.
    for (auto& [k, v] : entries_)
        if (k == key) {
            v = std::move(value);
            return;
        }
    entries_.emplace_back(key, std::move(value));
}

NativeValue DesktopBundle::Get(const std::string& key) const {
    std::lock_guard lock(mutex_);
    for (const auto& [k, v] : entries_)
        if (k == key) return v;
    // A stored null looks the same as a missing key to the caller.
    return {};
}

std::vector<std::pair<std::string, NativeValue>> DesktopBundle::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

nlohmann::json DesktopBundle::ToJson() const {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : entries()) {
        std::visit(
            [&, &key = key, &value = value](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::monostate>)
                    out[key] = nullptr;
                else if constexpr (std::is_same_v<V, NativeObjectPtr>)
                    out[key] = Describe(value);
                else
                    out[key] = v;
            },
            value);
    }
    return out;
}

namespace {
// Text for "get": a bundle's values read back as objects answer "toString"; a text stands for
// itself.
class BundleValue final : public NativeObject {
public:
    explicit BundleValue(NativeValue v) : NativeObject("java.lang.Object"), value_(std::move(v)) {}

protected:
    NativeResult Invoke(std::string_view method, const NativeArgs& args) override {
        // An argument to "toString" is refused in the same way as an unknown method.
        if (method != "toString" || !args.empty())
            return NativeResult::Fail(NativeError::MethodNotFound, std::string(method));
        // Texts are returned as they are, before Describe is asked for the form of other values.
        if (auto* s = std::get_if<std::string>(&value_)) return NativeResult::Ok(ToNative(*s));
        return NativeResult::Ok(ToNative(Describe(value_)));
    }

private:
    NativeValue value_;
};

// Makes the setter for one value type; T fixes the argument type in the lambda's signature.
template <class T>
auto Putter() {
    return [](DesktopBundle& b, const std::string& key, T value) { b.Put(key, ToNative(value)); };
}

// putInt and putLong both store 64-bit integers, and putFloat and putDouble both store doubles, so
// the narrower type is not remembered.
const bool registered =
    NativeClassBuilder<DesktopBundle>(DesktopBundle::kClassName)
        .Constructor([] { return std::make_shared<DesktopBundle>(); })
        .Method("putString", Putter<std::string>())
        .Method("putInt", Putter<int64_t>())
        .Method("putLong", Putter<int64_t>())
        .Method("putFloat", Putter<double>())
        .Method("putDouble", Putter<double>())
        .Method("putBoolean", Putter<bool>())
        .Method("size", [](DesktopBundle& b) { return static_cast<int64_t>(b.entries().size()); })
        .Method("keySet",
                [](DesktopBundle& b) {
                    std::vector<NativeValue> keys;
                    for (auto& [k, v] : b.entries()) keys.push_back(ToNative(k));
                    return NativeArray::Make("java.lang.String", std::move(keys));
                })
        .Method("get",
                [](DesktopBundle& b, const std::string& key) -> NativeObjectPtr {
                    NativeValue v = b.Get(key);
                    // A missing key must give a null object; wrapping it would hand the caller an
                    // object that stands for nothing.
                    if (std::holds_alternative<std::monostate>(v)) return nullptr;
                    return std::make_shared<BundleValue>(std::move(v));
                })
        .Register();
}  // namespace

}  // namespace Platform
