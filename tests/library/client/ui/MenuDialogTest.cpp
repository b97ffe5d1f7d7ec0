/*
 * Checks a popup menu dialog that makes controls from the rows of a menu template, on a headless
 * display. Show passes rows to the shared MenuDialog instance and returns that instance; the tests
 * then read its controls, inject mouse and key input, or move the focus. Input is carried out
 * while messages are pumped, and the focus watch acts when the application ticks. Commands reach a
 * recording handler through the application's dispatcher, so a test can compare what was sent with
 * what was shown.
 */
#include "library/client/ui/MenuDialog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "library/client/ui/CursorButton.h"
#include "library/client/ui/PanelWnd.h"
#include "library/client/ui/SkinManager.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/EventType.h"
#include "library/common/IEventHandler.h"
#include "library/common/UEC.h"
#include "platform/gdi/Image.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/ui/Wnd.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/client/ui/PageTestSupport.h"
#include "tests/library/common/TestApplication.h"
#include "tests/support/TempFolder.h"

namespace {

using tavlin::MenuDialog;

// The main window the menu belongs to.
class App : public tavlin::test::TestApplication {
public:
    win::HWND GetMainWindowHandle() override { return mainWindow; }
    tavlin::SkinManager* GetSkinManager() override { return skins.get(); }
    win::HWND mainWindow = nullptr;
    std::unique_ptr<tavlin::SkinManager> skins;
};

// Records menu commands and whether the menu was still shown when they came.
class Commands : public tavlin::IEventHandler {
public:
    void Handle(tavlin::Event* event) override {
        if (event->GetCode() != tavlin::UEC::MenuItemCommand) return;
        // The user data holds a pointer to the id, and Get returns the address of that pointer. A
        // null at either level is recorded as 0, an id that no test expects.
        uint32_t* const* command = event->GetUserData().Get<uint32_t*>();
        ids.push_back(command && *command ? **command : 0);
        // Read before any release, since GetInstance returns null once the menu is gone.
        shownWhenSent = MenuDialog::GetInstance()->IsWindowVisible();
        if (releaseMenu) MenuDialog::ReleaseMenu();
    }
    std::vector<uint32_t> ids;
    bool shownWhenSent = false;
    bool releaseMenu = false;
};

class MenuDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
        ASSERT_TRUE(mMain.CreateEx(0, "", "", win::WS_POPUP, {0, 0, 10, 10}, nullptr, 0));
        ASSERT_TRUE(mOther.CreateEx(0, "", "", win::WS_POPUP | win::WS_VISIBLE, {900, 600, 1000, 700}, nullptr, 0));
        mApp.mainWindow = mMain.GetSafeHwnd();
        mApp.clock.Start();
        mApp.dispatcher.Register(tavlin::EventType::UserInterface, &mCommands);
        MenuDialog::InitCommandSkins();
    }
    void TearDown() override {
        // Goes first, while the main window and the dispatcher still exist. After
        // ACommandMayReleaseTheMenu there is no instance left, so the call has to accept that too.
        MenuDialog::ReleaseMenu();
        mApp.dispatcher.UnregisterAll(&mCommands);
        mOther.DestroyWindow();
        mMain.DestroyWindow();
        win::InjectMouseButton(win::MouseButton::Left, false);
        tavlin::test::PumpMessages();
    }
    // The ui::Menu lasts only for this call, while the returned dialog stays in use until
    // ReleaseMenu. A second call uses the same instance, so a reference from the first one remains
    // good.
    static MenuDialog& Show(std::span<const ui::MenuItemTemplate> rows, win::POINT at = {500, 400}) {
        ui::Menu menu(rows);
        MenuDialog::ShowMenu(&menu, at);
        return *MenuDialog::GetInstance();
    }
    // The cast to a reference throws std::bad_cast for a separator panel, so a wrong index fails
    // the test.
    static int32_t SkinOf(ui::Wnd* item) { return dynamic_cast<tavlin::CursorButton&>(*item).mSkinId; }

    App mApp;
    ui::Wnd mMain;
    ui::Wnd mOther;
    Commands mCommands;
};

