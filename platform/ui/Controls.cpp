/*
 * Registers the window classes that the control wrappers create and reads an edit field's
 * selection.
 */
#include "platform/ui/Controls.h"

#include "platform/ui/detail/Control.h"

namespace ui {

void RegisterControlClasses() {
    detail::RegisterButtonClass();
    detail::RegisterStaticClass();
    detail::RegisterEditClass();
    detail::RegisterProgressClass();
    detail::RegisterSliderClass();
    detail::RegisterComboBoxClasses();
    detail::RegisterTreeClass();
    detail::RegisterToolTipClass();
    detail::RegisterRichEditClasses();
}

void Edit::GetSel(int& start, int& end) const {
    DWORD first = 0;
    DWORD last = 0;
    // The control writes both ends through the two pointers; the zeroed locals give 0 and 0 if it
    // writes nothing.
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
    start = static_cast<int>(first);
    end = static_cast<int>(last);
}

}  // namespace ui
