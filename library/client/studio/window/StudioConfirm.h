#pragma once

#include <string>

namespace tavlin {

class Event;

// The confirmations the studio window and its tab panel ask: each shows the question in the confirm
// box, which dispatches the held event on OK and hands it back with UEC::CancelConfirmBox on Cancel.
namespace StudioConfirm {
// The tab being left (its caption) holds unsaved work.
void AskSwitchTab(const std::string& caption, Event* held);
// A question of the studio's own.
void AskMessage(Event* held, const std::string& caption, const std::string& text);
}  // namespace StudioConfirm

}  // namespace tavlin
