#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/client/ui/CommonBox.h"
#include "library/client/ui/MultiStatic.h"
#include "library/common/IEventHandler.h"
#include "platform/ui/CommonControls.h"

namespace tavlin {

// The progress box of an export or an upload over the studio: a bar, the status line with
// animated dots and the percentage below it, and a caption naming the job. The creator sets the
// cancel flags and feeds it (SetRange, SetTextId, ShowCenter, Step, SetFull); an export's output
// events drive it too, and the end of the output closes it. Cancel only asks the job to stop. Its
// opening and closing are announced with UEC::OpenProgressWnd and UEC::CloseProgressWnd. Create it
// with new; it frees itself with its window. Main thread only.
class ProgressWnd : public CommonBox, public IEventHandler {
public:
    static constexpr uint32_t kTemplateId = 185;
    static constexpr int kBarId = 1067;
    static constexpr uint32_t kTextId = 100;
    static constexpr int32_t kBarSkinType = 207;
    static constexpr int32_t kBarSkinId = 104;
    static constexpr int32_t kTextPanelSkinId = 117;
    static constexpr int32_t kTextLineSkinId = 29;
    static constexpr int32_t kLineBytes = 50;
    static constexpr int32_t kMaxDots = 6;
    static constexpr win::UINT kCloseMessage = 0x8000 + 0x185;  // WM_APP + 389: closes the box

    explicit ProgressWnd(ui::Wnd* parent);
    ~ProgressWnd() override;
    std::string_view GetRuntimeClassName() const override { return "ProgressWnd"; }

    // Creates the window from template 185 over the parent; false when it cannot be made.
    bool Create(ui::Wnd* parent);

    // The bar's range, the bar at the lower bound, the box shown.
    void SetRange(int32_t lower, int32_t upper);
    // A new status line, shown alone, with the dots started again.
    void SetTextId(int32_t stringId);
    void ShowCenter();
    void Step(int32_t delta);
    void SetFull();
    // The bar at the position (at most the upper bound), the status with its dots and the percentage.
    void SetPos(int32_t position);
    void SetCaptionId(int32_t stringId);

    void Handle(Event* event) override;

    // The percentage of a position in a range; an empty range shows 100 at or above its bound.
    static int32_t Percent(int32_t position, int32_t lower, int32_t upper);
    // The text area's lines joined by "\n".
    std::string GetText() const;
    int32_t GetBarPos() const;

    bool mCancelUpload = false;
    bool mCancelOutput = false;

    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
    void OnShowWindow(bool show, win::UINT status) override;
    void OnDestroy() override;

private:
    int32_t Lower() const;
    int32_t Upper() const;
    void SetStatus(int32_t stringId);
    void OnStartOutputing(Event* event);
    void OnOutputing(Event* event);
    void OnUploading(Event* event);

    std::unique_ptr<ui::ProgressCtrl> mProgressCtrl;
    std::string mText;
    int32_t mDotCount = 0;
    MultiStatic mTextPanel;
};

}  // namespace tavlin