// Command 32848 has a skin of its own, 187; 32999 has none and falls back to 96.
const ui::MenuItemTemplate kItemSeparatorItem[] = {
    {32848, "Show", 0, 0, {}},
    {0, "", ui::MF_SEPARATOR, 0, {}},
    {32999, "Other", 0, 0, {}},
};

// Ids run from 100 by row, and the separator uses up 101, so the third row gets 102.
TEST_F(MenuDialogTest, ControlIdsCountSeparatorsAndUnknownCommandsGetTheDefaultSkin) {
    MenuDialog& menu = Show(kItemSeparatorItem);
    ASSERT_EQ(menu.GetItems().size(), 3u);
    EXPECT_EQ(menu.GetItems()[0]->GetDlgCtrlID(), 100);
    EXPECT_EQ(menu.GetItems()[2]->GetDlgCtrlID(), 102);
    EXPECT_EQ(SkinOf(menu.GetItems()[0]), 187);
    EXPECT_EQ(SkinOf(menu.GetItems()[2]), 96);
    EXPECT_EQ(win::GetParent(menu.GetSafeHwnd()), mMain.GetSafeHwnd());

    const auto top = [&](size_t i) { return menu.GetItems()[i]->GetWindowRect().top - menu.GetWindowRect().top; };
    EXPECT_EQ(top(0), 3);
    // Rows start 3 pixels down with 1 pixel between them: a 22 pixel button puts the separator at
    // 26, and its own 3 pixels put the next button at 30.
    EXPECT_EQ(top(1), 3 + 22 + 1);
    EXPECT_EQ(top(2), 3 + 22 + 1 + 3 + 1);
    EXPECT_EQ(menu.GetItems()[0]->GetWindowRect().Width(), 115);
    EXPECT_EQ(menu.GetItems()[1]->GetWindowRect().Height(), 3);
    EXPECT_TRUE(menu.GetItems()[1]->IsWindowVisible());
}

// The bitmap row gets no control at all, so three rows leave two items, and an index into GetItems
// no longer matches the template row.
TEST_F(MenuDialogTest, SeparatorsOnlyGiveThinPanelsAndBitmapItemsAreLeftOut) {
    const ui::MenuItemTemplate rows[] = {
        {0, "", ui::MF_SEPARATOR, 0, {}},
        {32851, "", ui::MF_BITMAP, 5, {}},
        {0, "", ui::MF_SEPARATOR, 0, {}},
    };
    MenuDialog& menu = Show(rows);
    ASSERT_EQ(menu.GetItems().size(), 2u);
    for (ui::Wnd* item : menu.GetItems()) {
        EXPECT_NE(dynamic_cast<tavlin::PanelWnd*>(item), nullptr);
        EXPECT_EQ(item->GetWindowRect().Height(), 3);
    }
}

TEST_F(MenuDialogTest, GrayedItemsAreDisabledButDisabledAloneStaysEnabled) {
    const ui::MenuItemTemplate rows[] = {
        {32816, "Grayed", ui::MF_GRAYED, 0, {}},
        {32856, "Disabled", ui::MF_DISABLED, 0, {}},
    };
    MenuDialog& menu = Show(rows);
    EXPECT_FALSE(win::IsWindowEnabled(menu.GetItems()[0]->GetSafeHwnd()));
    EXPECT_TRUE(win::IsWindowEnabled(menu.GetItems()[1]->GetSafeHwnd()));
}

TEST_F(MenuDialogTest, ControlsAreReusedByTheirSkin) {
    MenuDialog& menu = Show(kItemSeparatorItem);
    const std::vector<ui::Wnd*> first = menu.GetItems();
    Show(kItemSeparatorItem);
    EXPECT_EQ(menu.GetItems(), first);
}

