#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Constants.h"

namespace ui::detail {

// "zenity" or "kdialog" when one is on the PATH (zenity first).
std::optional<std::string> FindDesktopChooser();
// How a desktop chooser ended.
struct ChooserAnswer {
    enum class End {
        Chosen,     // path holds what it printed
        Cancelled,  // the member closed it
        NoDisplay,  // it could not open the display
        Failed,     // not started, ended otherwise, or printed no usable path
    };
    End end = End::Failed;
    std::string path;
};
// Runs the chooser and reads the first line it prints (bounded) and what it says on its error
// output (bounded). The owner is disabled meanwhile and the thread's messages and the program's tick
// keep going. Its texts are UTF-8: it runs in a UTF-8 locale (C.UTF-8 where the program's is not
// one), on the program's display. A chosen path is absolute UTF-8 without control characters. Its
// windows count as transient for `above` (a top-level window, or null), which they stand above.
ChooserAnswer RunDesktopChooser(const std::vector<std::string>& args, HWND owner, HWND above);

}  // namespace ui::detail
