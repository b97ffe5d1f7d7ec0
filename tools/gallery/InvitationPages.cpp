/*
 * Shows the stages of a chat invitation side by side over a plain desktop window. OpenInvitation
 * makes an InvitationHost, registers its name handler with the event dispatcher, and then places
 * the invitation, the waiting box, the missed invitations, an answer prompt and a member card at
 * fixed points. Boxes passed through Keep belong to the host, the prompt frees itself, and the
 * card is a single shared instance. The host's destructor therefore has to undo the registration
 * and close the card and the boxes in a set order.
 */
#include <memory>
#include <string>
#include <vector>

#include "library/client/chat/QueryChatBoxes.h"
#include "library/client/chat/QueryChatDlg.h"
#include "library/client/desktop/PlayerInfoWnd.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/ui/PromptBox.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/IEventHandler.h"
#include "library/common/UEC.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Constants.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {

namespace {

constexpr int32_t kAna = 2000;
constexpr int32_t kBo = 3000;

// The names the card asks for.
class MemberNames : public tavlin::IEventHandler {
public:
    // Answers a request for a player's name by writing into the string the sender passed by
    // pointer, so the sender has the name as soon as the handler returns. Other events are
    // ignored, as is a request lacking either pointer. Every id except kAna gets "bo", so a third
    // member needs a case of its own.
    void Handle(tavlin::Event* event) override {
        if (event->GetType() != tavlin::EventType::UserInterface || event->GetCode() != tavlin::UEC::GetPlayerName) return;
        const int32_t* userId = tavlin::PointerParam<int32_t>(event->GetUserData());
        std::string* name = tavlin::PointerParam<std::string>(event->GetPayload3());
        if (userId && name) *name = *userId == kAna ? "ana" : "bo";
    }
};

// The card's page as the site shows it, held in memory.
std::string CardPage(bool english) {
    return std::string("<body bgcolor=#FFFFFF text=#4A5A6A><div style='margin-left:8px'>"
                       "<p style='font-size:13px;font-weight:bold;color:#2A7AC0'>") +
           (english ? "Friend's card" : "好友资料") + "</p><p style='font-size:12px'>" +
           (english ? "Likes: dancing, drawing" : "爱好：跳舞、画画") + "</p><p style='font-size:12px'>" +
           (english ? "Online now" : "现在在线") + "</p><p><a href='#'>" + (english ? "Invite to chat" : "邀请聊天") +
           "</a></p></div></body>";
}

// Holds the page: the boxes, the card and the name answers go with it.
class InvitationHost : public ui::Wnd {
public:
    // The handler is unregistered first, because `names` is part of this object and the dispatcher
    // would otherwise keep a pointer to freed memory. The card and the boxes are closed next,
    // while the host window still exists. The box objects themselves are freed after this body,
    // when the members are destroyed.
    ~InvitationHost() override {
        if (tavlin::EventDispatcher* dispatcher = tavlin::Helper::GetEventDispatcher()) dispatcher->UnregisterAll(&names);
        tavlin::PlayerInfoWnd::DestroyInstance();
        for (auto& box : boxes) box->DestroyWindow();
        DestroyWindow();
    }
    std::string_view GetRuntimeClassName() const override { return "InvitationHost"; }

    MemberNames names;
    std::vector<std::unique_ptr<ui::Dialog>> boxes;
};

// Hands a box to the host and returns a plain pointer of the box's own type, since the list knows
// it just as a dialog. The pointer stays good while the host lives, even when the list grows,
// because the boxes themselves do not move.
template <class Box>
Box* Keep(InvitationHost& host, std::unique_ptr<Box> box) {
    Box* kept = box.get();
    host.boxes.push_back(std::move(box));
    return kept;
}

}  // namespace