TEST_F(MenuDialogTest, OpensAboveAndLeftOfThePointOrAtItNearTheTopLeftCorner) {
    struct Case {
        win::POINT at;
        win::POINT topLeft;
    };
    // The window is 119 x 147 and its lower right corner goes to the point: 500 - 119 = 381 and
    // 400 - 147 = 253. Each axis is decided alone: 50 is less than 119, so the left edge stays at
    // 50, and 60 is less than 147, so the top stays at 60.
    for (const Case& c : {Case{{500, 400}, {381, 253}}, Case{{50, 60}, {50, 60}}, Case{{50, 400}, {50, 253}},
                          Case{{500, 60}, {381, 60}}}) {
        MenuDialog& menu = Show(kItemSeparatorItem, c.at);
        const win::RECT rect = menu.GetWindowRect();
        EXPECT_EQ(rect.left, c.topLeft.x) << c.at.x << "," << c.at.y;
        EXPECT_EQ(rect.top, c.topLeft.y) << c.at.x << "," << c.at.y;
        EXPECT_EQ(rect.Width(), 119);
        EXPECT_EQ(rect.Height(), 147);
    }
}

TEST_F(MenuDialogTest, TwoShowsScheduleOneFocusWatch) {
    MenuDialog& menu = Show(kItemSeparatorItem);
    const int32_t watch = menu.GetWatchTaskId();
    ASSERT_NE(watch, 0);
    // Showing an open menu again keeps the task it has, seen by the unchanged id. An id of 0
    // stands for no watch.
    menu.Show({500, 400});
    EXPECT_EQ(menu.GetWatchTaskId(), watch);
    mApp.Tick(33);
    EXPECT_TRUE(menu.IsWindowVisible());
}

TEST_F(MenuDialogTest, ClickingAnItemSendsItsCommandThenHidesTheMenu) {
    MenuDialog& menu = Show(kItemSeparatorItem);
    tavlin::test::PumpMessages();
    const win::RECT button = menu.GetItems()[2]->GetWindowRect();
    win::InjectMouseMove({button.left + 5, button.top + 5});
    win::InjectMouseButton(win::MouseButton::Left, true);
    win::InjectMouseButton(win::MouseButton::Left, false);
    tavlin::test::PumpMessages();
    EXPECT_EQ(mCommands.ids, std::vector<uint32_t>{32999});
    // The handler saw the menu still open, which fixes the order: command first, hide second.
    EXPECT_TRUE(mCommands.shownWhenSent);
    EXPECT_FALSE(menu.IsWindowVisible());
}

TEST_F(MenuDialogTest, ACommandMayReleaseTheMenu) {
    MenuDialog& menu = Show(kItemSeparatorItem);
    tavlin::test::PumpMessages();
    // Saved now, since the menu reference must not be used after the handler releases it.
    const win::HWND hwnd = menu.GetSafeHwnd();
    const win::RECT button = menu.GetItems()[0]->GetWindowRect();
    mCommands.releaseMenu = true;
    win::InjectMouseMove({button.left + 5, button.top + 5});
    win::InjectMouseButton(win::MouseButton::Left, true);
    win::InjectMouseButton(win::MouseButton::Left, false);
    tavlin::test::PumpMessages();
    EXPECT_EQ(mCommands.ids, std::vector<uint32_t>{32848});
    EXPECT_EQ(MenuDialog::GetInstance(), nullptr);
    // Hidden at once, although the window itself may live on until the handlers have returned.
    EXPECT_FALSE(win::IsWindowVisible(hwnd));
    // Freed with its window once the handlers have returned.
    for (int i = 0; i < 500 && win::IsWindow(hwnd); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        tavlin::test::PumpMessages();
    }
    EXPECT_FALSE(win::IsWindow(hwnd));
}

