#pragma once

#include <cstdint>
#include <string>

#include "library/client/ui/CommonBox.h"
#include "library/client/ui/CursorButton.h"
#include "library/client/ui/SkinEdit.h"
#include "platform/ui/Controls.h"

namespace tavlin {

// The password box of the web re-login: the member types the password again after the link was
// lost. OK (or Enter) keeps the password's MD5 digest in the user record and sends
// UEC::InputPasswordOK; an empty password is refused with a prompt. The member cannot close the
// box: its owner does. The typed text is never logged. Create it with new; it frees itself with
// its window.
class InputPasswordWnd : public CommonBox {
public:
    static constexpr uint32_t kTemplateId = 307;
    static constexpr uint32_t kEditId = 300;
    static constexpr uint32_t kMessageId = 301;
    static constexpr uint32_t kCaptionId = 302;
    static constexpr int32_t kButtonSkinId = 96;
    static constexpr int32_t kLabelSkinId = 29;
    static constexpr int32_t kEditBackgroundSkinId = 35;
    static constexpr int32_t kEditTextSkinId = 94;
    static constexpr int32_t kEmptyPasswordStringId = 432;
    static constexpr uint32_t kPromptMilliseconds = 1000;

    explicit InputPasswordWnd(ui::Wnd* parent);
    std::string_view GetRuntimeClassName() const override { return "InputPasswordWnd"; }

    bool Create(ui::Wnd* parent);
    void SetPrompt(const std::string& text);
    // Fills the session's hook that opens the box for the web re-login, under the studio window
    // when it is open; the handle it gives closes the box when it goes.
    static void InstallHooks();

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override {}

protected:
    void OnDestroy() override;

private:
    static constexpr int32_t kCaptionGap = 8;
    static constexpr int32_t kEditPadding = 6;

    void FitControls();

    CursorButton mOkButton;
    SkinEdit mPasswordEdit;
    ui::Static mMessage;
    ui::Static mCaption;
};

}  // namespace tavlin
