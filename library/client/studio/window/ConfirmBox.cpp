/*
 * Puts one reusable dialog between a request and its execution. An entry point calls Open, which
 * finds or creates the box and lets it hold the caller's event, then fills in caption and text,
 * checks the price where something is bought, and shows the window. OnOK dispatches the held
 * event, OnCancel reports and releases it, and OnDestroy releases one still held. Since the box
 * owns the event once Open has taken it, an entry point that gives up must release it. The
 * instance pointer and the shown flag are shared by all entry points.
 */
#include "library/client/studio/window/ConfirmBox.h"

#include <limits>
#include <utility>

#include "library/client/net/ItemInfo.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/session/SessionHooks.h"
#include "library/client/studio/logic/CategoryTree.h"
#include "library/client/ui/DialogManager.h"
#include "library/client/ui/ResourceFormat.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/Assert.h"
#include "library/common/Event.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/TextHelpers.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"
#include "platform/ui/Constants.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

// In tenths of a point, so 85 means 8.5 points.
constexpr int32_t kFontPointTenths = 85;
constexpr const char* kFontFace = "宋体";
constexpr int32_t kOkCaptionId = 430;
constexpr int32_t kCancelCaptionId = 431;
constexpr int32_t kHelpAddressId = 231;

// Texts and captions of the entry points.
enum StringId : int32_t {
    kBuyAspectText = 232,
    kCartBuyPiece = 234,
    kCartOwnedPiece = 235,
    kBuyAndSaveText = 236,
    kSaveCastCaption = 237,
    kBuyNewCastText = 240,
    kBuyCastText = 242,
    kChangeUsingTabText = 243,
    kRestoreAspectText = 244,
    kRestoreCastCaption = 245,
    kRestoreCastText = 246,
    kSaveAspectText = 252,
    kSaveCastText = 253,
    kSwitchTabText = 257,
    kQuitText = 261,
    kNakedText = 263,
    kSwitchCaption = 266,
    kQuitCaption = 272,
    kBuyAspectCaption = 273,
    kBuyCastCaption = 274,
    kSaveAspectCaption = 276,
    kRestoreAspectCaption = 277,
    kBuyFaceText = 290,
    kBuyFaceCaption = 291,
    kRestoreFaceText = 292,
    kRestoreFaceCaption = 293,
    kFaceLossText = 302,
    kDeleteFriendText = 340,
    kDeleteFriendCaption = 341,
    kOnlineRewardText = 372,
};

// Set after successful creation and cleared in OnDestroy, so a hidden box stays here for reuse.
ConfirmBox* gInstance = nullptr;
// Changed in OnShowWindow and OnDestroy, not by the code that asks for showing, so it follows what
// the window really did.
bool gShown = false;

std::string Text(int32_t id) { return Helper::LoadResourceString(id); }

std::string Format(int32_t id, const std::vector<std::string>& values) { return FormatResourceValues(id, values); }

// The body card that the member's own figure wears; null (logged) without one.
const ItemInfo* BodyCard() {
    const ItemInfo* itemInfo = CallSessionHook(GetSessionHooks().defaultBodyCard, "defaultBodyCard");
    TV_ASSERT(itemInfo);
    if (!itemInfo) TV_LOG_ERROR("itemInfo is null ");
    return itemInfo;
}

// The first item of a list that must hold one; null (logged) for an empty list.
ItemInfo* FirstItem(const ConfirmBox::Items& items, const char* check) {
    // A null first entry counts as missing just like an empty list; later entries are not looked
    // at. The check argument serves the log line only.
    if (!items.empty() && items.front()) return items.front();
    TV_LOG_ERROR(check << " is null ");
    return nullptr;
}

}  // namespace

ConfirmBox::ConfirmBox() : CommonBox(kTemplateId) {}

// OnOK and OnCancel keep their own reference to this flag, so after sending an event they can tell
// that the box is gone.
ConfirmBox::~ConfirmBox() { *mAlive = false; }

ConfirmBox* ConfirmBox::GetInstance() { return gInstance; }

