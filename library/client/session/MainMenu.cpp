/*
 * Fits the popup to the client's state by deleting one show or hide item and graying the commands
 * that do not apply.
 */
#include "library/client/session/MainMenu.h"

#include "platform/ui/Menu.h"

namespace tavlin {

void PrepareMainMenu(ui::Menu& popup, const MainMenuState& state) {
    // The item left after the delete: with selfShown true ShowSelf goes, and HideSelf is the one
    // that can be grayed.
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
