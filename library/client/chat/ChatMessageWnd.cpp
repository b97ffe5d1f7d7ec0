/*
 * Shows the chat log as coloured text in a skinned dialog. The logger announces each record by
 * index; Handle fetches the record and passes it to the rich edit, which appends its segments and
 * notes how many characters they took. Those lengths are the only link between records and text,
 * so trimming the oldest depends on them. The edit lives from OnInitDialog to OnDestroy while
 * events may come outside that span, hence the handle checks. Closing only sends an event to the
 * room logic.
 */
#include "library/client/chat/ChatMessageWnd.h"

#include <cstdlib>
#include <vector>

#include "library/client/chat/ChatMessageItem.h"
#include "library/client/chat/ChatMessageLogger.h"
#include "library/client/ui/WndMethod.h"
#include "library/client/ui/WndZOrderManager.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Font.h"
#include "platform/sys/TextCodec.h"
#include "platform/ui/CommonControlConstants.h"
#include "platform/ui/Constants.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kBackgroundSkinId = 161;
constexpr int32_t kWindowSkinType = 102;
constexpr int32_t kWindowSkinId = 160;
// The sign is dropped before use: std::abs makes -90 a size of 90, and a configured value is
// treated the same way.
constexpr int32_t kDefaultFontSize = -90;
constexpr int32_t kCtrlLeft = 4;
// The text's margins and the vertical scroll bar.
constexpr int32_t kRuleMargin = 24;
// The whole log of a long session fits.
constexpr long kTextLimit = 1L << 24;

}  // namespace

ChatMessageCtrl::ChatMessageCtrl() : mFont(std::make_unique<gdi::Font>()) {}

ChatMessageCtrl::~ChatMessageCtrl() = default;

// The window has to exist before the font and the text limit are set, as both go to it. After a
// failure there is no handle, which AddMessage, OnSize and OnDestroy test for.
bool ChatMessageCtrl::CreateCtrl(const win::RECT& rect, ui::Wnd* parent, uint32_t id) {
    if (!Create(win::WS_CHILD | win::WS_VISIBLE | ui::WS_VSCROLL | ui::ES_MULTILINE | ui::ES_AUTOVSCROLL |
                    ui::ES_READONLY,
                rect, parent, id)) {
        TV_LOG_ERROR("create fail");
        return false;
    }
    const int32_t size = gSysCfg->GetInt(gClientConst.DEBUG_SEC, "ChatMessageCtrlFont", kDefaultFontSize);
    mFont->CreatePointFont(std::abs(size), "宋体");
    // The message carries the address of the gdi::Font that mFont owns, not a font handle; the 1
    // asks for a redraw.
    SendMessage(ui::WM_SETFONT, reinterpret_cast<win::WPARAM>(mFont.get()), 1);
    LimitText(kTextLimit);
    return true;
}

// The rule's line cut at a character so that it fits the text width on one line.
std::string ChatMessageCtrl::FittedRule(const std::string& text) const {
    // The line end is kept out of the measuring and put back afterwards, so even a rule cut down
    // to nothing still ends its line.
    const bool newline = !text.empty() && text.back() == '\n';
    std::string line = newline ? text.substr(0, text.size() - 1) : text;
    gdi::Dc measure(gdi::Bitmap::Create(1, 1, true));
    measure.SelectFont(*mFont);
    // A client width of 300 leaves 276 for the rule.
    const int32_t width = GetClientRect().Width() - kRuleMargin;
    // Each pass drops the last whole character: two characters of three bytes each are 6 bytes, a
    // limit of 5 cuts them to 3. The line shrinks every time, so the loop ends even for a width of
    // zero or less.
    while (!line.empty() && measure.GetTextExtent(line).cx > width)
        line.resize(sys::CutUtf8(line, line.size() - 1).size());
    return newline ? line + "\n" : line;
}

void ChatMessageCtrl::AppendMessage(const ChatMessageItem& record) {
    std::vector<ChatTextSegment> segments;
    record.ShowInMessageCtrl(segments);
    // With the caret at the end, GetSel's end is the text length in the control's own positions.
    // Trimming selects by these positions, so byte counts of the strings would not do.
    auto length = [&] {
        SetSel(-1, -1);
        int start = 0;
        int end = 0;
        GetSel(start, end);
        return end;
    };
    const int before = length();
    for (const ChatTextSegment& segment : segments) {
        // The format and the text both apply to the selection, so it is put at the end again for
        // each segment; the colour then covers only what is inserted next.
        SetSel(-1, -1);
        ui::CHARFORMAT format;
        // Only the colour is masked in, so the font set in CreateCtrl stays.
        format.dwMask = ui::CFM_COLOR;
        format.dwEffects = 0;
        format.crTextColor = segment.color;
        SetSelectionCharFormat(format);
        ReplaceSel(segment.rule ? FittedRule(segment.text) : segment.text);
    }
    mRecordLengths.push_back(length() - before);
    // Up to 1250 records nothing is cut; the 1251st drops the oldest 251 in one go and leaves
    // 1000.
    if (mRecordLengths.size() > kMaxRecords + kTrimBatch) {
        int dropped = 0;
        while (mRecordLengths.size() > kMaxRecords) {
            dropped += mRecordLengths.front();
            mRecordLengths.pop_front();
        }
        // The lengths run oldest first, so their sum is exactly the range from the start of the
        // text. Text and mRecordLengths must change together, or later cuts would split records.
        SetSel(0, dropped);
        ReplaceSel("");
    }
    // Comes last because a trim leaves the selection at the top.
    ScrollToEnd();
}

