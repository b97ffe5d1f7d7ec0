/*
 * Drives the system settings dialog on a headless 800 by 600 display and checks its controls, what
 * it stores and the event that tells the client about a change. The fixture opens a dialog before
 * each of its tests and presses controls by sending the panel the WM_COMMAND that a real control
 * would send. Results are read back from the controls, from UserSetting and from a counting event
 * handler. Two tests outside the fixture do their own setup, because one must block saving and the
 * other must install a skin before the dialog opens.
 */
#include "library/client/ui/SystemSettingDlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "library/client/ui/AutoStart.h"
#include "library/client/ui/SkinManager.h"
#include "library/client/ui/UserSetting.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/EventType.h"
#include "library/common/IEventHandler.h"
#include "library/common/UEC.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/gdi/WindowDc.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/client/ui/PageTestSupport.h"
#include "tests/library/client/ui/ProgramHome.h"
#include "tests/library/common/LogCapture.h"
#include "tests/library/common/TestApplication.h"
#include "tests/support/Pictures.h"

namespace {

using tavlin::SystemSettingDlg;
using tavlin::SystemSettingPanel;
using tavlin::UserSetting;

// Registered for the whole UserInterface event type, so it filters by code and other events of
// that type leave the count alone.
class SettingChanges : public tavlin::IEventHandler {
public:
    void Handle(tavlin::Event* event) override {
        if (event->GetCode() == tavlin::UEC::SystemSettingChange) ++count;
    }
    int count = 0;
};

class SystemSettingDlgTest : public ::testing::Test {
protected:
    // The display backend has to be in place before a window is created. mDialog is assigned
    // before the assertion because googletest still runs TearDown after a fatal failure in SetUp,
    // and TearDown dereferences it.
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(800, 600));
        mApp.dispatcher.Register(tavlin::EventType::UserInterface, &mChanges);
        mDialog = std::make_unique<SystemSettingDlg>(nullptr);
        ASSERT_TRUE(mDialog->Create());
        mDialog->Show();
    }
    void TearDown() override {
        mDialog->DestroyWindow();
        mDialog.reset();
        // mChanges is destroyed before mApp, as members go in reverse order, so the dispatcher
        // must drop its pointer to the handler here.
        mApp.dispatcher.UnregisterAll(&mChanges);
    }
    SystemSettingPanel& Panel() { return *mDialog->GetPanel(); }
    win::HWND Control(int id) { return Panel().GetDlgItem(id); }
    bool Checked(int id) { return win::SendMessage(Control(id), ui::BM_GETCHECK, 0, 0) == ui::BST_CHECKED; }
    // Packs the id in the low word and BN_CLICKED in the high word, as a control does when it
    // notifies its parent. The message goes straight to the panel, so a disabled button would be
    // "clicked" too; tests check the enabled state separately. SendMessage returns after the
    // handling, so results can be checked on the next line.
    void Click(int id) {
        win::SendMessage(Panel().GetSafeHwnd(), win::WM_COMMAND, win::MAKELPARAM(id, ui::BN_CLICKED),
                         reinterpret_cast<win::LPARAM>(Control(id)));
    }
    bool ApplyEnabled() { return win::IsWindowEnabled(Control(SystemSettingPanel::kApplyId)); }

    // Declared first, so the home exists before the application and the dialog are built and
    // outlives them both.
    tavlin::test::ProgramHome mHome;
    tavlin::test::TestApplication mApp;
    SettingChanges mChanges;
    std::unique_ptr<SystemSettingDlg> mDialog;
};

TEST_F(SystemSettingDlgTest, ShowsTheStoredStateWithApplyDisabled) {
    EXPECT_TRUE(mDialog->IsWindowVisible());
    // The page covers the dialog but for a margin: no empty band under its buttons.
    const win::RECT dialog = mDialog->GetWindowRect();
    const win::RECT page = tavlin::WndMethod::GetWindowRect(Panel().GetSafeHwnd());
    EXPECT_EQ(dialog.Width(), 360);
    EXPECT_LE(dialog.bottom - page.bottom, 8);
    // The home is fresh and holds no stored settings, so these four states are the defaults: both
    // automatic options off, show self and sound on.
    EXPECT_FALSE(Checked(SystemSettingPanel::kAutoStartId));
    EXPECT_FALSE(Checked(SystemSettingPanel::kAutoLoginId));
    EXPECT_TRUE(Checked(SystemSettingPanel::kShowSelfId));
    EXPECT_TRUE(Checked(SystemSettingPanel::kUseSoundId));
    EXPECT_FALSE(ApplyEnabled());
    const win::RECT ok = tavlin::WndMethod::GetWindowRect(Control(ui::IDOK));
    // Measured from the page's corner, so the check does not depend on where the dialog stands on
    // the screen.
    EXPECT_EQ(ok.left - page.left, 156);
    EXPECT_EQ(ok.top - page.top, 170);
}

