#pragma once

#include <cstdint>

namespace ui {
class Menu;
}

namespace tavlin {

// Command ids of the main menu (menu 310) and of the commands the main window serves besides.
struct MenuCommand {
    enum Enum : uint32_t {
        Exit = 32776,
        Backpack = 32816,
        Login = 32826,
        Movie = 32847,
        ShopDressUp = 32848,
        WebPage = 32851,
        Information = 32854,
        Expression = 32856,
        LeaveChat = 32860,
        Friends = 32862,
        Pets = 32872,
        MasterWindow = 32878,
        ShowSelf = 32881,
        HideSelf = 32882,
    };
};

inline constexpr uint32_t kMainMenuId = 310;

// What the main menu offers in a state: the show or hide item goes (the one that does not apply),
// then items are grayed by the first state that matches: in a chat room only the remaining
// show/hide item; signed in with the figure loaded only "leave chat"; otherwise every item but the
// exit.
struct MainMenuState {
    bool inChatRoom = false;
    bool signedIn = false;
    bool figureLoaded = false;
    bool selfShown = false;
};
void PrepareMainMenu(ui::Menu& popup, const MainMenuState& state);

}  // namespace tavlin
