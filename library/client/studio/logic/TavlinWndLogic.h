#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "library/client/scene/WndSceneLogic.h"
#include "library/client/studio/logic/ItemDragManager.h"
#include "library/common/IEventHandler.h"
#include "library/common/UsingType.h"

namespace tavlin {

class MaterialWndManager;

// The material panels' cell pool is a window class of the studio window library, which fills these
// at start; while they are empty the studio window logic holds no pool.
struct MaterialWndPoolHooks {
    std::function<MaterialWndManager*(ItemDragManager*)> create;
    std::function<void(MaterialWndManager*)> destroy;
};
MaterialWndPoolHooks& GetMaterialWndPoolHooks();

// What the studio window logic asks of its window: drop the main panel of the tab being left, and
// show the main panel of a tab kind. The studio window implements it.
class ITavlinWndPanels {
public:
    virtual ~ITavlinWndPanels() = default;
    virtual void DestroyActivePanel() = 0;
    virtual void ShowMainPanel(int32_t usingType) = 0;
};

// The logic behind the studio window: the open tab kind and the logic of that tab, switched on the
// tab panel's request (old panel, old logic, new logic, Enter, new panel, Activate), answers to the
// tab-kind queries, the token refresh and the studio's drag broker. Registered on channels 5 and 2 from construction, so it
// sees each event before the studio window. Main thread only.
class TavlinWndLogic : public IEventHandler, public IItemDragStrategy {
public:
    // The owner is not owned and outlives this object.
    explicit TavlinWndLogic(ITavlinWndPanels* owner);
    // Frees the finished purchase steps, leaves the tab as a switch does, unregisters.
    ~TavlinWndLogic() override;
    TavlinWndLogic(const TavlinWndLogic&) = delete;
    TavlinWndLogic& operator=(const TavlinWndLogic&) = delete;

    void Handle(Event* event) override;
    // Every drag may begin and go on.
    bool CanBeginDrag(DragableWnd*, int32_t) override { return true; }
    bool CanDragMove(DragableWnd*, int32_t, int32_t, int32_t) override { return true; }

    // 0 before the first tab.
    int32_t GetUsingType() const { return mUsingType; }
    TabLogicBase* GetTabLogic() const { return mTabLogic.get(); }
    // The one drag broker of the studio, handed out on UEC::GetItemDragManager.
    ItemDragManager* GetItemDragManager() const { return mItemDragManager.get(); }
    // The cell pool of the material panels, handed out on UEC::GetMaterialIManager; null without hooks.
    MaterialWndManager* GetMaterialWndManager() const { return mMaterialWndManager; }

private:
    void OnSelectTab(Event* event);
    void OnUINeedChangeUsingTab(Event* event);
    void OnGetUsingType(Event* event);
    void OnUIGetItemDragManager(Event* event);
    void OnUIGetMaterialIManager(Event* event);
    void OnRefreshToken();
    void DeleteAllLogic();

    ITavlinWndPanels* mOwner = nullptr;
    std::unique_ptr<TabLogicBase> mTabLogic;
    int32_t mUsingType = 0;
    std::unique_ptr<ItemDragManager> mItemDragManager;
    MaterialWndManager* mMaterialWndManager = nullptr;
};

}  // namespace tavlin