TEST_F(SystemSettingDlgTest, ACheckBoxToggledTwiceStillAppliesAndTellsTheClient) {
    Click(SystemSettingPanel::kShowSelfId);
    EXPECT_TRUE(ApplyEnabled());
    // The second click brings the box back to its stored value (on, off, on), yet the panel still
    // counts as changed: Apply works and sends one event, although the setting ends as it began.
    Click(SystemSettingPanel::kShowSelfId);
    Click(SystemSettingPanel::kApplyId);
    EXPECT_EQ(mChanges.count, 1);
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_FALSE(Panel().IsChanged());
    EXPECT_TRUE(UserSetting::GetCurrent()->GetShowSelf());
}

TEST_F(SystemSettingDlgTest, OkWritesTheSettingsAndTheAutostartEntryButNotTheFileKey) {
    Click(SystemSettingPanel::kAutoStartId);
    Click(SystemSettingPanel::kAutoLoginId);
    Click(SystemSettingPanel::kUseSoundId);
    Click(ui::IDOK);
    EXPECT_FALSE(mDialog->IsWindowVisible());
    EXPECT_TRUE(tavlin::AutoStart::IsOn());
    EXPECT_TRUE(UserSetting::GetCurrent()->GetAutoLogin());
    EXPECT_FALSE(UserSetting::GetCurrent()->GetUseSound());
    // The panel keeps the autostart choice in the autostart entry alone; the key of the same name
    // in the settings file stays at its default.
    EXPECT_FALSE(UserSetting::GetCurrent()->GetAutoStart());
    // Three boxes changed but one event was sent: the client is told once per OK, not once per
    // setting.
    EXPECT_EQ(mChanges.count, 1);
}

TEST_F(SystemSettingDlgTest, CancelWritesNothingAndTheNextShowReloads) {
    Click(SystemSettingPanel::kAutoLoginId);
    Click(ui::IDCANCEL);
    EXPECT_FALSE(mDialog->IsWindowVisible());
    // Cancel hides the dialog without destroying it, so the same object can be shown again. Show
    // has to reload the boxes, or the abandoned tick would still be there.
    mDialog->Show();
    EXPECT_FALSE(Checked(SystemSettingPanel::kAutoLoginId));
    EXPECT_FALSE(UserSetting::GetCurrent()->GetAutoLogin());
    EXPECT_EQ(mChanges.count, 0);
}

TEST(SystemSettingDlgFailure, AnUnwritableMemberFolderIsLoggedAndKeepsApplyEnabled) {
    tavlin::test::ProgramHome home;
    // A plain file with the folder's name makes it impossible to create the member folder below
    // it. It has to be there before anything touches the settings.
    std::ofstream(home.Path() + "user_files") << "a file where the folder belongs";
    win::UseDisplayBackend(win::CreateHeadlessBackend(800, 600));
    tavlin::test::TestApplication app;
    tavlin::test::LogCapture log;
    SystemSettingDlg dialog(nullptr);
    ASSERT_TRUE(dialog.Create());
    dialog.Show();
    SystemSettingPanel& panel = *dialog.GetPanel();
    const win::HWND box = panel.GetDlgItem(SystemSettingPanel::kAutoLoginId);
    win::SendMessage(panel.GetSafeHwnd(), win::WM_COMMAND,
                     win::MAKELPARAM(SystemSettingPanel::kAutoLoginId, ui::BN_CLICKED), reinterpret_cast<win::LPARAM>(box));
    // The id alone selects OK here; no control handle is passed in the LPARAM.
    win::SendMessage(panel.GetSafeHwnd(), win::WM_COMMAND, win::MAKELPARAM(ui::IDOK, ui::BN_CLICKED), 0);
    EXPECT_TRUE(log.Has(tavlin::LogLevel::Error, "settings not saved"));
    // After a failed save the panel stays changed, Apply stays enabled and the dialog stays open,
    // so the user keeps the input and can try again. A successful OK hides the dialog.
    EXPECT_TRUE(panel.IsChanged());
    EXPECT_TRUE(win::IsWindowEnabled(panel.GetDlgItem(SystemSettingPanel::kApplyId)));
    EXPECT_TRUE(dialog.IsWindowVisible());
    dialog.DestroyWindow();
}

