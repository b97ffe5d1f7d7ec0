#pragma once

#include <cstdint>

#include "library/common/Task.h"
#include "platform/ui/Dialog.h"

namespace tavlin {

// A floating popup dialog (template 366) that hides itself in the frame after the keyboard focus
// left it and its children. Enter, Escape and the close box never destroy it.
class FloatDialog : public ui::Dialog, public ITask {
public:
    static constexpr uint32_t kTemplateId = 366;

    explicit FloatDialog(ui::Wnd* parent = nullptr);
    ~FloatDialog() override;
    std::string_view GetRuntimeClassName() const override { return "FloatDialog"; }

    // Placed at the point, topmost, focused, watched.
    void Show(const win::POINT& point);
    void Hide();
    // Bottom-right corner at the point; an axis that would go negative uses the point itself.
    virtual void PlaceAt(const win::POINT& point);
    int32_t GetWatchTaskId() const { return mTaskId; }

    void OnOK() override {}
    void OnCancel() override {}
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

protected:
    void OnSysCommand(win::UINT command, win::LPARAM lParam) override;
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnDestroy() override;

    int32_t mBackground = 0;

private:
    int32_t mTaskId = 0;
};

}  // namespace tavlin
