/*
 * Paints a static control like a link and runs a command when it is pressed. The press goes to the
 * one command the control owns, which opens a web address, builds a redirect address and opens
 * that, or asks to chat with a member. The redirect command hands its address to the URL command,
 * so both kinds of link pass the same address check. The control frees its command when another is
 * set and when its window is destroyed.
 */
#include "library/client/ui/HyperStatic.h"

#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"
#include "platform/gdi/WindowDc.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/skin/SkinnedControls.h"
#include "platform/sys/Process.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/Pictures.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

// With position 0, rfind can match only at the very start, so this tests the prefix without
// searching the rest. The comparison is case-sensitive.
bool IsWebAddress(const std::string& address) {
    return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
}

}  // namespace

// An empty opener is replaced by the shell's, so Execute can call mOpener without testing it.
HyperStaticUrlCmd::HyperStaticUrlCmd(std::string address, Opener opener)
    : mAddress(std::move(address)), mOpener(opener ? std::move(opener) : Opener(&sys::ShellOpen)) {}

void HyperStaticUrlCmd::Execute() {
    if (!IsWebAddress(mAddress)) {
        TV_LOG_ERROR("refused link " << FormatNameValue("address", mAddress));
        return;
    }
    mOpener(mAddress);
}

std::string HyperStaticRedirectCmd::Address() const { return Helper::MakeRedirectUrl(mPage); }

// The temporary command gets a copy of the opener, so this link can be pressed again. An empty
// opener stays empty here and becomes the shell's in the temporary's constructor.
void HyperStaticRedirectCmd::Execute() { HyperStaticUrlCmd(Address(), mOpener).Execute(); }

HyperStaticQueryChatCmd::HyperStaticQueryChatCmd(int32_t memberId, std::string memberName, QueryChatLinkOwner* owner)
    : mMemberId(memberId), mMemberName(std::move(memberName)), mOwner(owner) {}

void HyperStaticQueryChatCmd::Execute() {
    TV_LOG_FUNC();
    // The owner is told before the chat state is known, so it hears of the press whether a prompt,
    // a card or a request follows.
    if (mOwner) mOwner->OnLinkUsed();
    int32_t memberId = mMemberId;
    bool chatting = false;
    // The answer comes back through the pointer to chatting. It stays false when no listener
    // writes to it, and the request is then sent.
    Helper::SendEvent(EventType::UserInterface, UEC::IsFriendChating, &memberId, &chatting);
    if (chatting && mOwner && mOwner->OnChatOpen(memberId)) return;
    if (chatting) {
        Helper::ShowPromptBoxById(kChatOpenStringId, Helper::GetTavlinWndHandle(), true, kPromptMilliseconds);
        return;
    }
    std::string memberName = mMemberName;
    Helper::SendEvent(EventType::UserInterface, UEC::QueryChatReq, &memberId, &memberName);
}

HyperStatic::HyperStatic() {
    mCursor = ui::LoadSystemCursor(kHandCursor);
    if (!mCursor) mCursor = ui::LoadProgramCursor(kFallbackCursor);
}

void HyperStatic::SetCommand(std::unique_ptr<HyperStaticCommand> command) { mCommand = std::move(command); }

void HyperStatic::OnLButtonDown(win::UINT, win::POINT) {
    if (mCommand) mCommand->Execute();
}

bool HyperStatic::OnSetCursor(win::HWND hwnd, win::UINT hitTest, win::UINT message) {
    // The hand is set only over this window's own client area; other hits keep the base class's
    // cursor.
    if (hwnd == GetSafeHwnd() && hitTest == win::HTCLIENT) {
        win::SetCursor(mCursor);
        return true;
    }
    return ui::Static::OnSetCursor(hwnd, hitTest, message);
}

// The static's look, the text in the link colour and underlined.
void HyperStatic::OnPaint() {
    gdi::PaintDc dc(GetSafeHwnd());
    const gdi::Rect client = GetClientRect();
    if (!skin::DrawControlPart(GetSafeHwnd(), skin::kStaticCut, 0, dc, client)) {
        const win::HWND parent = win::GetParent(GetSafeHwnd());
        // The parent receives the address of the Dc object, not a raw device handle, and its
        // result is read as a pointer to a gdi::Brush. A handler of this message has to keep to
        // both conventions.
        const win::LRESULT brush = parent ? win::SendMessage(parent, ui::WM_CTLCOLORSTATIC, reinterpret_cast<win::WPARAM>(&dc),
                                                             reinterpret_cast<win::LPARAM>(GetSafeHwnd()))
                                          : 0;
        if (brush) dc.FillRect(client, *reinterpret_cast<const gdi::Brush*>(brush));
        else dc.FillSolidRect(client, skin::SkinLibrary::kDefaultPlainColor);
    }
    gdi::LogFont logFont;
    const auto* font = reinterpret_cast<const gdi::Font*>(SendMessage(ui::WM_GETFONT));
    if (!font || !font->GetLogFont(logFont)) gdi::Font::Default().GetLogFont(logFont);
    logFont.lfUnderline = 1;
    gdi::Font underlined;
    // If the underlined font cannot be made, the text is drawn with the font the dc already has.
    if (underlined.CreateFontIndirect(logFont)) dc.SelectFont(underlined);
    const uint32_t color = Helper::GetSkinBackgroundColor(kLinkColorSkinId);
    // Zero counts as no colour from the skin, so pure black in the skin also gives the fallback.
    dc.SetTextColor(color ? color : kFallbackLinkColor);
    dc.SetBkMode(gdi::TRANSPARENT);
    const auto style = static_cast<win::DWORD>(win::GetWindowLongPtr(GetSafeHwnd(), win::GWL_STYLE));
    uint32_t format = (style & ui::SS_NOPREFIX) ? gdi::DT_NOPREFIX : 0;
    // The alignment is a value in the low style bits, not a set of flags. SS_CENTER is 1 and
    // SS_RIGHT is 2, so a plain bit test would also match type 3, an icon.
    if ((style & ui::SS_TYPEMASK) == ui::SS_CENTER) format |= gdi::DT_CENTER;
    if ((style & ui::SS_TYPEMASK) == ui::SS_RIGHT) format |= gdi::DT_RIGHT;
    // DrawText centres vertically only for single-line text, so a static with SS_CENTERIMAGE does
    // not wrap.
    format |= (style & ui::SS_CENTERIMAGE) ? gdi::DT_SINGLELINE | gdi::DT_VCENTER : gdi::DT_WORDBREAK;
    dc.DrawText(GetWindowText(), client, format);
}

void HyperStatic::OnDestroy() {
    mCommand.reset();
    ui::Static::OnDestroy();
}

}  // namespace tavlin
