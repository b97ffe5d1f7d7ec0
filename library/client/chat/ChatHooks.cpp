/*
 * Plugs the chat objects into global hooks, so that lower layers can create them without depending
 * on the chat code.
 */
#include "library/client/chat/ChatHooks.h"

#include <memory>

#include "library/client/chat/ChatSceneOverlays.h"
#include "library/client/chat/ChatTargetFrameButton.h"
#include "library/client/chat/FriendHtml.h"
#include "library/client/session/SessionHooks.h"

namespace tavlin {

namespace {

ChatSceneOverlayFactory gOverlays;

}  // namespace

void InstallChatHooks() {
    SetSceneOverlayFactory(&gOverlays);
    GetSessionHooks().createChatTargetButton = []() -> std::unique_ptr<ChatTargetButtonView> {
        return std::make_unique<ChatTargetFrameButton>();
    };
    FriendHtml::RegisterRuntimeClass();
}

void RemoveChatHooks() {
    // Cleared only while it is still this one, so a factory set by someone else stays.
    if (GetSceneOverlayFactory() == &gOverlays) SetSceneOverlayFactory(nullptr);
    GetSessionHooks().createChatTargetButton = nullptr;
}

}  // namespace tavlin