bool ConfirmBox::IsShown() { return gShown; }

void ConfirmBox::DestroyInstance() {
    // Destroying the window leads to OnDestroy, which releases the held event and clears
    // gInstance, so nothing is reset here.
    if (gInstance && gInstance->GetSafeHwnd()) gInstance->DestroyWindow();
}

// Connects three hooks to entry points, so that their callers need not know this class. Ownership
// of the event passes through the hook along with the call.
void ConfirmBox::InstallHooks() {
    GetSessionHooks().showQuit = [](Event* held) { ShowQuit(held); };
    GetSessionHooks().showConfirmMessage = [](Event* held, const std::string& caption, const std::string& text) {
        ShowMessage(held, caption, text);
    };
    GetCategoryTreeHooks().confirmChange = [](const std::string& caption, Event* held) {
        ShowChangeUsingTab(caption, held);
    };
}

// Takes ownership of the event in either case: it is released here on failure and held by the box
// on success. Callers can therefore just return on null.
ConfirmBox* ConfirmBox::Open(Event* held) {
    ConfirmBox* box = CreateConfirmBox();
    if (!box) {
        if (held) held->Release();
        return nullptr;
    }
    box->Hold(held);
    return box;
}

// Returns the one box ready to be filled, or null while it is on screen, so that a second question
// cannot overwrite the one waiting for an answer.
ConfirmBox* ConfirmBox::CreateConfirmBox() {
    if (gInstance) {
        if (gShown) {
            win::SetForegroundWindow(gInstance->GetSafeHwnd());
            return nullptr;
        }
        // The last use may have left OK disabled or the text hidden, so a hidden box is reset
        // before it is handed out.
        gInstance->Reset();
        return gInstance;
    }
    // Covers a dialog registered under the same template that gInstance does not know of.
    if (DialogManager::GetInstance().GetRegisteredDialog(kTemplateId, 0)) {
        TV_LOG_DEBUG("已经打开了");
        return nullptr;
    }
    const win::HWND studio = Helper::GetTavlinWndHandle();
    auto* box = new ConfirmBox();
    if (!box->Create(kTemplateId, studio ? ui::Wnd::FromHandlePermanent(studio) : nullptr)) {
        if (!box->GetSafeHwnd()) delete box;
        TV_LOG_DEBUG("已经打开了");
        return nullptr;
    }
    // Recorded after Create has succeeded, so later calls cannot find a box that failed.
    gInstance = box;
    return box;
}

// The two buttons come from the dialog template and are subclassed; the text, the help link and
// the points notice are created in code. Reset runs at the end, so that the first use starts from
// the same state as a later one.
bool ConfirmBox::OnInitDialog() {
    const bool result = CommonBox::OnInitDialog();
    // The font is a member because controls go on using it after WM_SETFONT without owning it.
    mFont.CreatePointFont(kFontPointTenths, kFontFace);
    const auto setFont = [this](ui::Wnd& control) {
        if (control.GetSafeHwnd()) control.SendMessage(ui::WM_SETFONT, reinterpret_cast<win::WPARAM>(&mFont), 1);
    };
    for (auto [button, id, caption] : {std::tuple{&mOkButton, ui::IDOK, kOkCaptionId},
                                       std::tuple{&mCancelButton, ui::IDCANCEL, kCancelCaptionId}}) {
        // A button that cannot be subclassed is skipped; the other methods check its handle before
        // they use it.
        if (!button->SubclassDlgItem(id, this)) continue;
        WndMethod::SkinButton(button->GetSafeHwnd(), kButtonSkinId);
        button->mSkinId = kButtonSkinId;
        WndMethod::SetResourceText(button->GetSafeHwnd(), caption);
        setFont(*button);
    }
    mText.Create(kLineCount, win::WS_CHILD | win::WS_VISIBLE | ui::SS_CENTER | ui::SS_CENTERIMAGE,
                 gLayout.COMMON_STRING_RECT, this, kTextId, kTextPanelSkinId, kTextLineSkinId);
    // The same width that SetText breaks lines with, so that the control and the cut to kLineCount
    // agree on where a line ends.
    mText.mLineWidth = kLineBytes;
    if (WndMethod::CreateStatic(mHelpLink, gLayout.GET_TOKEN_HELP_URL_RECT, this, kHelpLinkId, 230, kLabelSkinId,
                                win::WS_CHILD | ui::SS_NOTIFY | ui::SS_CENTER)) {
        setFont(mHelpLink);
        mHelpLink.SetCommand(std::make_unique<HyperStaticUrlCmd>(FormatWithWebHost(kHelpAddressId),
                                                                 [](const std::string& address) {
                                                                     OpenWebAddress(address);
                                                                     return true;
                                                                 }));
    }
    if (WndMethod::CreateStatic(mNotEnoughLine, gLayout.NOT_ENOUGH_TOKEN_STR_RECT, this, kNotEnoughId, 229,
                                kLabelSkinId, win::WS_CHILD | ui::SS_CENTER)) {
        setFont(mNotEnoughLine);
    }
    Reset();
    return result;
}

