/*
 * Implements a native array whose length is set at construction, and the reflection class through
 * which it is made, measured, read and written. The registered functions that take an array check
 * it for null and then call At, Set or size, which lock the array's mutex. Bad indexes come back
 * as failed results, not exceptions.
 */
#include "platform/NativeArray.h"

#include "platform/NativeClassBuilder.h"

namespace Platform {

// The base is initialised first, so it still sees elementClass before the move below empties it.
NativeArray::NativeArray(std::string elementClass, std::vector<NativeValue> values)
    : NativeObject(elementClass + "[]"),
      elementClass_(std::move(elementClass)),
      values_(std::move(values)) {}

std::shared_ptr<NativeArray> NativeArray::Make(std::string elementClass,
                                               std::vector<NativeValue> values) {
    return std::make_shared<NativeArray>(std::move(elementClass), std::move(values));
}

size_t NativeArray::size() const {
    std::lock_guard lock(mutex_);
    return values_.size();
}

// Reads values_ without locking: At and Set call it with mutex_ held, and calling size() here
// would lock the same non-recursive mutex twice. Index 3 of a three-element array gives "index 3
// out of bounds for length 3".
NativeResult NativeArray::OutOfBounds(int64_t index) const {
    return NativeResult::Fail(NativeError::Failed, "index " + std::to_string(index) +
                                                       " out of bounds for length " +
                                                       std::to_string(values_.size()));
}

NativeResult NativeArray::At(int64_t index) const {
    std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<uint64_t>(index) >= values_.size()) return OutOfBounds(index);
    return NativeResult::Ok(values_[static_cast<size_t>(index)]);
}

NativeResult NativeArray::Set(int64_t index, NativeValue value) {
    std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<uint64_t>(index) >= values_.size()) return OutOfBounds(index);
    values_[static_cast<size_t>(index)] = std::move(value);
    return NativeResult::Ok();
}

// A copy, so the caller can go through it without the lock; later calls to Set do not show in it.
std::vector<NativeValue> NativeArray::values() const {
    std::lock_guard lock(mutex_);
    return values_;
}

namespace {
// A length this large is a caller's bug, not an array anyone needs.
constexpr int64_t kMaxLength = 1 << 24;

NativeResult NotAnArray() {
    return NativeResult::Fail(NativeError::BadArguments, "argument 1 must be an array");
}

const bool registered =
    NativeClassBuilder<>("java.lang.reflect.Array")
        .StaticMethod(
            "newInstance",
            [](const std::string& elementClass, int64_t length) -> NativeResult {
                // Checked before the vector is made, since a negative length cast to size_t would
                // ask for an enormous allocation. 16777216 is the largest length allowed.
                if (length < 0 || length > kMaxLength)
                    return NativeResult::Fail(NativeError::Failed,
                                              "bad array length " + std::to_string(length));
                if (elementClass.empty())
                    return NativeResult::Fail(NativeError::BadArguments,
                                              "the element class name is empty");
                // The elements start as default-constructed NativeValues.
                return NativeResult::Ok(ToNative(NativeArray::Make(
                    elementClass, std::vector<NativeValue>(static_cast<size_t>(length)))));
            })
        .StaticMethod("getLength",
                      [](std::shared_ptr<NativeArray> a) -> NativeResult {
                          if (!a) return NotAnArray();
                          return NativeResult::Ok(ToNative(a->size()));
                      })
        .StaticMethod("get",
                      [](std::shared_ptr<NativeArray> a, int64_t index) -> NativeResult {
                          if (!a) return NotAnArray();
                          return a->At(index);
                      })
        .StaticMethod(
            "set",
            [](std::shared_ptr<NativeArray> a, int64_t index, NativeValue value) -> NativeResult {
                if (!a) return NotAnArray();
                return a->Set(index, std::move(value));
            })
        .Register();
}  // namespace

}  // namespace Platform
