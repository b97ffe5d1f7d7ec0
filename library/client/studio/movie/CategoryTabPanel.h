#pragma once

#include <cstdint>
#include <memory>

#include "library/client/studio/window/ControllerBarPanel.h"
#include "library/client/studio/window/MaterialPanel.h"
#include "library/client/studio/window/PreviewPanel.h"
#include "library/client/ui/PanelWnd.h"
#include "library/common/IEventHandler.h"
#include "platform/win/Types.h"

namespace tavlin {

// The main panel of the movie and expression tabs: the category bar, the material browser and the
// tab's own preview, destroyed with the panel's window; the bar selects the category that
// LEC::DefaultSelectCategoryType names. Registered on channel 2 while the panel exists. Main thread
// only.
class CategoryTabPanel : public PanelWnd, public IEventHandler {
public:
    static constexpr win::UINT kBarId = 1, kMaterialId = 2, kPreviewId = 3;

    ~CategoryTabPanel() override;

    void Handle(Event* event) override;

    ControllerBarPanel& GetBarPanel() { return *mBarPanel; }
    MaterialPanel& GetMaterialPanel() { return *mMaterialPanel; }

protected:
    explicit CategoryTabPanel(std::unique_ptr<PreviewPanel> preview);

    // The bar, the browser and the preview, in this order.
    void DestroyChildren() override;

    std::unique_ptr<ControllerBarPanel> mBarPanel;
    std::unique_ptr<MaterialPanel> mMaterialPanel;
    std::unique_ptr<PreviewPanel> mPreviewPanel;
};

// Asks with the code (p1 the refusal's string id, p3 the answer) whether the tab may save now; a
// refusal shows its prompt over the parent for the time it takes to read.
bool IsSaveAllowed(int32_t askCode, win::HWND promptParent);

}  // namespace tavlin
