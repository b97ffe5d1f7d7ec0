#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

namespace tavlin {

// The modal one-line message box with an OK button, titled with the program's name (string 128).
class MessageDlg : public ui::Dialog {
public:
    static constexpr uint32_t kTemplateId = 226;
    static constexpr int kTextId = 1141;
    static constexpr int32_t kTitleStringId = 128;

    // Runs a box with the text until it is answered.
    static void ShowModal(const std::string& text);

    std::string_view GetRuntimeClassName() const override { return "MessageDlg"; }
    bool OnInitDialog() override;

private:
    static constexpr int32_t kTextMargin = 8;

    MessageDlg();
    void FitText();

    ui::Static mText;
    std::string mMessage;
};

}  // namespace tavlin
