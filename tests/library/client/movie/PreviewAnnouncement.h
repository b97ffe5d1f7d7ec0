#pragma once

#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/UEC.h"
#include "platform/ui/Wnd.h"
#include "platform/win/Window.h"

namespace tavlin::test {

// Announces a window as the studio's preview panel does: the window's object.
inline void AnnouncePreview(win::HWND window) {
    ui::Wnd preview;
    preview.Attach(window);
    ui::Wnd* announced = &preview;
    Helper::SendEvent(EventType::UserInterface, UEC::PreviewWndCreated, announced);
    preview.Detach();
}

}  // namespace tavlin::test