TEST_F(MenuDialogTest, FocusElsewhereHidesTheMenuInTheNextFrame) {
    MenuDialog& menu = Show(kItemSeparatorItem);
    win::SetFocus(menu.GetItems()[0]->GetSafeHwnd());
    mApp.Tick(33);
    EXPECT_TRUE(menu.IsWindowVisible());
    win::SetFocus(mOther.GetSafeHwnd());
    // Losing the focus hides nothing by itself; the watch task notices it at the next tick.
    EXPECT_TRUE(menu.IsWindowVisible());
    mApp.Tick(33);
    EXPECT_FALSE(menu.IsWindowVisible());
    EXPECT_EQ(menu.GetWatchTaskId(), 0);
}

TEST_F(MenuDialogTest, EscapeHidesTheMenuWhereverItsFocusIs) {
    // Keys as the client's loop takes them: through the windows' own key handling first.
    const auto pressEscape = [] {
        win::InjectKey(win::VK_ESCAPE, true, 0x1B);
        win::InjectKey(win::VK_ESCAPE, false);
        tavlin::test::PumpLikeTheLoop();
    };
    MenuDialog& menu = Show(kItemSeparatorItem);
    tavlin::test::PumpMessages();
    ASSERT_TRUE(menu.IsWindowVisible());
    // The first round leaves the focus where Show put it, the second sets it on a button. Neither
    // may send a command.
    pressEscape();
    EXPECT_FALSE(menu.IsWindowVisible());
    EXPECT_TRUE(win::IsWindow(menu.GetSafeHwnd()));
    EXPECT_EQ(menu.GetWatchTaskId(), 0);
    EXPECT_TRUE(mCommands.ids.empty());

    Show(kItemSeparatorItem);
    win::SetFocus(menu.GetItems()[2]->GetSafeHwnd());
    pressEscape();
    EXPECT_FALSE(menu.IsWindowVisible());
    EXPECT_TRUE(mCommands.ids.empty());
}

TEST_F(MenuDialogTest, TheCloseBoxOnlyHides) {
    MenuDialog& menu = Show(kItemSeparatorItem);
    // By default SC_CLOSE leads to WM_CLOSE and the end of the window; here the window has to
    // survive.
    menu.SendMessage(win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    EXPECT_FALSE(menu.IsWindowVisible());
    EXPECT_TRUE(win::IsWindow(menu.GetSafeHwnd()));
    EXPECT_EQ(menu.GetWatchTaskId(), 0);
}

TEST_F(MenuDialogTest, AnItemShowsTheMenuTextWhereItsPictureCarriesNone) {
    const tavlin::test::TempFolder temp("tavlin-menu-skin");
    const std::filesystem::path folder = temp.Dir();
    gdi::Image strip;
    ASSERT_TRUE(strip.Create(4 * 115, -22, 32));
    // Only skin 187 gets a file, so the skins of the other two rows have no picture in this
    // folder.
    ASSERT_TRUE(strip.Save((folder / "187.png").string()));
    ASSERT_TRUE(skin::SkinLibrary::Instance().LoadSkin(folder.string()));
    mApp.skins = std::make_unique<tavlin::SkinManager>();
    const ui::MenuItemTemplate rows[] = {
        {32848, "Show", 0, 0, {}},        // its own picture, words included
        {32776, "退出[&E]", 0, 0, {}},    // its own picture is missing
        {32999, "&Other && more", 0, 0, {}},  // the shared default picture
    };
    MenuDialog& menu = Show(rows);
    const auto text = [&](size_t i) { return win::GetWindowText(menu.GetItems()[i]->GetSafeHwnd()); };
    EXPECT_EQ(text(0), "");
    // The bracketed mnemonic goes as a whole; in the next text a single ampersand is dropped and a
    // double one becomes one.
    EXPECT_EQ(text(1), "退出");
    EXPECT_EQ(text(2), "Other & more");
    // Undone in the reverse order of the setup: the menu's controls go first, then the manager,
    // then the loaded skin.
    MenuDialog::ReleaseMenu();
    mApp.skins.reset();
    skin::SkinLibrary::Instance().ExitSkin();
}

}  // namespace
