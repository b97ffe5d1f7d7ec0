#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/client/desktop/SceneLogicAdapter.h"
#include "library/client/render/DxReset.h"
#include "library/client/scene/ISpriteListener.h"
#include "library/common/IEventHandler.h"

namespace tavlin {

class FigureResources;
class ItemInfo;
class ItemInfos;
class RoleSprite;
struct RoleInfo;

// The cartoon figures standing on the desktop, one scene logic per user id, each drawn into a
// layered click-through window of its own. The single instance is made by Instance, started by
// Init once the device exists and ended by Fini. Main thread only.
class DesktopLogic : public IEventHandler, public ISpriteListener, public DxResetBase {
public:
    static DesktopLogic* Instance();
    // Registers on channels 1, 4, 5 and 2 and the figure hooks of the other libraries.
    void Init();
    // Deletes every figure and the instance; nothing without one.
    static void Fini();

    void Handle(Event* event) override;
    void OnSpriteNotify(Sprite*, int32_t, void*) override {}
    // Every figure rebuilds its sprites, in ascending user-id order.
    bool AfterReset() override;
    bool BeforeReset() override { return true; }

    // The figure's scene logic or null (a debug line).
    SceneLogicAdapter* GetSceneLogic(int32_t userId);
    SceneLogicAdapter* GetDefaultSceneLogic();
    bool IsDefaultLoaded();
    RoleSprite* GetDefaultRoleSprite();
    bool GetShowSelf() const;
    std::string GetDefaultRoleName();
    // Dresses the own figure; the first dressing of the run queues LEC::FirstUserLoaded.
    void ReplaceSelfRole(const ItemInfos& items);
    void ResetRoleArea(int32_t userId);
    // Shows or hides the own figure and says so, unless the member is in a chat room.
    void ShowSelf(bool show);
    // Appends the user ids of all figures in ascending order.
    void GetPlayerIds(std::vector<int32_t>& ids) const;

    // Where the figures made from now on load from; null for the process's resource manager.
    void SetFigureResources(FigureResources* resources) { mFigureResources = resources; }

private:
    DesktopLogic() = default;
    ~DesktopLogic() override;

    void OnNetRoleInf(const RoleInfo* record);
    void OnUIShowSelf(const bool* show);
    // Whoever answers LEC::IsChatPlayer; false when nobody does.
    static bool IsChatPlayer(int32_t userId);
    void OnNetUsingItemInf(const std::vector<ItemInfo>* items);
    void OnSelfLoaded();
    void OnSpriteLoadFailed();
    SceneLogicAdapter* CreateSceneLogic(int32_t userId);
    // A layered target and desktop viewer for the figure, its window in the user's z-order group.
    void MakeDesktopWindow(SceneLogicAdapter& logic, int32_t userId);
    void SetDefaultSceneSpritePopMenu();
    void ClearAll();

    std::map<int32_t, std::unique_ptr<SceneLogicAdapter>> mSceneLogics;
    bool mDefaultLoaded = false;
    FigureResources* mFigureResources = nullptr;
};

}  // namespace tavlin
