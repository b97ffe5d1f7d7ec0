#pragma once

#include <cstdint>

#include "library/client/ui/CursorButton.h"
#include "library/client/ui/PanelWnd.h"
#include "library/client/ui/SkinEdit.h"
#include "library/common/IEventHandler.h"
#include "library/common/Task.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Controls.h"

namespace tavlin {

class PageButtonPanel;

// The page number edit: Enter jumps to the typed page.
class PageNumEdit : public SkinEdit {
public:
    std::string_view GetRuntimeClassName() const override { return "PageNumEdit"; }
    bool PreTranslateMessage(win::MSG* msg) override;

    PageButtonPanel* mOwner = nullptr;
};

// The bottom line of a material panel: page n of m, first, previous, next and last, and a typed
// page with its go button. A page change asks the category logic (UEC::SelectPage) and disables the
// panel until the next list event, or until "PAGE_REQUEST_TIMEOUT" ms of "ConstOption" (default
// 10 s) pass without one. Main thread only.
class PageButtonPanel : public PanelWnd, public IEventHandler, public ITask {
public:
    static constexpr win::UINT kFirstId = 2304, kLastId = 2305, kPrevId = 2306, kNextId = 2307, kGoId = 2308,
                               kEditId = 2309;
    static constexpr int32_t kDefaultRequestTimeoutMs = 10000;

    PageButtonPanel();
    ~PageButtonPanel() override;
    std::string_view GetRuntimeClassName() const override { return "PageButtonPanel"; }

    void Handle(Event* event) override;
    void UpdateButton(Event* event);
    // 0-based.
    void GoToPage(int32_t page);
    void RefreshButtons();
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

    int32_t GetPage() const { return mPage; }
    int32_t GetPageNum() const { return mPageNum; }
    ui::Static& GetPageText() { return mPageText; }
    PageNumEdit& GetEdit() { return mEdit; }
    CursorButton& GetButton(win::UINT id);

protected:
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
    void CreateChildren() override;
    void DestroyChildren() override;

private:
    void EndWait();

    CursorButton mFirst, mLast, mPrev, mNext, mGo;
    PageNumEdit mEdit;
    ui::Static mPageText;
    ui::Static mEditFrame;
    ui::Static mGoLabel;
    gdi::Font mFont;
    int32_t mPageNum = 0;
    int32_t mPage = -1;
    int32_t mWaitTaskId = 0;
};

}  // namespace tavlin
