#pragma once

#include <cstdint>

#include "library/client/ui/HyperStatic.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

namespace tavlin {

// The skinned box telling the member that his points do not suffice, with a link to the page that
// says how to earn more.
class SkinedMsgBox : public ui::Dialog {
public:
    static constexpr uint32_t kTemplateId = 324;
    static constexpr int32_t kTextStringId = 229;
    static constexpr int32_t kLinkStringId = 230;
    static constexpr int32_t kAddressStringId = 231;

    explicit SkinedMsgBox(ui::Wnd* parent = nullptr);
    std::string_view GetRuntimeClassName() const override { return "SkinedMsgBox"; }

    bool OnInitDialog() override;
    HyperStatic& GetLink() { return mLink; }

protected:
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnDestroy() override;

private:
    ui::Static mText;
    HyperStatic mLink;
    ui::Button mOk;
    ui::Button mCancel;
    gdi::Font mFont;
    int32_t mBackground = 0;
};

}  // namespace tavlin
