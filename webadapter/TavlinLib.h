#pragma once

#include <cstdint>

#include "platform/com/Dispatch.h"

// Entry points of libTavlinLib.so.
extern "C" {

// A new WebAdapter object (one reference, released with Release()) for the page at `pageUrl`,
// with the library's own folder as its folder. Null when `pageUrl` is null.
com::Dispatch* TavlinLib_CreateWebAdapter(const char* pageUrl);

// Writes or removes the class, interface and type-library records; S_OK or E_FAIL.
int32_t DllRegisterServer();
int32_t DllUnregisterServer();
}
