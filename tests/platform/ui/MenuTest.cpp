/*
 * Tests menus, accelerator tables and the system menu against the conventions of the Win32 calls
 * they mirror. Menus come from static item tables, either registered and loaded by id or handed
 * straight to the constructor, and are then queried and edited by command or by position. For
 * accelerators, keys are injected, each pumped message is offered to TranslateAccelerator, and the
 * WM_COMMAND that results is read back from gCommands, where CommandProc puts it. The last test
 * edits a window's system menu and then resets it.
 */
#include <cstring>

#include "platform/ui/Accelerator.h"
#include "platform/ui/Menu.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

const ui::MenuItemTemplate kPopupItems[] = {{301, "inner", 0, 0, {}}, {302, "checked", ui::MF_CHECKED, 0, {}}};
// Positions count separators and popups too, so "more" sits at 4 and the bitmap item at 5. The
// popup entry has no command id of its own.
const ui::MenuItemTemplate kTestMenuItems[] = {
    {201, "塔维林", 0, 0, {}},
    {0, "", ui::MF_SEPARATOR, 0, {}},
    {202, "grayed", ui::MF_GRAYED, 0, {}},
    {203, "disabled", ui::MF_DISABLED, 0, {}},
    {0, "more", ui::MF_POPUP, 0, kPopupItems},
    {204, "", ui::MF_BITMAP, 77, {}},
};
const ui::MenuTemplate kTestMenu{310, kTestMenuItems};

TEST(Menu, AnswersTheQueriesOfItsTable) {
    ui::AddMenuTemplates(std::span(&kTestMenu, 1));
    ui::Menu menu;
    ASSERT_TRUE(menu.LoadMenu(310));
    EXPECT_FALSE(ui::Menu().LoadMenu(311));
    EXPECT_EQ(menu.GetMenuItemCount(), 6);

    ui::MENUITEMINFO info;
    info.fMask = ui::MIIM_FTYPE | ui::MIIM_STRING | ui::MIIM_ID;
    // The three mask bits are 0x100 for the type, 0x40 for the string and 0x2 for the id.
    EXPECT_EQ(info.fMask, 0x142U);
    char text[32];
    info.dwTypeData = text;
    info.cch = sizeof(text);
    ASSERT_TRUE(menu.GetMenuItemInfo(1, true, &info));
    EXPECT_EQ(info.fType, 0x800U);
    // cch goes both ways: it takes the buffer size in and brings the text length out. It therefore
    // has to be set again before each query.
    info.cch = sizeof(text);
    ASSERT_TRUE(menu.GetMenuItemInfo(0, true, &info));
    EXPECT_EQ(info.fType, ui::MFT_STRING);
    EXPECT_EQ(info.wID, 201U);
    EXPECT_STREQ(text, "塔维林");
    info.cch = sizeof(text);
    ASSERT_TRUE(menu.GetMenuItemInfo(5, true, &info));
    EXPECT_EQ(info.fType, ui::MFT_BITMAP);
    EXPECT_EQ(menu.GetMenuState(204, ui::MF_BYCOMMAND) & ui::MF_BITMAP, ui::MF_BITMAP);

    // Grayed (1) and disabled (2) are separate bits, and each item reports only the one from its
    // table.
    EXPECT_EQ(menu.GetMenuState(202, ui::MF_BYCOMMAND), 1U);
    EXPECT_EQ(menu.GetMenuState(203, ui::MF_BYCOMMAND), 2U);
    EXPECT_EQ(menu.GetMenuState(999, ui::MF_BYCOMMAND), ui::kMenuItemMissing);
    // For a popup the high byte of the state holds its number of items: two items give 0x200, plus
    // MF_POPUP.
    EXPECT_EQ(menu.GetMenuState(4, ui::MF_BYPOSITION), (2U << 8) | ui::MF_POPUP);

    ui::Menu* popup = menu.GetSubMenu(4);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(menu.GetSubMenu(0), nullptr);
    EXPECT_EQ(popup->GetMenuItemID(0), 301U);
    EXPECT_EQ(menu.GetMenuItemID(4), ui::kMenuItemMissing);
    EXPECT_EQ(menu.GetMenuState(302, ui::MF_BYCOMMAND), ui::MF_CHECKED);  // found inside the popup

    // Both calls return the state from before the change: 1 because the item was grayed, then 0
    // because the first item was unchecked.
    EXPECT_EQ(menu.EnableMenuItem(202, ui::MF_ENABLED), 1U);
    EXPECT_EQ(menu.GetMenuState(202, ui::MF_BYCOMMAND), 0U);
    EXPECT_EQ(menu.CheckMenuItem(0, ui::MF_BYPOSITION | ui::MF_CHECKED), 0U);
    EXPECT_EQ(menu.GetMenuState(201, ui::MF_BYCOMMAND), ui::MF_CHECKED);
}

