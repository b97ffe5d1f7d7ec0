/*
 * Checks the RenderServiceWnd dialog as a created window: where its preview child lies, and what
 * its start and exit commands set off. The fixture owns the dialog. Open creates and shows it and
 * pumps the waiting messages, while a probe on the dispatcher counts the StopApp events that reach
 * it.
 */
#include "library/client/studio/window/RenderServiceWnd.h"

#include <gtest/gtest.h>

#include "library/client/studio/window/PreviewPanel.h"
#include "library/common/AEC.h"
#include "library/common/UEC.h"
#include "platform/ui/Constants.h"
#include "platform/win/Window.h"
#include "tests/library/client/studio/window/PanelTestSupport.h"

namespace tavlin {
namespace {

class RenderServiceWndTest : public test::PanelFixture {
protected:
    void TearDown() override {
        mDialog.reset();
        PanelFixture::TearDown();
    }
    void Open() {
        mDialog = std::make_unique<RenderServiceWnd>();
        ASSERT_TRUE(mDialog->Create());
        mDialog->ShowWindow(win::SW_SHOW);
        test::PumpMessages();
    }
    // GetWindowRect answers in screen coordinates, so the screen position of the dialog's client
    // origin is taken off each edge. With that origin at 100, 100, a child whose left top corner
    // is at 112, 111 comes out at 12, 11.
    win::RECT ClientRectOf(win::HWND child) const {
        win::RECT rect;
        win::GetWindowRect(child, &rect);
        win::POINT origin{0, 0};
        win::ClientToScreen(mDialog->GetSafeHwnd(), &origin);
        return {rect.left - origin.x, rect.top - origin.y, rect.right - origin.x, rect.bottom - origin.y};
    }

    int stops = 0;
    // The count rises when the event is delivered, not when it is sent, which lets a test tell a
    // queued stop from one carried out.
    EventProbe mApplication{mApp.dispatcher, EventType::Application, [this](Event* e) {
                                      if (e->GetCode() == AEC::StopApp) ++stops;
                                  }};
    std::unique_ptr<RenderServiceWnd> mDialog;
};

TEST_F(RenderServiceWndTest, ThePreviewHasThePhoneVideosSizeBesideAnExitButton) {
    struct Case {
        const char* store;
        win::RECT preview;
    };
    // Edges are left, top, right, bottom. The second preview is 320 wide (332 - 12) and 240 high
    // (251 - 11), as its store says; the first is 176 by 144. Both start at 12, 11, so only the
    // size varies.
    const Case cases[] = {{"", {12, 11, 188, 155}}, {"[OUTPUT_3GP]\nVIDEO_WIDTH=320\nVIDEO_HEIGHT=240\n", {12, 11, 332, 251}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store);
        WriteSystemStore(c.store);
        Open();
        EXPECT_EQ(mDialog->GetWindowText(), "Dialog");
        ASSERT_NE(mDialog->GetPreviewWnd().GetSafeHwnd(), nullptr);
        EXPECT_EQ(win::GetParent(mDialog->GetPreviewWnd().GetSafeHwnd()), mDialog->GetSafeHwnd());
        EXPECT_EQ(ClientRectOf(mDialog->GetPreviewWnd().GetSafeHwnd()), c.preview);
        EXPECT_TRUE(win::IsWindowVisible(mDialog->GetDlgItem(ui::IDCANCEL)));
        EXPECT_EQ(win::GetWindowText(mDialog->GetDlgItem(ui::IDCANCEL)), "Exit");
        EXPECT_FALSE(win::IsWindowVisible(mDialog->GetDlgItem(RenderServiceWnd::kStartId)));
        // Ends this dialog before the next round rewrites the store and opens another.
        mDialog.reset();
    }
}

TEST_F(RenderServiceWndTest, StartPlaysTheAnimationAndExitEndsTheProgramWhileTheDialogStays) {
    Open();
    // The low word of the parameter is the control's id and the high word the notification. Sent
    // straight to the dialog, the command needs no visible button.
    mDialog->SendMessage(win::WM_COMMAND, RenderServiceWnd::kStartId | (ui::BN_CLICKED << 16), 0);
    EXPECT_EQ(Count(EventType::UserInterface, UEC::PlayAnimation), 1);
    mDialog->SendMessage(win::WM_COMMAND, ui::IDCANCEL | (ui::BN_CLICKED << 16), 0);
    EXPECT_EQ(stops, 0);  // posted
    mApp.dispatcher.DispatchAll();
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(mDialog->IsWindowVisible());
    // DestroyWindow ends the window but not the C++ object, so this reference stays valid and can
    // show that the child lost its handle too.
    PreviewWnd& preview = mDialog->GetPreviewWnd();
    mDialog->DestroyWindow();
    EXPECT_EQ(preview.GetSafeHwnd(), nullptr);
}

}  // namespace
}  // namespace tavlin