// Restores the neutral state: empty caption and text, both buttons shown and enabled in their
// places, link and notice hidden. Entry points change only what differs from this, so whatever
// they alter has to be restored here.
void ConfirmBox::Reset() {
    SetWindowText("");
    for (CursorButton* button : {&mOkButton, &mCancelButton}) {
        if (button->GetSafeHwnd()) button->EnableWindow(true);
    }
    if (mText.GetSafeHwnd()) mText.ShowWindow(win::SW_SHOW);
    SetText("");
    if (mOkButton.GetSafeHwnd()) {
        mOkButton.MoveWindow(gLayout.OK_BTN_RECT);
        mOkButton.SetFocus();
        mOkButton.EnableWindow(true);
        mOkButton.ShowWindow(win::SW_SHOW);
    }
    if (mCancelButton.GetSafeHwnd()) {
        mCancelButton.MoveWindow(gLayout.CANCEL_BTN_RECT);
        mCancelButton.ShowWindow(win::SW_SHOW);
        mCancelButton.EnableWindow(true);
    }
    CenterWindow();
    if (mHelpLink.GetSafeHwnd()) mHelpLink.ShowWindow(win::SW_HIDE);
    if (mNotEnoughLine.GetSafeHwnd()) mNotEnoughLine.ShowWindow(win::SW_HIDE);
}

void ConfirmBox::Hold(Event* held) {
    // An event left from an earlier use is released before the new one takes its place. Null is
    // allowed, for a box that only informs.
    ReleaseHeld();
    mHeldEvent = held;
    mHeldSeqId = 0;
    // The request's sequence id is kept here, so that its owner may forget it while the box waits.
    if (held && held->GetPayload2().Holds<int32_t*>()) {
        if (int32_t* seqId = *held->GetPayload2().Get<int32_t*>()) {
            // With 17 behind the pointer, mHeldSeqId becomes 17 and the event points at this
            // member. The pointer is good while the box lives, and the value until the next Hold.
            mHeldSeqId = *seqId;
            held->SetPayload2(&mHeldSeqId);
        }
    }
}

void ConfirmBox::ReleaseHeld() {
    // The member is emptied before the release, so a nested call finds nothing to release a second
    // time.
    if (Event* held = std::exchange(mHeldEvent, nullptr)) held->Release();
}

// Breaks the text at kLineBytes and drops the lines beyond kLineCount. A caller that needs the end
// of its text on screen has to shorten it beforehand, as ShowBuyAndSaveAspect does.
void ConfirmBox::SetText(const std::string& text) {
    std::vector<std::string> lines = MultiStatic::BreakLines(text, kLineBytes);
    if (lines.size() > static_cast<size_t>(kLineCount)) lines.resize(kLineCount);
    std::string shown;
    for (size_t i = 0; i < lines.size(); ++i) shown += (i ? "\n" : "") + lines[i];
    if (mText.GetSafeHwnd()) mText.SetCenteredText(shown);
}

void ConfirmBox::SetCaption(const std::string& caption) { SetWindowText(caption); }

