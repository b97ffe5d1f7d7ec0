#pragma once

#include <memory>

#include "library/client/ui/HyperStatic.h"
#include "library/client/ui/PanelWnd.h"
#include "library/common/IEventHandler.h"
#include "platform/ui/Controls.h"

namespace tavlin {

class DynamicImage;
struct IntroInfo;

// The introduction beside the figure in the shop and backpack tabs: a title, a description, a
// picture from the web host and a link to the matching page of the site. It shows what the
// introduction logic sends (LEC::UpdataIntroInfo) and hides itself for an introduction of id 0.
// Main thread only.
class IntroPanel : public PanelWnd, public IEventHandler {
public:
    static constexpr win::UINT kNameId = 0;
    static constexpr win::UINT kDescriptionId = 1;
    static constexpr win::UINT kLinkId = 2;
    static constexpr int32_t kLabelSkinId = 29;
    static constexpr int32_t kLinkSkinId = 108;

    IntroPanel();
    ~IntroPanel() override;
    std::string_view GetRuntimeClassName() const override { return "IntroPanel"; }

    void Handle(Event* event) override;

    const ui::Static& GetName() const { return mName; }
    const ui::Static& GetDescription() const { return mDescription; }
    HyperStatic& GetLink() { return mLink; }
    DynamicImage& GetPicture() { return *mImage; }
    // The site page the link opens, empty when the link has no command.
    const std::string& GetLinkTarget() const { return mLinkTarget; }

protected:
    void CreateChildren() override;
    void DestroyChildren() override;

private:
    void OnUpdataIntroInfo(Event* event);
    void SetLinkTarget(const std::string& target);

    ui::Static mName;
    ui::Static mDescription;
    HyperStatic mLink;
    std::unique_ptr<DynamicImage> mImage;
    std::string mLinkTarget;
};

}  // namespace tavlin
