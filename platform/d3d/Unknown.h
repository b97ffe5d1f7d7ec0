#pragma once

#include <atomic>
#include <utility>

#include "platform/d3d/Types.h"

namespace d3d {

// Reference-counted base of every device object: created with one reference, deleted by the last Release.
class IUnknown {
public:
    IUnknown() = default;
    IUnknown(const IUnknown&) = delete;
    IUnknown& operator=(const IUnknown&) = delete;

    UINT AddRef() { return ++mRefs; }
    UINT Release() {
        const UINT left = --mRefs;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~IUnknown() = default;

private:
    std::atomic<UINT> mRefs{1};
};

// Holds one reference; copying adds one, destruction releases it.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(T* object) : mObject(object) { if (mObject) mObject->AddRef(); }  // NOLINT: implicit on purpose
    ComPtr(const ComPtr& other) : ComPtr(other.mObject) {}
    ComPtr(ComPtr&& other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
    ~ComPtr() { Reset(); }
    ComPtr& operator=(ComPtr other) {
        std::swap(mObject, other.mObject);
        return *this;
    }
    // Takes over a reference the caller already holds (a Create... result).
    static ComPtr Adopt(T* object) {
        ComPtr result;
        result.mObject = object;
        return result;
    }
    void Reset() {
        if (mObject) std::exchange(mObject, nullptr)->Release();
    }
    // For Create...(&out) calls: releases the held object and hands out the slot.
    T** operator&() {
        Reset();
        return &mObject;
    }
    T* Get() const { return mObject; }
    T* operator->() const { return mObject; }
    explicit operator bool() const { return mObject != nullptr; }
    bool operator==(const ComPtr& other) const { return mObject == other.mObject; }

private:
    T* mObject = nullptr;
};

}  // namespace d3d
