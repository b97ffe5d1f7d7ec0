#pragma once

namespace tavlin {

// What the chat library gives the libraries below it at start: name tags over the figures and the
// chat-target button of the sprite menu shower. RemoveChatHooks takes both away.
void InstallChatHooks();
void RemoveChatHooks();

}  // namespace tavlin