std::vector<std::unique_ptr<ui::Wnd>> OpenInvitation() {
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    if (!UseSampleSkin()) return windows;
    gdi::InstallWindowDcHooks();
    const bool english = ui::GetStringLanguage() == ui::kLanguageEnglish;
    auto host = std::make_unique<InvitationHost>();
    const std::string desktop = ui::AfxRegisterWndClass(0, 0, true, 0x003A6EA5);
    if (!host->CreateEx(0, desktop, "Desktop", win::WS_POPUP | win::WS_VISIBLE, {0, 0, 1024, 768}, nullptr, 0))
        return windows;
    // The host lives on the heap, so the address of `names` stays the same when the host is later
    // moved into the returned list. Registering comes before the card is opened, as the card asks
    // for names through this handler.
    if (tavlin::EventDispatcher* dispatcher = tavlin::Helper::GetEventDispatcher())
        dispatcher->Register(tavlin::EventType::UserInterface, &host->names);

    // ana asks the member, who is in no room, to chat.
    auto* invitation = Keep(*host, std::make_unique<tavlin::QueryChatDlg>());
    // A box whose window cannot be made is skipped and stays with the host, and the rest of the
    // page still opens.
    if (invitation->CreatePooled()) {
        invitation->SetMemberId(kAna);
        invitation->ShowInvitation(tavlin::ServerQueryChatReq{kAna, 7, 0, "ana"});
        tavlin::WndMethod::MoveTo(invitation->GetSafeHwnd(), 60, 60);
    }

    // Over the own figure's head: the wait for bo's answer, and above it ana's two missed invitations.
    auto* waiting = Keep(*host, std::make_unique<tavlin::QueryChatPromptBox>());
    auto* missed = Keep(*host, std::make_unique<tavlin::QueryChatHistory>());
    if (waiting->CreatePooled() && missed->CreatePooled()) {
        waiting->SetMemberId(kBo);
        waiting->ShowWaiting(41, "bo");
        missed->SetInviter(kAna);
        missed->SetName("ana");
        missed->AddMissed();
        missed->AddMissed();
        // Both sizes are measured after the boxes are filled, then the pair is stacked upwards
        // from y 660 with the upper box centred on the lower. With a waiting box of 200 by 80 and
        // a missed box of 160 by 50, the first goes to 580, 580 and the second to 600, 530, so its
        // bottom edge meets the top of the first.
        const win::RECT lower = tavlin::WndMethod::GetWindowRect(waiting->GetSafeHwnd());
        const win::RECT upper = tavlin::WndMethod::GetWindowRect(missed->GetSafeHwnd());
        tavlin::WndMethod::MoveTo(waiting->GetSafeHwnd(), 580, 660 - lower.Height());
        tavlin::WndMethod::MoveTo(missed->GetSafeHwnd(), 580 + (lower.Width() - upper.Width()) / 2,
                                  660 - lower.Height() - upper.Height());
    }

    // The answer to an earlier invitation of the member's.
    tavlin::ServerQueryChatRsp answer;
    answer.userId = kBo;
    answer.firstName = "demo";
    answer.secondName = "bo";
    // It is not passed to Keep, because the host's list would then free it a second time.
    auto* prompt = new tavlin::PromptBox(host.get());  // deletes itself with its window
    if (prompt->Popup(tavlin::QueryChatPromptBox::ResultText(answer), host->GetSafeHwnd(), false, 0xFFFFFFFF)) {
        prompt->ShowWindow(win::SW_SHOWNOACTIVATE);
        tavlin::WndMethod::MoveTo(prompt->GetSafeHwnd(), 60, 330);
    }

    // bo's card, its page held in memory.
    if (tavlin::PlayerInfoWnd* card = tavlin::PlayerInfoWnd::GetInstance()) {
        card->ShowChatInfo(kBo, win::POINT{800, 290});
        if (tavlin::PlayerInfoHtml* page = card->GetPage()) {
            page->LoadHtml(CardPage(english), "about:card");
            // The card's caption is empty until the page has been taken in, so a filled caption
            // serves as the sign that it is ready. After the time limit the page is shown as it
            // is.
            PumpUntil([card] { return !card->GetCaptionText().empty(); });
        }
    }
    windows.push_back(std::move(host));
    return windows;
}

}  // namespace gallery
