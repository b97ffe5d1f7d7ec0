#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Constants.h"

namespace ui::detail {

// "zenity" or "kdialog" when one is on the PATH (zenity first).
std::optional<std::string> FindDesktopChooser();
// Runs the chooser and returns the first line it prints (bounded), nullopt when it was cancelled.
// The owner is disabled meanwhile and the thread's messages keep flowing.
std::optional<std::string> RunDesktopChooser(const std::vector<std::string>& args, HWND owner);

}  // namespace ui::detail
