#pragma once

#include <cstdint>

#include "platform/ui/Dialog.h"

namespace tavlin {

// A modeless dialog with one live window per template and register id, the program icon, centred on
// the screen; it frees itself once its window is destroyed. Create it with new.
class NormalDialog : public ui::Dialog {
public:
    static constexpr uint32_t kProgramIconId = 128;

    explicit NormalDialog(uint32_t templateId, ui::Wnd* parent = nullptr);
    std::string_view GetRuntimeClassName() const override { return "NormalDialog"; }

    // When the pair has a live dialog, that one is restored and activated, this object is freed once
    // the current handlers have returned, and false comes back: do not touch the object then.
    virtual bool Create(uint32_t templateId, ui::Wnd* parent = nullptr);
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    void OnSysCommand(win::UINT command, win::LPARAM lParam) override;
    void OnDestroy() override;
    void PostNcDestroy() override { delete this; }
    void CenterOnScreen();

    int32_t mRegisterId = 0;
    bool mRegistered = false;
    uint32_t mTemplateId = 0;
};

}  // namespace tavlin
