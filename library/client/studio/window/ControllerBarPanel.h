#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/client/net/PresenceResponses.h"
#include "library/client/studio/logic/CategoryTree.h"
#include "library/client/ui/ControlBar.h"
#include "library/client/ui/PanelWnd.h"
#include "library/common/IEventHandler.h"

namespace tavlin {

class TreeBarPanel;

// The bar of material-kind sections of a studio tab: a click on a section's caption changes the
// kind through the category logic, asking first (in the confirm box) when the figure has unsaved
// changes; the open section follows the kind. Every section's caption and panel carry the kind as
// their control id. Main thread only.
class CategoryControlBar : public ControlBar, public IEventHandler {
public:
    // On channels 2 and 5 from construction.
    CategoryControlBar();
    ~CategoryControlBar() override;
    std::string_view GetRuntimeClassName() const override { return "CategoryControlBar"; }

    void Handle(Event* event) override;
    // Opens the kind's section and announces the kind (UEC::SelectCategoryType); nothing without one.
    void SelectType(int32_t type);
    // True when the confirm box was opened and the change waits for it.
    bool ConfirmChangeType(int32_t type);
    // The panel of a kind's section, or null.
    TreeBarPanel* GetSectionPanel(int32_t kind) const;

protected:
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;

private:
    void OnSelectCategoryTreeItem(Event* event);
};

// One section's panel: the category tree of its kind.
class TreeBarPanel : public PanelWnd {
public:
    static constexpr int32_t kTreeSkinId = 18;

    std::string_view GetRuntimeClassName() const override { return "TreeBarPanel"; }

    // Adds the categories in order, parents first; false at the first one refused ("fail add tree"
    // and its name are logged, the rest is not added).
    bool UpdateCategories(const std::vector<CategoryData>& categories);
    // Selects the category of the id unless the tree asks for a confirmation first.
    void SelectCategory(int32_t categoryId);
    CategoryTree& GetTree() { return mCategoryTree; }

protected:
    void CreateChildren() override;
    void DestroyChildren() override;
    void OnSize(win::UINT type, int cx, int cy) override;

private:
    CategoryTree mCategoryTree;
};

// The panel on the left of a material tab that holds its category bar, builds the tab's sections
// and fills each section's tree from the category logic's category events.
class ControllerBarPanel : public PanelWnd, public IEventHandler {
public:
    static constexpr win::UINT kBarId = 2;
    static constexpr int32_t kCaptionHeight = 23;

    ControllerBarPanel();
    ~ControllerBarPanel() override;
    std::string_view GetRuntimeClassName() const override { return "ControllerBarPanel"; }

    // The section's index, or -1 when its caption cannot be made.
    int32_t AddCategoryTree(int32_t kind, int32_t skinId);
    void AddMovieTrees();
    void AddCastTrees();
    void AddPackTree();
    void AddExpressionTree();
    // As if the kind's caption were clicked.
    void SelectCategoryType(int32_t kind);
    void UpdateCategories(int32_t kind, Event* event);
    void Handle(Event* event) override;

    CategoryControlBar& GetBar() { return *mBar; }

protected:
    void CreateChildren() override;
    void DestroyChildren() override;

private:
    std::unique_ptr<CategoryControlBar> mBar;
};

}  // namespace tavlin
