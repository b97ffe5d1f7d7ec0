/*
 * Reports and stores an object's safety options; without the interface both calls return
 * E_NOINTERFACE and mEnabled stays as it was.
 */
#include "platform/com/ObjectSafety.h"

namespace com {

HRESULT ObjectSafety::GetOptions(bool hasInterface, uint32_t* supported, uint32_t* enabled) const {
    if (!supported || !enabled) return E_INVALIDARG;
    if (!hasInterface) {
        *supported = 0;
        *enabled = 0;
        return E_NOINTERFACE;
    }
    *supported = INTERFACESAFE_FOR_UNTRUSTED_CALLER;
    *enabled = mEnabled;
    return S_OK;
}

HRESULT ObjectSafety::SetOptions(bool hasInterface, uint32_t mask, uint32_t enabled) {
    if (!hasInterface) return E_NOINTERFACE;
    if (mask & ~INTERFACESAFE_FOR_UNTRUSTED_CALLER) return E_FAIL;
    // Bits outside the mask keep their value: mask 1 with enabled 0 clears the bit, mask 0 changes
    // nothing.
    mEnabled = (mEnabled & ~mask) | (enabled & mask);
    return S_OK;
}

}  // namespace com