void ConfirmBox::Show(int command) { ShowWindow(command); }

// Reads the text back from the line controls. Lines that are empty or have no window are skipped
// and leave no blank line in the result.
std::string ConfirmBox::GetText() const {
    std::string text;
    for (const auto& line : mText.GetLines()) {
        const std::string shown = line->GetSafeHwnd() ? line->GetWindowText() : std::string();
        if (shown.empty()) continue;
        if (!text.empty()) text += "\n";
        text += shown;
    }
    return text;
}

// Without a window the answer is false as well, so OnOK then does nothing.
bool ConfirmBox::IsOkEnabled() const {
    return mOkButton.GetSafeHwnd() && win::IsWindowEnabled(mOkButton.GetSafeHwnd());
}

// Null entries are skipped. The sum is 64 bits wide, so two items at 2000000000 give 4000000000,
// which CheckPoints can still recognise as too large.
int64_t ConfirmBox::GetTotolTokens(const Items& items) {
    int64_t total = 0;
    for (const ItemInfo* item : items) {
        if (item) total += item->price;
    }
    if (total < 0) {
        TV_LOG_ERROR("make be have hack");
        return 0;
    }
    return total;
}

// When this returns false, the box already shows the points notice and OK is disabled, so callers
// skip their text but still show the box. An equal balance passes: 50 points cover a total of 50
// but not 51.
bool ConfirmBox::CheckPoints(int64_t total) {
    const int64_t balance = UserInfo::GetInstance().mTokens;
    // A total past the int range never passes, whatever the balance.
    if (total <= std::numeric_limits<int32_t>::max() && balance >= total) return true;
    ShowNotEnoughView();
    if (mOkButton.GetSafeHwnd()) mOkButton.EnableWindow(false);
    return false;
}

// Puts the notice and the help link in place of the text; Reset turns this round again.
void ConfirmBox::ShowNotEnoughView() {
    if (mNotEnoughLine.GetSafeHwnd()) mNotEnoughLine.ShowWindow(win::SW_SHOW);
    if (mHelpLink.GetSafeHwnd()) mHelpLink.ShowWindow(win::SW_SHOW);
    if (mText.GetSafeHwnd()) mText.ShowWindow(win::SW_HIDE);
}

// Entry points.

void ConfirmBox::ShowChangeUsingTab(const std::string& name, Event* held) {
    ConfirmBox* box = Open(held);
    if (!box) return;
    box->SetCaption(Text(kSwitchCaption));
    box->SetText(Format(kChangeUsingTabText, {name}));
    box->Show(win::SW_SHOWNORMAL);
}

void ConfirmBox::ShowSwitchTab(const std::string& name, Event* held) {
    ConfirmBox* box = Open(held);
    if (!box) return;
    box->SetCaption(Text(kSwitchCaption));
    box->SetText(Format(kSwitchTabText, {name}));
    box->Show(win::SW_SHOWNORMAL);
}

void ConfirmBox::ShowNotEnoughPoints(int32_t captionId) {
    ConfirmBox* box = CreateConfirmBox();
    if (!box) return;
    // No request waits on this box; the call also drops an event left from an earlier use.
    box->Hold(nullptr);
    box->SetCaption(Text(captionId));
    box->ShowNotEnoughView();
    // OK merely closes the box here, so it stays enabled, unlike after CheckPoints. With nothing
    // to confirm, the cancel button is not needed.
    if (box->mOkButton.GetSafeHwnd()) box->mOkButton.EnableWindow(true);
    if (box->mCancelButton.GetSafeHwnd()) box->mCancelButton.ShowWindow(win::SW_HIDE);
    box->Show(win::SW_SHOW);
}

void ConfirmBox::ShowDeleteFriend(Event* held, const std::string& friendName) {
    ConfirmBox* box = Open(held);
    if (!box) return;
    box->SetCaption(Text(kDeleteFriendCaption));
    box->SetText(Format(kDeleteFriendText, {friendName}));
    box->Show(win::SW_SHOWNORMAL);
}

