#pragma once

namespace tavlin {

// What the chat library gives the libraries below it at start: name tags over the figures, the
// chat-target button of the sprite menu shower and the studio's friends page (made by its class
// name, registered once per process). RemoveChatHooks takes the first two away.
void InstallChatHooks();
void RemoveChatHooks();

}  // namespace tavlin
