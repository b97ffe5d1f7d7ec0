#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/client/ui/CursorButton.h"
#include "library/client/ui/PanelWnd.h"
#include "library/common/IEventHandler.h"
#include "platform/ui/CommonControls.h"

namespace tavlin {

// One tab: a button for its normal look and one for its selected look on the same rectangle.
struct TabButtonItem {
    std::unique_ptr<CursorButton> mNormalButton;
    std::unique_ptr<CursorButton> mSelectedButton;
    std::string mCaption;
    int32_t mUsingType = 0;
};

// The studio's tabs, one pair of skinned buttons each, in a column. Its window stays hidden: tab
// requests (LEC::SelectTab) become clicks of the tab's button, so requests and clicks take one road:
// a change of tab asks the current tab logic for unsaved work and confirms it first, then queues
// UEC::SelectTab for the studio window logic; a click on the current tab re-applies the main
// window's pending category kind. Main thread only.
class TabPanel : public PanelWnd, public IEventHandler {
public:
    TabPanel();
    ~TabPanel() override;
    std::string_view GetRuntimeClassName() const override { return "TabPanel"; }

    void AddTabButton(const std::string& caption, int32_t usingType, int32_t selectedSkinId, int32_t normalSkinId);
    // Null when a button cannot be made.
    std::unique_ptr<TabButtonItem> CreateTabButtonItem(const std::string& caption, int32_t index, int32_t usingType,
                                                       int32_t selectedSkinId, int32_t normalSkinId);
    void ShowButton(TabButtonItem* item, bool selected);
    // Shows the tab as selected and queues UEC::SelectTab.
    void SelectTab(int32_t usingType);
    TabButtonItem* FindTabButtonItem(int32_t usingType);
    // True when a confirmation was opened and the change waits for it.
    bool ConfirmChangeTab(int32_t usingType);

    void Handle(Event* event) override;
    bool PreTranslateMessage(win::MSG* msg) override;

    // -1 before the first tab.
    int32_t GetCurrentType() const { return mCurrentType; }
    // The caption of a tab kind, empty for none.
    std::string GetCaption(int32_t usingType) const;
    const std::vector<std::unique_ptr<TabButtonItem>>& GetItems() const { return mTabButtonItems; }

protected:
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
    void CreateChildren() override;
    void DestroyChildren() override;

private:
    void OnSelectTab(Event* event);

    std::vector<std::unique_ptr<TabButtonItem>> mTabButtonItems;
    ui::ToolTipCtrl mToolTip;
    int32_t mCurrentType = -1;
};

}  // namespace tavlin
