/*
 * Hosts a PreviewWnd in a dialog, sized by the video options; the rectangle is set in the
 * constructor because OnInitDialog creates the child from it.
 */
#include "library/client/studio/window/RenderServiceWnd.h"

#include "library/client/studio/window/PreviewPanel.h"
#include "library/common/AEC.h"
#include "library/common/ClientOptions.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/UEC.h"
#include "platform/ui/Constants.h"

namespace tavlin {

RenderServiceWnd::RenderServiceWnd(ui::Wnd* parent)
    : ui::Dialog(kTemplateId, parent), mPreviewWnd(std::make_unique<PreviewWnd>()) {
    mPreviewWnd->mRect = {kPreviewLeft, kPreviewTop, kPreviewLeft + gClientConst.GP3_VIDEO_WIDTH,
                          kPreviewTop + gClientConst.GP3_VIDEO_HEIGHT};
}

// Destroying the window here lets this class's OnDestroy run while the preview object still
// exists. The destructor is defined in this file because the header only declares PreviewWnd, and
// unique_ptr needs the full type to delete it.
RenderServiceWnd::~RenderServiceWnd() {
    if (GetSafeHwnd()) DestroyWindow();
    mPreviewWnd.reset();
}

bool RenderServiceWnd::OnInitDialog() {
    const bool result = ui::Dialog::OnInitDialog();
    mPreviewWnd->Create(this, kPreviewId);
    return result;
}

bool RenderServiceWnd::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    // Other notifications from the same button go to the base.
    if (win::LOWORD(wParam) == kStartId && win::HIWORD(wParam) == ui::BN_CLICKED) {
        Helper::SendEvent(EventType::UserInterface, UEC::PlayAnimation);
        return true;
    }
    return ui::Dialog::OnCommand(wParam, lParam);
}

void RenderServiceWnd::OnCancel() { Helper::PostEvent(EventType::Application, AEC::StopApp); }

void RenderServiceWnd::OnDestroy() {
    if (mPreviewWnd && mPreviewWnd->GetSafeHwnd()) mPreviewWnd->DestroyWindow();
    ui::Dialog::OnDestroy();
}

}  // namespace tavlin
