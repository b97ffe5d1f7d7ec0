/*
 * Connects the script of the friends page to the client: the constructor publishes C++ methods to
 * the page and subscribes to UserInterface events. Calls from the page act on the chat log and on
 * message boxes, or send events to the rest of the client. A deletion makes a round trip:
 * DelFriendQuery gives an event to the confirmation box, Handle receives it and the page's script
 * is called with the id. The window becomes visible through a ShowWindow event or, if it is still
 * hidden then, through a delayed task.
 */
#include "library/client/chat/FriendHtml.h"

#include <algorithm>
#include <memory>
#include <sstream>

#include "library/client/chat/ChatMessageLogger.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/studio/window/ConfirmBox.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"
#include "platform/sys/AtomicFile.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/win/Constants.h"

namespace tavlin {

namespace {

constexpr int32_t kAppNameStringId = 128;
constexpr int32_t kChattingStringId = 342;
constexpr int32_t kClearQuestionStringId = 422;
constexpr uint32_t kChattingPromptMilliseconds = 1000;
constexpr int32_t kDefaultDelayShowMilliseconds = 2000;
// Label and pattern are separated by a bar; the double bar ends the list.
constexpr const char* kExportFilter = "文本文件(*.txt)|*.txt||";

// Logs a missing logger, but callers must still test for null; they then do nothing or return an
// empty result.
ChatMessageLogger* ChatLog() {
    ChatMessageLogger* logger = ChatMessageLogger::GetInstance();
    if (!logger) TV_LOG_ERROR("ChatMessageLogger::GetInstance()" << " is null ");
    return logger;
}

}  // namespace

FriendHtml::FriendHtml() {
    // The type list and the args.at() calls of a lambda describe the same parameters by position,
    // so they have to change together.
    AddExternalMethod("OnInviteChat", {com::VarType::Int, com::VarType::String}, com::VarType::Empty,
                      [this](const std::vector<com::Variant>& args, com::Variant*) {
                          OnInviteChat(args.at(0).Int(), args.at(1).String());
                          return com::S_OK;
                      });
    AddExternalMethod("DelFriendQuery", {com::VarType::Int, com::VarType::String}, com::VarType::Empty,
                      [this](const std::vector<com::Variant>& args, com::Variant*) {
                          DelFriendQuery(args.at(0).Int(), args.at(1).String());
                          return com::S_OK;
                      });
    AddExternalMethod("ShowPromptBox", {com::VarType::String, com::VarType::Int}, com::VarType::Empty,
                      [this](const std::vector<com::Variant>& args, com::Variant*) {
                          ShowPromptBox(args.at(0).String(), args.at(1).Int());
                          return com::S_OK;
                      });
    AddExternalMethod("ShowPage", {com::VarType::Int}, com::VarType::String,
                      [this](const std::vector<com::Variant>& args, com::Variant* result) {
                          std::string page = ShowPage(args.at(0).Int());
                          // The result pointer is tested first because a caller may pass none.
                          if (result) *result = com::Variant(std::move(page));
                          return com::S_OK;
                      });
    AddExternalMethod("Alert", {com::VarType::String}, com::VarType::Empty,
                      [this](const std::vector<com::Variant>& args, com::Variant*) {
                          Alert(args.at(0).String());
                          return com::S_OK;
                      });
    AddExternalMethod("Export", {}, com::VarType::Empty, [this](const std::vector<com::Variant>&, com::Variant*) {
        Export();
        return com::S_OK;
    });
    AddExternalMethod("Clear", {}, com::VarType::Empty, [this](const std::vector<com::Variant>&, com::Variant*) {
        Clear();
        return com::S_OK;
    });
    AddExternalMethod("GetPageCount", {}, com::VarType::Int,
                      [this](const std::vector<com::Variant>&, com::Variant* result) {
                          const int32_t count = GetPageCount();
                          if (result) *result = com::Variant(count);
                          return com::S_OK;
                      });
    // Without a dispatcher the page's methods still work, but a confirmed deletion or a ShowWindow
    // event does not reach this object.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher())
        dispatcher->Register(EventType::UserInterface, this);
}

FriendHtml::~FriendHtml() {
    // The dispatcher and the task scheduler both hold this object's address, so both must let go
    // of it here; a later event or timer would otherwise call a destroyed object.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    Helper::TerminateTask(mDelayShowTaskId);
}

void FriendHtml::RegisterRuntimeClass() {
    ui::RegisterRuntimeClass("FriendHtml", [] { return std::make_unique<FriendHtml>(); });
}

void FriendHtml::OnInviteChat(int32_t userId, const std::string& name) {
    TV_LOG_DEBUG(TV_NV(userId));
    int32_t friendId = userId;
    // The handler writes its answer through this pointer before SendEvent returns. If nobody
    // answers, the value stays false and the invitation goes out.
    bool chatting = false;
    Helper::SendEvent(EventType::UserInterface, UEC::IsFriendChating, &friendId, &chatting);
    if (chatting) {
        Helper::ShowPromptBoxById(kChattingStringId, Helper::GetTavlinWndHandle(), true, kChattingPromptMilliseconds);
        return;
    }
    std::string friendName = name;
    Helper::SendEvent(EventType::UserInterface, UEC::QueryChatReq, &friendId, &friendName);
}

// Deletes nothing itself. The prepared event carries the id through the confirmation box and comes
// back to OnUIDelFriendConfirm.
void FriendHtml::DelFriendQuery(int32_t userId, const std::string& name) {
    TV_LOG_DEBUG(TV_NV(userId));
    Event* event = Event::Acquire();
    event->SetType(EventType::UserInterface);
    event->SetCode(UEC::DelFriendConfirm);
    // Stored as an int32_t because OnUIDelFriendConfirm reads it back as that type.
    event->SetUserData(userId);
    ConfirmBox::ShowDeleteFriend(event, name);
}

void FriendHtml::ShowPromptBox(const std::string& text, int32_t milliseconds) {
    // The page chooses the time, so it is bounded: -1 becomes 0, 5000 stays and 90000 becomes
    // 60000. Without the lower bound the cast to unsigned would turn -1 into more than four
    // billion milliseconds.
    const int32_t shown = std::clamp(milliseconds, 0, kMaxPromptMilliseconds);
    Helper::ShowPromptBox(text, Helper::GetTavlinWndHandle(), false, static_cast<uint32_t>(shown));
}

std::string FriendHtml::ShowPage(int32_t page) {
    ChatMessageLogger* logger = ChatLog();
    if (!logger) return {};
    const int32_t count = logger->GetPageCount();
    // With 5 pages, the requests 0, -3 and 9 all give page 5. With no pages, page becomes 0 and
    // the result stays empty.
    if (page >= count || page < 1) page = count;
    std::string xml;
    if (const ChatHistoryPage* history = logger->GetPage(page)) history->WriteXml(page, count, xml);
    return xml;
}

void FriendHtml::Alert(const std::string& text) {
    ui::MessageBox(GetSafeHwnd(), text, Helper::LoadResourceString(kAppNameStringId), ui::MB_OK);
}

// Reads the log only after a file has been chosen, so a cancelled dialog costs nothing. The text
// is collected in memory first and written in one go.
void FriendHtml::Export() {
    ui::FileDialog dialog(false, "txt", "", ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT, kExportFilter,
                          GetSafeHwnd());
    if (dialog.DoModal() != ui::IDOK) return;
    ChatMessageLogger* logger = ChatLog();
    if (!logger) return;
    std::ostringstream text;
    const int32_t count = logger->GetPageCount();
    // Pages count from 1, so the last one is count itself; a page that cannot be fetched is
    // skipped.
    for (int32_t page = 1; page <= count; ++page) {
        if (const ChatHistoryPage* history = logger->GetPage(page)) history->WriteText(text);
    }
    const std::string path = dialog.GetPathName();
    const std::string bytes = text.str();
    // Whole or not at all: a file of the same name stays as it was when the write fails.
    if (!sys::WriteFileAtomic(path, bytes.data(), bytes.size())) TV_LOG_ERROR("export failed " << TV_NV(path));
}

void FriendHtml::Clear() {
    const int answer = ui::MessageBox(GetSafeHwnd(), Helper::LoadResourceString(kClearQuestionStringId),
                                      Helper::LoadResourceString(kAppNameStringId), ui::MB_OKCANCEL);
    // Any answer other than OK keeps the history.
    if (answer != ui::IDOK) return;
    if (ChatMessageLogger* logger = ChatLog()) logger->ClearAll();
}

int32_t FriendHtml::GetPageCount() {
    ChatMessageLogger* logger = ChatLog();
    return logger ? logger->GetPageCount() : 0;
}

void FriendHtml::Handle(Event* event) {
    // Codes are compared only within the UserInterface type; its other codes are ignored.
    if (event->GetType() != EventType::UserInterface) return;
    switch (event->GetCode()) {
        TV_CASE(UEC::DelFriendConfirm, OnUIDelFriendConfirm(event));
        TV_CASE(UEC::ShowWindow, OnUIShowWindow(event));
        default: break;
    }
}

void FriendHtml::OnUIDelFriendConfirm(Event* event) {
    const int32_t* userId = event->GetUserData().Get<int32_t>();
    if (!userId) {
        TV_LOG_ERROR("userId" << " is null ");
        return;
    }
    // The id reaches the script as decimal text: 1234 arrives as "1234".
    CallJScript("DelFriend", std::to_string(*userId));
}

void FriendHtml::OnUIShowWindow(Event* event) {
    const int32_t* cmdShow = PointerParam<int32_t>(event->GetUserData());
    if (!cmdShow) {
        TV_LOG_ERROR("cmdShow" << " is null ");
        return;
    }
    const win::HWND* hwnd = event->GetPayload3().Get<win::HWND>();
    // The event names its target window, and other windows' events are ignored. The test for a
    // null handle matters because GetSafeHwnd is null before the window exists, and two nulls
    // would match.
    if (hwnd && *hwnd && *hwnd == GetSafeHwnd()) ShowWindow(*cmdShow);
}

void FriendHtml::OnNavigateComplete(const std::string& url) {
    HtmlView::OnNavigateComplete(url);
    // Navigation can complete more than once. A visible window needs no timer, and a nonzero id
    // means that an earlier navigation has scheduled one.
    if (IsWindowVisible() || mDelayShowTaskId != 0) return;
    const int32_t delay = gSysCfg->GetInt("DebugOption", "DelayShowFriendHtmlTime", kDefaultDelayShowMilliseconds);
    // A negative setting counts as 0, since the cast would turn it into a huge delay.
    mDelayShowTaskId = Helper::ScheduleTimeTaskOnce(this, 0, static_cast<uint32_t>(std::max(delay, 0)));
}

int32_t FriendHtml::Execute(int32_t id, uint32_t, uint32_t, int32_t) {
    // The window may have been shown or destroyed while the task was waiting, so both are checked
    // again.
    if (id == mDelayShowTaskId && GetSafeHwnd() && !IsWindowVisible()) ShowWindow(win::SW_SHOW);
    return 0;
}

}  // namespace tavlin
