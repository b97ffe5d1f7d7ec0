#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "platform/com/Guid.h"

namespace com {

// IUnknown's id: {00000000-0000-0000-C000-000000000046}.
constexpr Guid IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// A reference-counted object: created with one reference, deleted when the last one is released.
class Unknown {
public:
    Unknown(const Unknown&) = delete;
    Unknown& operator=(const Unknown&) = delete;

    uint32_t AddRef() { return ++mReferences; }
    uint32_t Release() {
        uint32_t left = --mReferences;
        if (left == 0) delete this;
        return left;
    }
    // Whether the object offers the interface with this id.
    virtual bool Supports(const Guid& iid) const = 0;

protected:
    Unknown() = default;
    virtual ~Unknown() = default;

private:
    std::atomic<uint32_t> mReferences{1};
};

// Holds one reference and releases it.
template <typename T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* adopted) : mObject(adopted) {}
    Ref(Ref&& other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            Reset();
            mObject = std::exchange(other.mObject, nullptr);
        }
        return *this;
    }
    ~Ref() { Reset(); }

    void Reset() {
        if (mObject) std::exchange(mObject, nullptr)->Release();
    }
    T* Get() const { return mObject; }
    T* operator->() const { return mObject; }
    explicit operator bool() const { return mObject != nullptr; }

private:
    T* mObject = nullptr;
};

}  // namespace com
