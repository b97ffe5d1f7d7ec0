#pragma once

#include <string>

#include "platform/com/HResult.h"

namespace com {

// The system's text for a result code, as prompts show it; "FormatMessage Netive Error" for a
// code without one.
std::string ErrorText(HRESULT code);

}  // namespace com