TEST(Menu, DeletesItemsByCommandAndByPosition) {
    // Deleting works on the menu's own items; the table is const and shared with the other tests.
    ui::Menu menu(kTestMenuItems);
    EXPECT_TRUE(menu.DeleteMenu(302, ui::MF_BYCOMMAND));  // inside the popup
    EXPECT_EQ(menu.GetMenuState(302, ui::MF_BYCOMMAND), ui::kMenuItemMissing);
    // A lookup by command goes down into popups, so the item vanished there and the six outer
    // items stayed.
    EXPECT_EQ(menu.GetSubMenu(4)->GetMenuItemCount(), 1);
    // Position 0 is item 201. Removing it moves the rest up by one.
    EXPECT_TRUE(menu.DeleteMenu(0, ui::MF_BYPOSITION));
    EXPECT_EQ(menu.GetMenuItemCount(), 5);
    EXPECT_EQ(menu.GetMenuState(201, ui::MF_BYCOMMAND), ui::kMenuItemMissing);
    EXPECT_FALSE(menu.DeleteMenu(999, ui::MF_BYCOMMAND));
    EXPECT_FALSE(menu.DeleteMenu(9, ui::MF_BYPOSITION));
}

TEST(Menu, MenuStringsKeepWholeCharacters) {
    ui::Menu menu(kTestMenuItems);
    struct Case {
        int size;
        const char* text;
    };
    // The sizes include the terminator, and each of these characters takes three bytes in UTF-8.
    // Size 10 just holds all nine bytes; size 9 leaves room for eight, which is two whole
    // characters; size 3 leaves two bytes, too few for even one.
    const Case cases[] = {{32, "塔维林"}, {10, "塔维林"}, {9, "塔维"}, {7, "塔维"}, {4, "塔"}, {3, ""}, {1, ""}};
    for (const Case& c : cases) {
        char buffer[32];
        // Filling the buffer with 'x' makes a missing terminator show up in the string comparison.
        std::memset(buffer, 'x', sizeof(buffer));
        const int copied = menu.GetMenuString(201, buffer, c.size, ui::MF_BYCOMMAND);
        EXPECT_STREQ(buffer, c.text) << c.size;
        EXPECT_EQ(copied, static_cast<int>(std::strlen(c.text)));
    }
    // With no buffer the call reports the length needed: nine bytes, terminator not counted.
    EXPECT_EQ(menu.GetMenuString(201, nullptr, 0, ui::MF_BYCOMMAND), 9);
}

// Recorded WM_COMMAND of a plain window.
std::vector<std::pair<ui::WPARAM, ui::LPARAM>> gCommands;
// A window procedure is a plain function without a context argument, so the record has to be a
// global.
ui::LRESULT CommandProc(ui::HWND hwnd, ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
    if (message == win::WM_COMMAND) gCommands.emplace_back(wParam, lParam);
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

// FVIRTKEY matches the entries against virtual key codes, which for letters are the capitals, and
// not against typed characters.
constexpr uint8_t kAlt = ui::FVIRTKEY | ui::FALT, kCtrl = ui::FVIRTKEY | ui::FCONTROL;
const ui::ACCEL kAccelerators[] = {
    {kAlt, 'S', 32863}, {kAlt, 'Q', 32865}, {kCtrl, win::VK_RETURN, 32867}, {kCtrl, 'E', 32869}, {kCtrl, 'R', 32870},
};

TEST_F(UiTest, AcceleratorsTurnTheirKeysIntoCommands) {
    win::WNDCLASS commands;
    commands.lpszClassName = "commands";
    commands.lpfnWndProc = &CommandProc;
    win::RegisterClass(commands);
    win::HWND hwnd = win::CreateWindowEx(0, "commands", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 50, 50, nullptr, 0,
                                         nullptr);
    const ui::AcceleratorTable table{331, kAccelerators};
    ui::AddAcceleratorTables(std::span(&table, 1));
    ASSERT_EQ(ui::LoadAccelerators(331).size(), 5U);
    struct Case {
        win::UINT modifier;
        win::UINT key;
        int command;  // 0: not an accelerator
    };
    // The last four cases pair a listed key with the wrong modifier or with none; the modifiers
    // have to match exactly.
    const Case cases[] = {{win::VK_MENU, 'S', 32863},   {win::VK_MENU, 'Q', 32865},  {win::VK_CONTROL, win::VK_RETURN, 32867},
                          {win::VK_CONTROL, 'E', 32869}, {win::VK_CONTROL, 'R', 32870}, {win::VK_CONTROL, 'S', 0},
                          {win::VK_MENU, 'E', 0},        {0, 'S', 0},                   {win::VK_SHIFT, 'Q', 0}};
    for (const Case& c : cases) {
        gCommands.clear();
        if (c.modifier) win::InjectKey(c.modifier, true);
        win::InjectKey(c.key, true);
        bool consumed = false;
        tavlin::test::PumpMessages([&](win::MSG* msg) {
            // Comparing wParam skips the modifier's own key message. Returning true tells the pump
            // that the message is used up, false lets it carry on as usual.
            if (msg->wParam != c.key || !ui::TranslateAccelerator(hwnd, ui::LoadAccelerators(331), msg))
                return false;
            consumed = true;
            return true;
        });
        // Releasing both keys and draining the queue lets the next case start with no key held.
        win::InjectKey(c.key, false);
        if (c.modifier) win::InjectKey(c.modifier, false);
        Pump();
        EXPECT_EQ(consumed, c.command != 0) << c.key;
        if (c.command) {
            // The high word 1 marks a command that came from an accelerator, and lParam is 0
            // because no control sent it.
            EXPECT_EQ(gCommands, (std::vector<std::pair<ui::WPARAM, ui::LPARAM>>{{ui::MAKEWPARAM(c.command, 1), 0}}));
        } else {
            EXPECT_TRUE(gCommands.empty());
        }
    }
}

}  // namespace

