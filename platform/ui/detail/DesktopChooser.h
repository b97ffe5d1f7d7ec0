#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Constants.h"

namespace ui::detail {

// "zenity" or "kdialog" when one is on the PATH (zenity first).
std::optional<std::string> FindDesktopChooser();
// Runs the chooser and returns the first line it prints (bounded), nullopt when it was cancelled
// or could not run (`failed` says which: not started, or ended other than by OK or Cancel). The owner
// is disabled meanwhile and the thread's messages and the program's tick keep going. Its texts are
// UTF-8: it runs in a UTF-8 locale (C.UTF-8 where the program's is not one), on the program's display.
std::optional<std::string> RunDesktopChooser(const std::vector<std::string>& args, HWND owner, bool* failed);

}  // namespace ui::detail
