/*
 * Checks how dialogs register under a template and a register id, how they are freed when closed,
 * and how backgrounds are erased. Dialogs are made with new and left to delete themselves, while
 * Counted tracks how many live and how often one was cancelled. Some deletions wait for the
 * message pump, so the moment at which a test reads the count matters. The clock moves only when
 * Pump is called.
 */
#include "library/client/ui/NormalDialog.h"

#include <gtest/gtest.h>

#include "library/client/ui/CommonBox.h"
#include "library/client/ui/DialogManager.h"
#include "library/client/ui/PanelWnd.h"
#include "platform/gdi/Image.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/support/MessagePump.h"

namespace {

using tavlin::DialogManager;

constexpr uint32_t kTemplate = 9301;
constexpr uint32_t kBoxTemplate = 9302;

int gAlive = 0;
int gCancels = 0;

// Counts live objects and cancels.
template <class Base>
class Counted : public Base {
public:
    explicit Counted(uint32_t templateId, int32_t registerId = 0) : Base(templateId) {
        this->mRegisterId = registerId;
        ++gAlive;
    }
    ~Counted() override { --gAlive; }
    void OnCancel() override {
        ++gCancels;
        Base::OnCancel();
    }
};
using Dialog = Counted<tavlin::NormalDialog>;
using Box = Counted<tavlin::CommonBox>;

class Panel : public tavlin::PanelWnd {
public:
    int children = 0;
    int drawsUnder = 0;

protected:
    void CreateChildren() override { ++children; }
    void BeforeDrawBk(gdi::Dc*) override { ++drawsUnder; }
};

class NormalDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(800, 600));
        static const ui::DialogTemplate kTemplates[] = {
            {kTemplate, win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU, 0, "dialog", "", 0, 0, 0, 100, 50, {}},
            {kBoxTemplate, win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU, 0, "box", "", 0, 0, 0, 100, 50, {}},
        };
        ui::AddDialogTemplates(kTemplates);
        // The lambda holds this fixture, so TearDown has to remove it before the fixture goes.
        win::SetTimeSource([this] { return mNow; });
        gAlive = gCancels = 0;
    }
    void TearDown() override {
        // Dialogs go first, then windows left over, then a pump for what is freed late. That pump
        // still runs on mNow, so the time source is cleared last.
        DialogManager::GetInstance().DestroyAllDialogs();
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        Pump();
        win::SetTimeSource({});
    }
    // Runs the messages and timers due within the next 20 ms.
    void Pump() {
        mNow += 20;
        tavlin::test::PumpMessages();
    }

    win::DWORD mNow = 1000;
};

TEST_F(NormalDialogTest, ASecondDialogOfTheTemplateRestoresTheFirstAndIsFreed) {
    Dialog* first = new Dialog(kTemplate);
    ASSERT_TRUE(first->Create(kTemplate));
    first->ShowWindow(win::SW_SHOWNORMAL);
    first->ShowWindow(win::SW_MINIMIZE);
    ASSERT_TRUE(win::IsIconic(first->GetSafeHwnd()));
    Dialog* second = new Dialog(kTemplate);
    // Template 9301 with register id 0 is taken, so Create fails, brings the first dialog back and
    // leaves the second object to be deleted later; second must not be used after Pump.
    EXPECT_FALSE(second->Create(kTemplate));
    EXPECT_FALSE(win::IsIconic(first->GetSafeHwnd()));
    EXPECT_EQ(win::GetForegroundWindow(), first->GetSafeHwnd());
    EXPECT_EQ(DialogManager::GetInstance().GetRegisteredDialog(kTemplate, 0), first);
    EXPECT_EQ(gAlive, 2);  // freed once the stack unwinds
    Pump();
    EXPECT_EQ(gAlive, 1);
}

TEST_F(NormalDialogTest, AClosedDialogIsMadeAgainAndRegisterIdsCoexist) {
    Dialog* first = new Dialog(kTemplate);
    ASSERT_TRUE(first->Create(kTemplate));
    const win::HWND old = first->GetSafeHwnd();
    // Frees the dialog at once, with no pump, so first is dangling from here; its handle was saved
    // above.
    first->OnOK();
    EXPECT_EQ(gAlive, 0);
    Dialog* again = new Dialog(kTemplate);
    ASSERT_TRUE(again->Create(kTemplate));
    EXPECT_NE(again->GetSafeHwnd(), old);
    // Register id 7 makes an entry of its own beside id 0, so two dialogs of one template can stay
    // open.
    Dialog* other = new Dialog(kTemplate, 7);
    ASSERT_TRUE(other->Create(kTemplate));
    EXPECT_EQ(DialogManager::GetInstance().GetRegisteredDialog(kTemplate, 0), again);
    EXPECT_EQ(DialogManager::GetInstance().GetRegisteredDialog(kTemplate, 7), other);
    EXPECT_EQ(DialogManager::GetInstance().DialogCount(), 2U);
}

