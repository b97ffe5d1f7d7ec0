/*
 * Builds a friends page from a short chat made up in memory. OpenFriends sets the member's account
 * id, fills the chat logger, and creates a host window with the page view as its child. The view's
 * history page comes back as XML, HistoryMarkup turns it into coloured HTML, and FriendsPage sets
 * that into the whole page, which the view then loads. The account id and the logger are shared by
 * the whole program, so FriendsHost's destructor puts them back when the page closes.
 */
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

#include "library/client/chat/ChatMessageItem.h"
#include "library/client/chat/ChatMessageLogger.h"
#include "library/client/chat/FriendHtml.h"
#include "library/client/net/ChatRecords.h"
#include "library/common/LayoutKeys.h"
#include "library/common/UserInfo.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Constants.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {

namespace {

// 2026-12-13 14:05:09 UTC and on.
constexpr int64_t kAfternoon = 1797170709;
constexpr win::POINT kPageAt{150, 110};

// Makes one chat record, timed `second` seconds after kAfternoon. A receiver of 0 means a line to
// everybody and gives chatType 0; any other receiver gives 1, as in bo's line to member 1000. The
// text length is counted in bytes, so a Chinese line counts more than its characters.
std::unique_ptr<tavlin::ChatMessageItem> Line(int32_t from, const std::string& fromName, int32_t to,
                                              const std::string& toName, const std::string& text, int64_t second) {
    tavlin::ServerChatInf chat;
    chat.chatType = to != 0 ? 1 : 0;
    chat.fromUserId = from;
    chat.toUserId = to;
    chat.text = text;
    chat.textLength = static_cast<int32_t>(text.size());
    return std::make_unique<tavlin::UserChatMsg>(chat, fromName, toName, kAfternoon + second);
}

// The lines of a history page as the page's script shows them: each section's text is markup, in
// the colour of its kind.
std::string HistoryMarkup(const std::string& xml) {
    TiXmlDocument document;
    document.Parse(xml.c_str());
    // Text that gives no root element yields empty markup, so the page is still built, with no
    // history lines.
    const TiXmlElement* set = document.RootElement();
    if (!set) return {};
    std::string markup;
    for (const TiXmlElement* line = set->FirstChildElement("line"); line; line = line->NextSiblingElement("line")) {
        markup += "&nbsp;";
        for (const TiXmlElement* section = line->FirstChildElement("section"); section;
             section = section->NextSiblingElement("section")) {
            // The query leaves the variable alone when the attribute is missing, so such a section
            // counts as type 1 and gets the grey of the last branch, as does any type other than
            // 2, 3 and 4.
            int type = 1;
            section->QueryIntAttribute("type", &type);
            const char* colour = type == 2 ? "#2A9A4A" : type == 3 ? "#2A7AC0" : type == 4 ? "#C04030" : "#404040";
            // GetText returns null for a section without text, and a null pointer must not be
            // appended to a string.
            markup += std::string("<font color=") + colour + ">" + (section->GetText() ? section->GetText() : "") +
                      "</font> ";
        }
        markup += "<br>";
    }
    return markup;
}

// The words of the site's page in the gallery's language.
struct PageWords {
    const char* head;
    const char* intro;
    const char* online;
    const char* chat;
    const char* remove;
    const char* history;
    const char* previous;
    const char* next;
    const char* exportWord;
    const char* clear;
};
// Both tables are filled by position, so their entries must follow the order of the fields in
// PageWords. A field added in the middle needs its word at the same place in both, or the later
// captions shift by one.
constexpr PageWords kChinese{"好友", "你的好友都在这里，点“聊天”请好友来聊天。", "在线", "聊天", "删除",
                             "聊天记录", "上一页", "下一页", "导出", "清除"};
constexpr PageWords kEnglish{"Friends", "All your friends are here: press Chat to ask one to a chat.", "online",
                             "Chat", "Remove", "Chat history", "Previous", "Next", "Export", "Clear"};

std::string Button(const char* caption) { return std::string("<input type=button value=\"") + caption + "\">"; }

// Joins the page from its words and the finished history markup, which is inserted as it stands.
// The page count is written on both sides of the slash, because the last page is the one shown:
// with 3 pages the line reads 3 / 3.
std::string FriendsPage(const PageWords& words, const std::string& history, int32_t pages) {
    const std::string total = std::to_string(pages);
    std::string page = "<body bgcolor=#FFF8EE text=#5A3A1A><div style=\"margin-left:16px\">";
    page += std::string("<div style=\"font-size:24px;font-weight:bold;color:#2A7AC0\">") + words.head + "</div>";
    page += std::string("<p style=\"font-size:14px;color:#4A5A6A\">") + words.intro + "</p>";
    for (const char* name : {"ana", "bo"}) {
        page += std::string("<p>") + name + " · " + words.online + " " + Button(words.chat) + " " +
                Button(words.remove) + "</p>";
    }
    page += std::string("<div style=\"font-size:18px;font-weight:bold;color:#2A7AC0\">") + words.history + "</div>";
    page += "<p>" + Button(words.previous) + " " + total + " / " + total + " " + Button(words.next) + " " +
            Button(words.exportWord) + " " + Button(words.clear) + "</p>";
    return page + "<div style=\"font-size:12px;color:#404040\">" + history + "</div></div></body>";
}

// Gives the member back and drops the chat log with the page.
class FriendsHost : public ui::Wnd {
public:
    // The window goes first, and the view with it as its child, while the chat log still exists.
    // Then the log is dropped and the account id returns to 0, so pages opened later do not find
    // the demo member signed in.
    ~FriendsHost() override {
        DestroyWindow();
        tavlin::ChatMessageLogger::Destroy();
        tavlin::UserInfo::GetInstance().mAccountId = 0;
    }
    std::string_view GetRuntimeClassName() const override { return "FriendsHost"; }
};

}  // namespace