TEST_F(UiTest, TheSystemMenuIsAMenuTableOfItsWindow) {
    ui::Wnd window;
    ASSERT_TRUE(window.CreateEx(0, "", "menu", win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU, {0, 0, 10, 10},
                                nullptr, 0));
    const win::HWND hwnd = window.GetSafeHwnd();
    ui::Menu* menu = ui::GetSystemMenu(hwnd, false);
    ASSERT_NE(menu, nullptr);
    // Repeated calls return the same object, so edits made through the pointer last.
    EXPECT_EQ(ui::GetSystemMenu(hwnd, false), menu);
    EXPECT_EQ(menu->GetMenuItemCount(), 7);
    // The seven entries stand in the usual Windows order, with minimise at 3 and close at 6.
    EXPECT_EQ(menu->GetMenuItemID(3), win::SC_MINIMIZE);
    EXPECT_EQ(menu->GetMenuItemID(6), win::SC_CLOSE);

    while (menu->GetMenuItemCount() > 0) ASSERT_TRUE(menu->RemoveMenu(0, ui::MF_BYPOSITION));
    // An empty menu refuses the removal and reports false.
    EXPECT_FALSE(menu->RemoveMenu(0, ui::MF_BYPOSITION));
    EXPECT_TRUE(menu->AppendMenu(ui::MF_STRING, win::SC_MINIMIZE, "隐藏"));
    EXPECT_TRUE(menu->AppendMenu(ui::MF_SEPARATOR, 5, "ignored"));
    EXPECT_TRUE(menu->AppendMenu(ui::MF_STRING | ui::MF_GRAYED, 18, "退出聊天"));
    // Popups are turned down and add no entry, so the count below is 3 and not 4.
    EXPECT_FALSE(menu->AppendMenu(ui::MF_POPUP, 0, "no popups"));
    char text[32];
    ASSERT_EQ(ui::GetSystemMenu(hwnd, false)->GetMenuItemCount(), 3);
    EXPECT_GT(menu->GetMenuString(0, text, sizeof(text), ui::MF_BYPOSITION), 0);
    EXPECT_STREQ(text, "隐藏");
    EXPECT_EQ(menu->GetMenuState(1, ui::MF_BYPOSITION), ui::MF_SEPARATOR);
    EXPECT_EQ(menu->GetMenuItemID(2), 18U);
    EXPECT_EQ(menu->GetMenuState(18, ui::MF_BYCOMMAND), ui::MF_GRAYED);

    EXPECT_EQ(ui::GetSystemMenu(hwnd, true), nullptr);  // back to the frame's items
    // The reset dropped the edited entries. The menu is fetched anew here, not read through the
    // old pointer.
    EXPECT_EQ(ui::GetSystemMenu(hwnd, false)->GetMenuItemCount(), 7);
    window.DestroyWindow();
    EXPECT_EQ(ui::GetSystemMenu(hwnd, false), nullptr);
}
