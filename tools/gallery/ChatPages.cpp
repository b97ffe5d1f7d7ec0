/*
 * Builds a chat room as a user would see it: a message window with a few records above an input
 * window with its lists filled, both owned by one panel. Just the panel is returned, since the two
 * chat windows go when it is destroyed. Without the sample skin or the panel the list is empty.
 */
#include <memory>
#include <string>
#include <vector>

#include "library/client/chat/ChatInputWnd.h"
#include "library/client/chat/ChatMessageItem.h"
#include "library/client/chat/ChatMessageWnd.h"
#include "library/client/net/ChatRecords.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/ui/WndMethod.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/Controls.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Constants.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {

namespace {

// 2026-12-13 14:05:09 UTC and on.
constexpr int64_t kAfternoon = 1797170709;

// Wraps one spoken line in the record a server would send and makes the message item from it. By
// default it is of type 0.
std::unique_ptr<tavlin::ChatMessageItem> Line(int32_t from, const std::string& fromName, int32_t to,
                                              const std::string& text, int64_t at, int32_t type = 0) {
    tavlin::ServerChatInf chat;
    chat.chatType = type;
    chat.fromUserId = from;
    chat.toUserId = to;
    chat.text = text;
    // Counts bytes, not characters: "See you at three" gives 16, while a Chinese line gives more
    // than it has characters.
    chat.textLength = static_cast<int32_t>(text.size());
    return std::make_unique<tavlin::UserChatMsg>(chat, fromName, "", at);
}

}  // namespace

std::vector<std::unique_ptr<ui::Wnd>> OpenChat() {
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    if (!UseSampleSkin()) return windows;
    gdi::InstallWindowDcHooks();
    const bool chinese = ui::GetStringLanguage() != ui::kLanguageEnglish;
    auto below = std::make_unique<ui::Wnd>();
    const std::string panel = ui::AfxRegisterWndClass(0, 0, true, 0x00A56E3A);
    if (!below->CreateEx(0, panel, "Desktop", win::WS_POPUP | win::WS_VISIBLE, {0, 0, 1024, 768}, nullptr, 0))
        return windows;

    // The message window with the room's first records, above the input window.
    auto* message = new tavlin::ChatMessageWnd(below.get());  // deletes itself when destroyed with its owner
    if (message->Create(tavlin::ChatMessageWnd::kTemplateId, below.get())) {
        // Records are added oldest first, with times as seconds after the room's creation; the
        // last, at + 48, falls on 14:05:57.
        message->AddMessage(tavlin::RoomCreate(kAfternoon));
        message->AddMessage(tavlin::UserEnter(2000, "ana", kAfternoon + 2));
        message->AddMessage(tavlin::UserEnter(3000, "bo", kAfternoon + 3));
        // The item made by Line lives until the end of this statement, so it is there for the
        // whole call.
        message->AddMessage(*Line(2000, "ana", 0, chinese ? "大家好!今天天气真好" : "Hello everyone! Lovely day", kAfternoon + 15));
        message->AddMessage(*Line(1000, "demo", 0, chinese ? "是啊,我们去公园吧" : "Yes, let's go to the park", kAfternoon + 31));
        // The one line with type 1 and a target: it goes from 3000 to 2000, the id under which ana
        // entered. The lines above have target 0.
        message->AddMessage(*Line(3000, "bo", 2000, chinese ? "三点在门口见" : "See you at three", kAfternoon + 48, 1));
        tavlin::WndMethod::MoveTo(message->GetSafeHwnd(), 351, 289);
        message->ShowWindow(win::SW_SHOWNOACTIVATE);
    } else {
        // Without a window there is no destruction to trigger the self-deletion, so the object is
        // freed by hand.
        delete message;
    }

    auto* input = new tavlin::ChatInputWnd(below.get());  // deletes itself when destroyed with its owner
    if (input->Create(tavlin::ChatInputWnd::kTemplateId, below.get())) {
        // Id 0 stands for everyone, matching the target of the public lines; the other two ids are
        // those of the users who entered above.
        input->AddPlayer(0, chinese ? "全部" : "Everyone");
        input->AddPlayer(2000, "ana");
        input->AddPlayer(3000, "bo");
        // Carries just a name and no template id, so the first entry of the list acts as its
        // caption.
        tavlin::ItemInfo none;
        none.name = chinese ? "聊天动作" : "Action";
        input->AddAnimation(none);
        tavlin::ItemInfo wave;
        wave.templateId = 31;
        wave.name = chinese ? "挥手" : "Wave";
        input->AddAnimation(wave);
        input->GetEdit().SetWindowText(chinese ? "好啊,我马上到!" : "Sure, on my way!");
        input->MoveTo({351, 572});
        input->ShowWindow(win::SW_SHOWNOACTIVATE);
        input->SetAlpha(100);
    } else {
        // As with the message window, a failed creation leaves the deletion to this branch.
        delete input;
    }
    windows.push_back(std::move(below));
    return windows;
}

}  // namespace gallery