std::vector<std::unique_ptr<ui::Wnd>> OpenFriends() {
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    const bool english = ui::GetStringLanguage() == ui::kLanguageEnglish;
    // The demo member's chat with ana and bo, held in memory (nobody's log file is read).
    tavlin::UserInfo::GetInstance().mAccountId = 1000;
    // The entries are added in rising order of time, from 0 to 60 seconds after kAfternoon. From
    // here to the creation of the host nothing would undo the log and the account id, so no early
    // return belongs in between.
    tavlin::ChatMessageLogger* log = tavlin::ChatMessageLogger::Create();
    log->AddMessage(std::make_unique<tavlin::RoomCreate>(kAfternoon));
    log->AddMessage(std::make_unique<tavlin::UserEnter>(2000, "ana", kAfternoon + 2));
    log->AddMessage(std::make_unique<tavlin::UserEnter>(3000, "bo", kAfternoon + 3));
    log->AddMessage(Line(2000, "ana", 0, "", english ? "Hello everyone! Lovely day" : "大家好!今天天气真好", 15));
    log->AddMessage(Line(1000, "demo", 0, "", english ? "Yes, let's go to the park" : "是啊,我们去公园吧", 31));
    log->AddMessage(Line(3000, "bo", 1000, "demo", english ? "See you at three" : "三点在门口见", 48));
    log->AddMessage(std::make_unique<tavlin::UserLeave>(3000, "bo", kAfternoon + 60));

    auto host = std::make_unique<FriendsHost>();
    const win::RECT main = gLayout.TAVLIN_MAIN_PANEL_RECT;
    // The rectangle holds corners, not a size, hence the panel's width and height are added to the
    // starting point. On failure the host's destructor still clears the log and the account id.
    if (!host->CreateEx(0, "", english ? "Friends" : "好友", win::WS_POPUP | win::WS_CAPTION | win::WS_VISIBLE,
                        {kPageAt.x, kPageAt.y, kPageAt.x + main.Width(), kPageAt.y + main.Height()}, nullptr, 0))
        return windows;
    // The view frees itself with its window, a child of the host.
    auto* view = new tavlin::FriendHtml();
    // A view whose window was never made has no window to free it, so it is deleted by hand here.
    // After a successful Create it must not be deleted.
    if (!view->Create(host->GetClientRect(), host.get(), nullptr)) {
        delete view;
        return windows;
    }
    const std::string history = HistoryMarkup(view->ShowPage(0));
    view->LoadHtml(FriendsPage(english ? kEnglish : kChinese, history, view->GetPageCount()), "about:blank");
    // Loading goes on while messages are handled, so the page is given back once the document
    // exists and the view is visible, or after PumpUntil's time limit. The host is returned in
    // both cases.
    PumpUntil([view] { return view->GetEngine()->GetDocument() != nullptr && view->IsWindowVisible(); });
    windows.push_back(std::move(host));
    return windows;
}

}  // namespace gallery