void ConfirmBox::ShowMessage(Event* held, const std::string& caption, const std::string& text) {
    ConfirmBox* box = Open(held);
    if (!box) return;
    box->SetCaption(caption);
    box->SetText(text);
    box->Show(win::SW_SHOWNORMAL);
}

void ConfirmBox::ShowSaveAspect(const Items& items, Event* held) {
    ConfirmBox* box = Open(held);
    if (!box) return;
    box->SetCaption(Text(kSaveAspectCaption));
    // An empty list is valid here and gets a text of its own instead of a list of names.
    if (items.empty()) {
        box->SetText(Text(kNakedText));
    } else {
        std::string names;
        for (const ItemInfo* item : items) {
            if (!item || item->name.empty()) continue;
            // The comma goes in only when a name is already there, so skipped items leave no gap:
            // A, an unnamed item and B give A,B.
            if (!names.empty()) names += ",";
            names += item->name;
        }
        box->SetText(Format(kSaveAspectText, {names}));
    }
    box->Show(win::SW_SHOWNORMAL);
}

void ConfirmBox::ShowSaveCast(const Items& cards, Event* held) {
    ConfirmBox* box = Open(held);
    if (!box) return;
    TV_ASSERT(cards.size() == 1);
    const ItemInfo* card = FirstItem(cards, "saveItems");
    const ItemInfo* body = card ? BodyCard() : nullptr;
    if (!card || !body) {
        // The box has been opened but not shown. Releasing the event leaves it hidden and free for
        // the next caller.
        box->ReleaseHeld();
        return;
    }
    box->SetCaption(Text(kSaveCastCaption));
    box->SetText(Format(kSaveCastText, {card->name, card->name, body->name}));
    box->Show(win::SW_SHOWNORMAL);
}

void ConfirmBox::ShowRestoreAspect(Event* held) {
    ConfirmBox* box = Open(held);
    if (!box) return;
    // The question names the card worn now, so without one the request is dropped.
    const ItemInfo* body = BodyCard();
    if (!body) {
        box->ReleaseHeld();
        return;
    }
    box->SetCaption(Text(kRestoreAspectCaption));
    box->SetText(Format(kRestoreAspectText, {body->name}));
    box->Show(win::SW_SHOWNORMAL);
}

void ConfirmBox::ShowRestoreCast(Event* held) {
    ConfirmBox* box = Open(held);
    if (!box) return;
    const ItemInfo* body = BodyCard();
    if (!body) {
        box->ReleaseHeld();
        return;
    }
    box->SetCaption(Text(kRestoreCastCaption));
    box->SetText(Format(kRestoreCastText, {body->name}));
    box->Show(win::SW_SHOWNORMAL);
}

void ConfirmBox::ShowRestoreFace(Event* held) {
    ConfirmBox* box = Open(held);
    if (!box) return;
    // This text takes no values, so the card is only checked for; without it the request is
    // dropped as in the other restore boxes.
    if (!BodyCard()) {
        box->ReleaseHeld();
        return;
    }
    box->SetCaption(Text(kRestoreFaceCaption));
    box->SetText(Text(kRestoreFaceText));
    box->Show(win::SW_SHOWNORMAL);
}

void ConfirmBox::ShowBuyAspect(const Items& items, Event* held) {
    ShowBuyFirstNamed(items, held, kBuyAspectCaption, kBuyAspectText);
}

void ConfirmBox::ShowBuyCast(const Items& cards, Event* held) { ShowBuyFirstNamed(cards, held, kBuyCastCaption, kBuyCastText); }

// Names the first item but shows the price of the whole list: items at 10, 20 and 30 appear under
// the first name with a total of 60. An empty list or a null first item drops the request without
// a log line.
void ConfirmBox::ShowBuyFirstNamed(const Items& items, Event* held, int32_t captionId, int32_t textId) {
    ConfirmBox* box = Open(held);
    if (!box) return;
    const ItemInfo* first = items.empty() ? nullptr : items.front();
    if (!first) {
        box->ReleaseHeld();
        return;
    }
    box->SetCaption(Text(captionId));
    const int64_t total = GetTotolTokens(items);
    if (box->CheckPoints(total)) box->SetText(Format(textId, {first->name, std::to_string(total)}));
    box->Show(win::SW_SHOWNORMAL);
}