// The application with the program's skin manager, as the client runs it.
class SkinnedApplication : public tavlin::test::TestApplication {
public:
    // Returns the address of a member, so it is valid as long as the application. The dialog is
    // declared after the application and therefore destroyed before it.
    tavlin::SkinManager* GetSkinManager() override { return &skins; }
    tavlin::SkinManager skins;
};

// In a window's rectangle of the screen: the rows that are near black from edge to edge (the desktop
// through a part left unpainted) and the pixels darker than the page's light colours (text and marks).
struct Shades {
    int blackRows = 0;
    int dark = 0;
};
// Right and bottom edges are exclusive. The rectangle must lie inside the screen, as nothing is
// clipped, and must not have zero width, as a row without pixels would count as black.
Shades CountShades(const std::vector<uint32_t>& screen, int32_t width, const win::RECT& rect) {
    Shades shades;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        bool black = true;
        for (int32_t x = rect.left; x < rect.right; ++x) {
            // The screen is stored row by row: with a width of 800, the point (10, 2) is at index
            // 1610.
            const uint32_t pixel = screen[static_cast<size_t>(y * width + x)];
            const int red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
            black = black && red < 16 && green < 16 && blue < 16;
            // Dark means an average channel below 160, a sum under 480. The pixel 0x101010 sums to
            // 48 and is dark, but does not count as near black because its channels are not below
            // 16.
            if (red + green + blue < 3 * 160) ++shades.dark;
        }
        if (black) ++shades.blackRows;
    }
    return shades;
}

TEST(SystemSettingDlgPicture, TheSampleSkinShowsEveryControlOnAWholeCard) {
    tavlin::test::ProgramHome home;
    const std::string skin = "res/skin/domains/1/tavlin.urf";
    // copy_file does not create folders, so the target folder has to exist first.
    // TAVLIN_SOURCE_DIR must name the source tree; the skin has the same relative path under its
    // assets folder as under the home.
    std::filesystem::create_directories(home.Path() + "res/skin/domains/1");
    std::filesystem::copy_file(std::string(std::getenv("TAVLIN_SOURCE_DIR")) + "/assets/" + skin, home.Path() + skin);
    constexpr int32_t kWidth = 800, kHeight = 600;
    win::UseDisplayBackend(win::CreateHeadlessBackend(kWidth, kHeight));
    gdi::InstallWindowDcHooks();
    SkinnedApplication app;
    // Loaded before the dialog is created, so the controls find the skin when they are built.
    ASSERT_TRUE(app.skins.LoadLocalSkinFile(skin));
    SystemSettingDlg dialog(nullptr);
    ASSERT_TRUE(dialog.Create());
    dialog.Show();
    // Handles the waiting messages, painting among them, before the screen is read.
    tavlin::test::PumpMessages();
    const std::string png = tavlin::test::PicturePath("system_setting.png");
    // The picture is written before the checks, so a failed check can name a file to look at.
    EXPECT_TRUE(gdi::WriteScreenPng(png)) << png;

    const std::vector<uint32_t> screen = win::ComposeScreen({kWidth, kHeight});
    EXPECT_EQ(CountShades(screen, kWidth, dialog.GetWindowRect()).blackRows, 0) << png;
    SystemSettingPanel& panel = *dialog.GetPanel();
    for (int id : {SystemSettingPanel::kAutoStartId, SystemSettingPanel::kAutoLoginId, SystemSettingPanel::kUseSoundId,
                   SystemSettingPanel::kShowSelfId, ui::IDOK, ui::IDCANCEL, SystemSettingPanel::kApplyId}) {
        const win::HWND control = panel.GetDlgItem(id);
        EXPECT_TRUE(win::IsWindowVisible(control)) << id;
        // A control that is visible but drawn blank fails here: its text or mark must give more
        // than 20 dark pixels.
        EXPECT_GT(CountShades(screen, kWidth, tavlin::WndMethod::GetWindowRect(control)).dark, 20) << id << " " << png;
    }
    dialog.DestroyWindow();
    app.skins.Release();
    // Clears the drawing hooks set at the start, so tests that run later in this process do not
    // draw through them.
    win::SetDcHooks({});
}
}  // namespace
