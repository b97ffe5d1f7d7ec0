#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/sys/Process.h"
#include "platform/win/Types.h"


namespace tavlin {

class ChatTargetButtonView;
class Event;
class ItemInfo;
class PlayerInfoView;
class ReLoginPasswordBox;
struct ServerQueryChatReq;
struct ServerQueryChatRsp;

// What the session windows and the presence logic call in libraries built above them. Each later
// library fills its entries once at start; an empty entry means the thing is absent (no figure
// loaded, no studio, no box) and is reported once at level 2. Main thread only.
struct SessionHooks {
    // Desktop figures: whether the member's own figure is loaded.
    std::function<bool()> isDefaultLoaded;
    // Desktop figures: the body card that the member's own figure wears; null without a figure.
    std::function<const ItemInfo*()> defaultBodyCard;
    // Desktop figures: a window of ours was shown; other members' figures move off it.
    std::function<void(win::HWND window)> windowShown;
    // Studio window: the existing one or a new one under the desktop (null when none can be made),
    // and the text argument of the tab it opens next.
    std::function<win::HWND()> createStudio;
    std::function<void(const std::string& argument)> setStudioTabParam;
    // The quit confirmation box: shows the question and dispatches the held event on OK.
    std::function<void(Event* held)> showQuit;
    // The same box with a page's caption and text (the desktop's pet pages ask through it).
    std::function<void(Event* held, const std::string& caption, const std::string& text)> showConfirmMessage;
    // The keeper of the movie being edited.
    std::function<void()> keepUnsavedMovie;
    std::function<bool()> hasUnsavedMovie;
    std::function<void()> removeUnsavedMovie;
    // Chat invitations: another member's invitation, its withdrawal, the waiting box of an own
    // invitation and the answer to it.
    std::function<void(const ServerQueryChatReq& request, win::HWND parent)> showInvitation;
    std::function<void(int32_t inviterId)> inviterCancelled;
    std::function<void(int32_t inviteeId, int32_t seqId, const std::string& name)> showWaiting;
    std::function<void(const ServerQueryChatRsp& reply)> showInvitationResult;
    // The message of pets that were not played with.
    std::function<void(int32_t petMessageId, win::HWND parent)> showNotPlayedPetMessage;
    // The player information window.
    std::function<void()> destroyPlayerInfo;
    std::function<PlayerInfoView*()> playerInfo;
    // A new chat-target button (its window not made yet).
    std::function<std::unique_ptr<ChatTargetButtonView>()> createChatTargetButton;
    // The login window.
    std::function<void()> showLogin;
    // The password box of the web re-login, under the studio window when there is one; null when
    // it cannot be made.
    std::function<std::unique_ptr<ReLoginPasswordBox>()> openPasswordBox;
    // Opens an address in the member's browser.
    std::function<bool(const std::string& address)> openUrl = &sys::ShellOpen;
};

SessionHooks& GetSessionHooks();

// Opens the address in the member's browser (through openUrl); an empty address does nothing.
void OpenWebAddress(const std::string& address);
// Opens the redirect address of the site path in a string resource, made now.
void OpenRedirectPage(int32_t stringId);

// Logs at level 2, once per name for the process, that the hook is empty.
void ReportMissingHook(const char* name);

// Calls the hook when it is set; otherwise reports it missing and returns the result's default.
template <class R, class... Params, class... Args>
R CallSessionHook(const std::function<R(Params...)>& hook, const char* name, Args&&... args) {
    if (hook) return hook(std::forward<Args>(args)...);
    ReportMissingHook(name);
    return R();
}

}  // namespace tavlin
