#pragma once

#include <cstdint>

#include "library/client/ui/NormalDialog.h"

namespace tavlin {

// The skinned, fixed-size base of the small message-style boxes ("COMMON_BOX_RECT"). Closing it from
// the system menu is a cancel.
class CommonBox : public NormalDialog {
public:
    static constexpr int32_t kFrameSkinId = 80;
    static constexpr int32_t kBackgroundSkinId = 81;

    using NormalDialog::NormalDialog;
    std::string_view GetRuntimeClassName() const override { return "CommonBox"; }
    bool OnInitDialog() override;

protected:
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnSysCommand(win::UINT command, win::LPARAM lParam) override;
    void OnDestroy() override;

private:
    int32_t mBackground = 0;
};

}  // namespace tavlin
