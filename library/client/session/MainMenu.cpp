#include "library/client/session/MainMenu.h"

#include "platform/ui/Menu.h"

namespace tavlin {

const MenuPicture kMainMenuPictures[11] = {
    {MenuCommand::ShopDressUp, 187}, {MenuCommand::Backpack, 188},     {MenuCommand::Expression, 186},
    {MenuCommand::Friends, 185},     {MenuCommand::WebPage, 189},      {MenuCommand::LeaveChat, 178},
    {MenuCommand::Pets, 184},        {MenuCommand::Exit, 190},         {MenuCommand::MasterWindow, 183},
    {MenuCommand::ShowSelf, 248},    {MenuCommand::HideSelf, 249},
};

void PrepareMainMenu(ui::Menu& popup, const MainMenuState& state) {
    const uint32_t remaining = state.selfShown ? MenuCommand::HideSelf : MenuCommand::ShowSelf;
    popup.DeleteMenu(state.selfShown ? MenuCommand::ShowSelf : MenuCommand::HideSelf, ui::MF_BYCOMMAND);
    const auto gray = [&popup](uint32_t command) { popup.EnableMenuItem(command, ui::MF_BYCOMMAND | ui::MF_GRAYED); };
    if (state.inChatRoom) {
        gray(remaining);
    } else if (state.signedIn && state.figureLoaded) {
        gray(MenuCommand::LeaveChat);
    } else {
        for (const uint32_t command :
             {uint32_t{MenuCommand::Friends}, uint32_t{MenuCommand::Pets}, uint32_t{MenuCommand::MasterWindow},
              uint32_t{MenuCommand::LeaveChat}, remaining}) {
            gray(command);
        }
    }
}

}  // namespace tavlin
