#pragma once
// A native array (of texts, numbers or objects). Arrays have no methods of their own: they are
// read and written through the platform's reflection class "java.lang.reflect.Array" with its
// static "newInstance" (element class name, length), "getLength", "get" and "set".

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/NativeObject.h"

namespace Platform {

class NativeArray final : public NativeObject {
public:
    // elementClass: "java.lang.String" for texts, or any class name; the array's class name
    // is the element class followed by "[]".
    NativeArray(std::string elementClass, std::vector<NativeValue> values);
    static std::shared_ptr<NativeArray> Make(std::string elementClass,
                                             std::vector<NativeValue> values = {});

    const std::string& elementClass() const { return elementClass_; }
    size_t size() const;
    // Failed with an out-of-bounds message for an index outside [0, size).
    NativeResult At(int64_t index) const;
    NativeResult Set(int64_t index, NativeValue value);
    std::vector<NativeValue> values() const;

private:
    NativeResult OutOfBounds(int64_t index) const;

    std::string elementClass_;
    mutable std::mutex mutex_;
    std::vector<NativeValue> values_;
};

}  // namespace Platform
