#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Controls.h"

namespace tavlin {

// What a link does when it is pressed.
class HyperStaticCommand {
public:
    virtual ~HyperStaticCommand() = default;
    virtual void Execute() = 0;
};

// Opens an http or https address in the desktop's browser; anything else is logged and refused.
class HyperStaticUrlCmd : public HyperStaticCommand {
public:
    using Opener = std::function<bool(const std::string& address)>;

    explicit HyperStaticUrlCmd(std::string address, Opener opener = {});
    void Execute() override;

private:
    std::string mAddress;
    Opener mOpener;
};

// Opens a page of the site through the member's signed-in redirect, made at the click.
class HyperStaticRedirectCmd : public HyperStaticCommand {
public:
    explicit HyperStaticRedirectCmd(std::string page, HyperStaticUrlCmd::Opener opener = {})
        : mPage(std::move(page)), mOpener(std::move(opener)) {}
    void Execute() override;
    std::string Address() const;
    const std::string& GetPage() const { return mPage; }

private:
    std::string mPage;
    HyperStaticUrlCmd::Opener mOpener;
};

// The owner of chat-invitation links (the box of missed invitations).
class QueryChatLinkOwner {
public:
    virtual ~QueryChatLinkOwner() = default;
    virtual void OnLinkUsed() = 0;
    // The member chats with them already: true when the owner showed them (their card) instead of
    // the prompt that says so.
    virtual bool OnChatOpen(int32_t) { return false; }
};

// Invites a member to chat, or says that a chat with them is open already (unless the owner shows them).
class HyperStaticQueryChatCmd : public HyperStaticCommand {
public:
    static constexpr int32_t kChatOpenStringId = 342;
    static constexpr uint32_t kPromptMilliseconds = 1000;

    HyperStaticQueryChatCmd(int32_t memberId, std::string memberName, QueryChatLinkOwner* owner);
    void Execute() override;

private:
    int32_t mMemberId;
    std::string mMemberName;
    QueryChatLinkOwner* mOwner;
};

// A link-style static (SS_NOTIFY) with the hand cursor that runs its command on every press, its
// text underlined in the skin's link colour.
class HyperStatic : public ui::Static {
public:
    static constexpr uint32_t kHandCursor = 32649;
    static constexpr uint32_t kFallbackCursor = 198;
    static constexpr int32_t kLinkColorSkinId = 119;
    static constexpr uint32_t kFallbackLinkColor = 0x00C7631Fu;  // COLORREF of #1F63C7

    HyperStatic();
    std::string_view GetRuntimeClassName() const override { return "HyperStatic"; }
    // Takes the command (null allowed); the old one is freed.
    void SetCommand(std::unique_ptr<HyperStaticCommand> command);

protected:
    void OnLButtonDown(win::UINT flags, win::POINT point) override;
    bool OnSetCursor(win::HWND hwnd, win::UINT hitTest, win::UINT message) override;
    void OnDestroy() override;
    void OnPaint() override;

private:
    std::unique_ptr<HyperStaticCommand> mCommand;
    win::HCURSOR mCursor = 0;
};

// A link that ignores presses.
class IntroStatic : public HyperStatic {
public:
    std::string_view GetRuntimeClassName() const override { return "IntroStatic"; }

protected:
    void OnLButtonDown(win::UINT, win::POINT) override {}
};

}  // namespace tavlin