ChatMessageWnd::ChatMessageWnd(ui::Wnd* parent) : NormalDialog(kTemplateId, parent) {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
}

// The dispatcher holds a pointer to this object, so it has to be taken out before the object goes.
ChatMessageWnd::~ChatMessageWnd() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

bool ChatMessageWnd::OnInitDialog() {
    const win::HWND hwnd = GetSafeHwnd();
    if (WndZOrderManager* zOrder = Helper::GetWndZOrderManager()) zOrder->AddWnd(hwnd, "DlgWnd", 0, 1);
    mBackground = WndMethod::SkinBkCreate(kBackgroundSkinId);
    WndMethod::SkinWindow(hwnd, kWindowSkinType, kWindowSkinId);
    const bool result = NormalDialog::OnInitDialog();
    const win::RECT size = gLayout.CHAT_MESSAGE_WND_RECT;
    win::SetWindowPos(hwnd, nullptr, 0, 0, size.right - size.left, size.bottom - size.top,
                      win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    // Created after the resize, so that CtrlRect reads the final client area; an OnSize caused by
    // that resize finds no control yet and skips it.
    mCtrl.CreateCtrl(CtrlRect(), this, kCtrlId);
    return result;
}

win::RECT ChatMessageWnd::CtrlRect() const {
    win::RECT rect = GetClientRect();
    rect.left += kCtrlLeft;
    return rect;
}

void ChatMessageWnd::AddMessage(const ChatMessageItem& record) {
    if (mCtrl.GetSafeHwnd()) mCtrl.AppendMessage(record);
}

void ChatMessageWnd::Handle(Event* event) {
    if (event->GetType() != EventType::Logic || event->GetCode() != LEC::AddChatLogMessage) return;
    TV_LOG_EVENT_BEGIN(LEC::AddChatLogMessage);
    const int32_t* index = event->GetUserData().Get<int32_t>();
    ChatMessageLogger* logger = ChatMessageLogger::GetInstance();
    // The index counts in the logger's current list, which a save can shorten, so it is resolved
    // at once and not stored.
    const ChatMessageItem* record = index && logger ? logger->GetMessage(*index) : nullptr;
    if (record) AddMessage(*record);
    TV_LOG_EVENT_END(LEC::AddChatLogMessage);
}

// The base method is not called, so the dialog is not ended here.
void ChatMessageWnd::OnCancel() { Helper::SendEvent(EventType::UserInterface, UEC::CloseChatMessageWnd); }

// Windows uses the low four bits of a system command itself, so they are masked off: 0xF063 counts
// as SC_CLOSE, 0xF060, too.
void ChatMessageWnd::OnSysCommand(win::UINT command, win::LPARAM lParam) {
    // The room logic keeps this window until the room is left: closing only hides it.
    if ((command & 0xFFF0) == win::SC_CLOSE) {
        OnCancel();
        return;
    }
    NormalDialog::OnSysCommand(command, lParam);
}

bool ChatMessageWnd::PreTranslateMessage(win::MSG* msg) {
    const win::HWND hwnd = GetSafeHwnd();
    // Messages for the edit inside count as well, and they would not reach this dialog's
    // WindowProc. A missing window is ruled out first, since a thread message also has a null
    // handle. The message goes on to the base in either case.
    if (hwnd && (msg->hwnd == hwnd || win::IsChild(hwnd, msg->hwnd))) {
        switch (msg->message) {
            case win::WM_KEYDOWN:
            case win::WM_MOUSEMOVE:
            case win::WM_LBUTTONDOWN:
            case win::WM_RBUTTONDOWN:
            case win::WM_MBUTTONDOWN:
            case win::WM_MOUSEWHEEL:
                Helper::SendEvent(EventType::UserInterface, UEC::ChatMessageWndActivity);
                break;
            default:
                break;
        }
    }
    return NormalDialog::PreTranslateMessage(msg);
}

win::LRESULT ChatMessageWnd::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    // In this framework wParam is a gdi::Dc pointer. Returning 1 says the background is done;
    // without a skin the base erases it.
    if (message == win::WM_ERASEBKGND && mBackground && wParam) {
        WndMethod::SkinBkDraw(mBackground, *reinterpret_cast<gdi::Dc*>(wParam), GetClientRect());
        return 1;
    }
    return NormalDialog::WindowProc(message, wParam, lParam);
}

void ChatMessageWnd::OnSize(win::UINT type, int cx, int cy) {
    NormalDialog::OnSize(type, cx, cy);
    if (mCtrl.GetSafeHwnd()) {
        const win::RECT rect = CtrlRect();
        win::SetWindowPos(mCtrl.GetSafeHwnd(), nullptr, rect.left, rect.top, rect.right - rect.left,
                          rect.bottom - rect.top, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    }
}

void ChatMessageWnd::OnDestroy() {
    if (mCtrl.GetSafeHwnd()) mCtrl.DestroyWindow();
    if (WndZOrderManager* zOrder = Helper::GetWndZOrderManager()) zOrder->RemoveWnd(GetSafeHwnd());
    WndMethod::SkinBkRelease(mBackground);
    // Zero stops WindowProc from drawing with the released skin if another erase arrives.
    mBackground = 0;
    NormalDialog::OnDestroy();
}

}  // namespace tavlin