void ConfirmBox::ShowBuyFace(const Items& faces, Event* held) {
    ConfirmBox* box = Open(held);
    if (!box) return;
    TV_ASSERT(faces.size() > 0);
    const ItemInfo* face = FirstItem(faces, "buyItemInfos");
    if (!face) {
        box->ReleaseHeld();
        return;
    }
    box->SetCaption(Text(kBuyFaceCaption));
    const int64_t total = GetTotolTokens(faces);
    if (box->CheckPoints(total)) {
        // Needed for the warning below only, so the card is looked up once the points are known to
        // suffice.
        const ItemInfo* body = BodyCard();
        if (!body) {
            box->ReleaseHeld();
            return;
        }
        std::string text = Format(kBuyFaceText, {face->name, std::to_string(total)});
        // The warning is added when the worn card is not a default one, and it names that card.
        if (!UserInfo::GetInstance().IsDefaultBodyCard(body->templateId)) text += Format(kFaceLossText, {body->name});
        box->SetText(text);
    }
    box->Show(win::SW_SHOWNORMAL);
}

void ConfirmBox::ShowBuyAndSaveAspect(const Items& toBuy, const Items& owned, Event* held) {
    ConfirmBox* box = Open(held);
    if (!box) return;
    box->SetCaption(Text(kSaveAspectCaption));
    // With nothing to buy and nothing owned there is no price to check, so the box is shown at
    // once with OK enabled.
    if (toBuy.empty() && owned.empty()) {
        box->SetText(Text(kNakedText));
        box->Show(win::SW_SHOWNORMAL);
        return;
    }
    // Only the items still to be bought count towards the total; the owned ones are listed in the
    // text without adding to it.
    const int64_t total = GetTotolTokens(toBuy);
    if (box->CheckPoints(total)) {
        std::string cart;
        for (const ItemInfo* item : toBuy) {
            if (item && !item->name.empty()) cart += Format(kCartBuyPiece, {item->name});
        }
        for (const ItemInfo* item : owned) {
            if (item && !item->name.empty()) cart += Format(kCartOwnedPiece, {item->name});
        }
        // The price line stays on screen: a long cart is cut until the text fits the lines.
        const std::string price = std::to_string(total);
        std::string text = Format(kBuyAndSaveText, {cart, price});
        // The uncut text is tested first, so a short cart stays whole. A cart of 40 bytes is then
        // tried at 39, 38 and so on, with the full text formatted and broken again each time. The
        // cast comes before the subtraction, so an empty cart starts at -1 and skips the loop.
        for (int32_t limit = static_cast<int32_t>(CountTextBytes(cart)) - 1;
             limit > 0 && MultiStatic::BreakLines(text, kLineBytes).size() > static_cast<size_t>(kLineCount);
             --limit) {
            text = Format(kBuyAndSaveText, {Helper::CutText(cart, limit), price});
        }
        box->SetText(text);
    }
    box->Show(win::SW_SHOWNORMAL);
}

void ConfirmBox::ShowBuyNewCast(const Items& newCards, const Items& oldCards, Event* held) {
    ConfirmBox* box = Open(held);
    if (!box) return;
    TV_ASSERT(newCards.size() == 1);
    TV_ASSERT(oldCards.size() == 1);
    if (!FirstItem(newCards, "newItemInfos") || !FirstItem(oldCards, "oldItemInfos")) {
        box->ReleaseHeld();
        return;
    }
    box->BuyNewCast(newCards);
}

// Expects a first card that is not null and an event already held by the box; ShowBuyNewCast sees
// to both before the call.
void ConfirmBox::BuyNewCast(const Items& newCards) {
    const ItemInfo* card = newCards.front();
    const ItemInfo* body = BodyCard();
    if (!body) {
        ReleaseHeld();
        return;
    }
    SetCaption(Text(kSaveCastCaption));
    const int64_t total = GetTotolTokens(newCards);
    if (CheckPoints(total)) {
        SetText(Format(kBuyNewCastText, {card->name, std::to_string(total), card->name, body->name}));
    }
    Show(win::SW_SHOWNORMAL);
}

