#include "platform/win/Display.h"

namespace win {

std::unique_ptr<DisplayBackend> CreateX11Backend(const std::string&) { return nullptr; }

}  // namespace win
