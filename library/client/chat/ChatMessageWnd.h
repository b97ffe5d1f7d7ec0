#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "library/client/ui/NormalDialog.h"
#include "library/common/IEventHandler.h"
#include "platform/ui/CommonControls.h"

namespace gdi {
class Font;
}

namespace tavlin {

class ChatMessageItem;

// The read-only rich edit of the chat message window: each record as its coloured pieces, newest at
// the bottom. It shows the newest kMaxRecords records: past kMaxRecords + kTrimBatch the oldest are
// dropped in one cut, so a flood costs each line about the same.
class ChatMessageCtrl : public ui::RichEditCtrl {
public:
    static constexpr size_t kMaxRecords = 1000;
    static constexpr size_t kTrimBatch = 250;

    ChatMessageCtrl();
    ~ChatMessageCtrl() override;
    std::string_view GetRuntimeClassName() const override { return "ChatMessageCtrl"; }

    bool CreateCtrl(const win::RECT& rect, ui::Wnd* parent, uint32_t id);
    // Appends the record's pieces at the end and scrolls to the bottom.
    void AppendMessage(const ChatMessageItem& record);
    size_t GetRecordCount() const { return mRecordLengths.size(); }

private:
    std::string FittedRule(const std::string& text) const;

    std::unique_ptr<gdi::Font> mFont;
    std::deque<int> mRecordLengths;  // characters of each shown record, oldest first
};

// The chat message window: every record of the chat log since its last save, each new one added
// at once while the window exists. Enter does nothing; Esc and the caption's close ask the chat
// room logic to hide it (UEC::CloseChatMessageWnd). Input in it keeps the input window from fading
// (UEC::ChatMessageWndActivity). Frees itself when its window is destroyed. Main thread only.
class ChatMessageWnd : public NormalDialog, public IEventHandler {
public:
    static constexpr uint32_t kTemplateId = 334;
    static constexpr int kCtrlId = 1;

    explicit ChatMessageWnd(ui::Wnd* parent);
    ~ChatMessageWnd() override;
    std::string_view GetRuntimeClassName() const override { return "ChatMessageWnd"; }

    void AddMessage(const ChatMessageItem& record);
    void Handle(Event* event) override;
    ChatMessageCtrl& GetCtrl() { return mCtrl; }

    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    bool PreTranslateMessage(win::MSG* msg) override;

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
    void OnSize(win::UINT type, int cx, int cy) override;
    void OnSysCommand(win::UINT command, win::LPARAM lParam) override;
    void OnDestroy() override;

private:
    win::RECT CtrlRect() const;

    int32_t mBackground = 0;
    ChatMessageCtrl mCtrl;
};

}  // namespace tavlin
