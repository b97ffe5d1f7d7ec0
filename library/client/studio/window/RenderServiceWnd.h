#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/Dialog.h"

namespace tavlin {

class PreviewWnd;

// A dialog with the figure's preview at the size of the phone video export: "Start" plays the
// animation (UEC::PlayAnimation), "Exit" or Esc ends the program (AEC::StopApp), the dialog staying
// until then. Nothing in the client opens it. Main thread only.
class RenderServiceWnd : public ui::Dialog {
public:
    static constexpr uint32_t kTemplateId = 425;
    static constexpr win::UINT kStartId = 1168;
    static constexpr win::UINT kPreviewId = 1;
    static constexpr int32_t kPreviewLeft = 12, kPreviewTop = 11;

    explicit RenderServiceWnd(ui::Wnd* parent = nullptr);
    ~RenderServiceWnd() override;
    std::string_view GetRuntimeClassName() const override { return "RenderServiceWnd"; }

    bool Create(ui::Wnd* parent = nullptr) { return ui::Dialog::Create(kTemplateId, parent); }
    bool OnInitDialog() override;
    void OnCancel() override;

    PreviewWnd& GetPreviewWnd() const { return *mPreviewWnd; }

protected:
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
    void OnDestroy() override;

private:
    std::unique_ptr<PreviewWnd> mPreviewWnd;
};

}  // namespace tavlin