TEST_F(NormalDialogTest, SystemCloseDestroysADialogButCancelsABox) {
    Dialog* dialog = new Dialog(kTemplate);
    ASSERT_TRUE(dialog->Create(kTemplate));
    // A plain dialog is destroyed without passing through OnCancel, while the box below gets
    // exactly one OnCancel and is then freed too.
    win::SendMessage(dialog->GetSafeHwnd(), win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    Pump();
    EXPECT_EQ(gCancels, 0);
    EXPECT_EQ(gAlive, 0);
    EXPECT_EQ(DialogManager::GetInstance().DialogCount(), 0U);

    Box* box = new Box(kBoxTemplate);
    ASSERT_TRUE(box->Create(kBoxTemplate));
    win::SendMessage(box->GetSafeHwnd(), win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    Pump();
    EXPECT_EQ(gCancels, 1);
    EXPECT_EQ(gAlive, 0);
}

TEST_F(NormalDialogTest, DestroyAllDialogsDestroysEachOnceAndEmptiesTheRegistry) {
    for (int32_t id : {0, 3, 9}) ASSERT_TRUE((new Dialog(kTemplate, id))->Create(kTemplate));
    ASSERT_TRUE((new Box(kBoxTemplate))->Create(kBoxTemplate));
    EXPECT_EQ(gAlive, 4);
    DialogManager::GetInstance().DestroyAllDialogs();
    // Each object must be deleted once and without a pump: a skipped one would leave the count
    // above 0, a second delete would take it below.
    EXPECT_EQ(gAlive, 0);
    EXPECT_EQ(DialogManager::GetInstance().DialogCount(), 0U);
    EXPECT_EQ(DialogManager::GetInstance().GetRegisteredDialog(kTemplate, 0), nullptr);
}

TEST_F(NormalDialogTest, DestroyAllDialogsWalksPastOwnedDialogsOfTheSameTemplate) {
    auto* owner = new Dialog(kTemplate, 0);
    ASSERT_TRUE(owner->Create(kTemplate));
    ASSERT_TRUE((new Dialog(kTemplate, 1))->Create(kTemplate, owner));  // goes with its owner
    ASSERT_TRUE((new Dialog(kTemplate, 2))->Create(kTemplate));
    EXPECT_EQ(gAlive, 3);
    // Destroying the owner, id 0, also takes id 1 out of the registry in the same step. The walk
    // must still reach id 2 and must not touch the entry that has gone.
    DialogManager::GetInstance().DestroyAllDialogs();
    EXPECT_EQ(gAlive, 0);
    EXPECT_EQ(DialogManager::GetInstance().DialogCount(), 0U);
}

TEST_F(NormalDialogTest, ABoxWithoutItsLayoutKeyIs400By180AndCentred) {
    Box* box = new Box(kBoxTemplate);
    ASSERT_TRUE(box->Create(kBoxTemplate));
    const win::RECT rect = box->GetWindowRect();
    EXPECT_EQ(rect.Width(), 400);
    EXPECT_EQ(rect.Height(), 180);
    // Centred on the 800 x 600 display: (800 - 400) / 2 = 200 and (600 - 180) / 2 = 210. The
    // template's 100 x 50 is not used.
    EXPECT_EQ(rect.left, 200);
    EXPECT_EQ(rect.top, 210);
    // No skin manager: no background, and the erase is still answered.
    gdi::Image image;
    image.Create(4, -4, 32);
    // The image only lends a device context to the message. A result of 1 means that the erase was
    // handled.
    EXPECT_EQ(win::SendMessage(box->GetSafeHwnd(), win::WM_ERASEBKGND,
                               reinterpret_cast<win::WPARAM>(image.GetDC()), 0),
              1);
    image.ReleaseDC();
}

TEST_F(NormalDialogTest, APanelWithoutBackgroundErasesWithoutDrawingUnder) {
    ui::Wnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "", "", win::WS_POPUP, {0, 0, 100, 100}, nullptr, 0));
    Panel panel;
    ASSERT_TRUE(panel.Create({0, 0, 50, 50}, &parent, 5, 0, win::WS_CHILD | win::WS_VISIBLE));
    EXPECT_EQ(panel.children, 1);
    gdi::Image image;
    image.Create(4, -4, 32);
    EXPECT_EQ(panel.SendMessage(win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(image.GetDC()), 0), 1);
    image.ReleaseDC();
    // BeforeDrawBk goes with drawing a background, so without one it is not called.
    EXPECT_EQ(panel.drawsUnder, 0);
    panel.DestroyWindow();
    parent.DestroyWindow();
}

}  // namespace
