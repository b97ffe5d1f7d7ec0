#pragma once

#include <cstdint>
#include <string>

#include "library/client/ui/HtmlView.h"
#include "library/common/IEventHandler.h"
#include "library/common/Task.h"

namespace tavlin {

// The studio's friends tab: the site's friends page, whose window.external invites a friend to a
// chat, deletes one after the studio's confirmation, shows prompts and message boxes and reads,
// exports and clears the member's chat history. A confirmed deletion calls the page's "DelFriend"
// with the friend's id. Shown at the latest "DelayShowFriendHtmlTime" (section "DebugOption", ms)
// after its first navigation completed. Made by its class name "FriendHtml"; main thread only.
class FriendHtml : public HtmlView, public IEventHandler, public ITask {
public:
    // Longest time a page may keep a prompt box up, in ms.
    static constexpr int32_t kMaxPromptMilliseconds = 60000;

    FriendHtml();
    ~FriendHtml() override;

    std::string_view GetRuntimeClassName() const override { return "FriendHtml"; }
    // Registers "FriendHtml" for creation by name.
    static void RegisterRuntimeClass();

    // ---- the page's methods ----
    void OnInviteChat(int32_t userId, const std::string& name);
    void DelFriendQuery(int32_t userId, const std::string& name);
    void ShowPromptBox(const std::string& text, int32_t milliseconds);
    // The "recordset" document of history page n (the newest for n < 1 or beyond the last); empty
    // without pages.
    std::string ShowPage(int32_t page);
    void Alert(const std::string& text);
    // Every history page's text lines, in order, into a file the member chooses.
    void Export();
    void Clear();
    int32_t GetPageCount();

    void Handle(Event* event) override;
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

    int32_t GetDelayShowTaskId() const { return mDelayShowTaskId; }

protected:
    void OnNavigateComplete(const std::string& url) override;

private:
    void OnUIDelFriendConfirm(Event* event);
    void OnUIShowWindow(Event* event);

    int32_t mDelayShowTaskId = 0;
};

}  // namespace tavlin
