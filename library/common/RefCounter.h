#pragma once

#include <cstdint>

namespace tavlin {

// Reference-counted base of shared objects; a new object holds one reference. Not thread-safe.
class RefCounter {
public:
    virtual ~RefCounter() = default;
    RefCounter(const RefCounter&) = delete;
    RefCounter& operator=(const RefCounter&) = delete;

    void AddRef() { ++mRefCount; }
    // Drops one reference and deletes the object when none is left; returns the remaining count.
    int32_t Release() {
        const int32_t remaining = --mRefCount;
        if (remaining == 0) delete this;
        return remaining;
    }

protected:
    RefCounter() = default;

private:
    int32_t mRefCount = 1;
};

}  // namespace tavlin