void ConfirmBox::ShowQuit(Event* held) {
    ConfirmBox* box = Open(held);
    if (!box) return;
    box->SetCaption(Text(kQuitCaption));
    std::string text = Text(kQuitText);
    // Guests get the plain question; for other accounts the online reward figures are added below
    // it.
    if (!Helper::IsGuestAccount(UserInfo::GetInstance().mAccountName)) {
        int32_t points = 0;
        uint32_t minutes = 0;
        OnlineParamInf param;
        // Whoever handles the event fills the three variables through their pointers; without an
        // answer points and minutes stay 0.
        Helper::SendEvent(EventType::UserInterface, UEC::GetOnlineToken, &points, &minutes, &param);
        // Minutes come before points in the text values, the reverse of their order in the event
        // above.
        text += "\n" + Format(kOnlineRewardText, {std::to_string(minutes), std::to_string(points),
                                                  std::to_string(param.rewardMinutes),
                                                  std::to_string(param.rewardPoints)});
    }
    box->SetText(text);
    box->Show(win::SW_SHOWNORMAL);
}

// Buttons and window.

void ConfirmBox::OnOK() {
    // Enter reaches here too: a disabled OK (not enough points) sends nothing.
    if (!IsOkEnabled()) return;
    // Handling the event may destroy this box. The local reference keeps the flag alive, so the
    // last line can find out whether the window may still be touched.
    const std::shared_ptr<bool> alive = mAlive;
    // The event leaves the box before it is dispatched, so neither a nested Hold nor OnDestroy can
    // release it while it is being handled.
    if (Event* held = std::exchange(mHeldEvent, nullptr)) Helper::DispatchEvent(held);
    if (*alive) ShowWindow(win::SW_HIDE);
}

void ConfirmBox::OnCancel() {
    const std::shared_ptr<bool> alive = mAlive;
    Event* held = std::exchange(mHeldEvent, nullptr);
    // The second payload is sent beside the event, so that listeners can tell which request was
    // cancelled. It may point at mHeldSeqId; without an event a plain 0 goes out.
    const UserData second = held ? UserData(held->GetPayload2()) : UserData(int32_t{0});
    Helper::SendEvent(EventType::UserInterface, UEC::CancelConfirmBox, held, int32_t{0}, second);
    // Released after the send, because listeners are given the pointer; they must not keep it. The
    // event is a local by now, so this works even if the box is gone.
    if (held) held->Release();
    if (*alive) ShowWindow(win::SW_HIDE);
}

void ConfirmBox::OnShowWindow(bool show, win::UINT status) {
    CommonBox::OnShowWindow(show, status);
    // The comparison with gShown makes a repeated message of the same kind harmless: listeners
    // hear one event per change.
    if (show && !gShown) {
        Helper::SendEvent(EventType::UserInterface, UEC::OpenConfirmBox);
        gShown = true;
    } else if (!show && gShown) {
        // Cleared before the event goes out, so a listener that opens another question finds the
        // box free.
        gShown = false;
        Helper::SendEvent(EventType::UserInterface, UEC::CloseConfirmBox);
    }
}

void ConfirmBox::OnDestroy() {
    // A request still waiting when the window is destroyed is dropped without a CancelConfirmBox
    // event.
    ReleaseHeld();
    // Listeners that heard the box open also hear it close when it is destroyed on screen. After a
    // normal hide the flag is already false, so nothing is sent twice.
    if (gShown) {
        gShown = false;
        Helper::SendEvent(EventType::UserInterface, UEC::CloseConfirmBox);
    }
    if (mText.GetSafeHwnd()) mText.DestroyWindow();
    CommonBox::OnDestroy();
    // A box whose creation failed was not recorded, so it must not clear an entry that is not its
    // own.
    if (gInstance == this) gInstance = nullptr;
}

}  // namespace tavlin
