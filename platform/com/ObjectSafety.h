#pragma once

#include <cstdint>

#include "platform/com/HResult.h"

namespace com {

constexpr uint32_t INTERFACESAFE_FOR_UNTRUSTED_CALLER = 0x1;
constexpr uint32_t INTERFACESAFE_FOR_UNTRUSTED_DATA = 0x2;

// The safety options of a scriptable object that is safe for untrusted callers only.
// `hasInterface` says whether the object offers the interface the container asks about.
class ObjectSafety {
public:
    HRESULT GetOptions(bool hasInterface, uint32_t* supported, uint32_t* enabled) const;
    // E_FAIL for a mask with any other bit; the enabled options take the requested bits within the mask.
    HRESULT SetOptions(bool hasInterface, uint32_t mask, uint32_t enabled);

private:
    uint32_t mEnabled = 0;
};

}  // namespace com
