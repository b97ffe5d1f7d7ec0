#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/client/desktop/IdleLogic.h"
#include "library/client/desktop/SceneLogicAdapter.h"
#include "library/client/render/DxReset.h"
#include "library/client/scene/ISpriteListener.h"
#include "library/client/scene/PlayerAnimationLogic.h"
#include "library/client/scene/PlayerResPreloader.h"
#include "library/client/session/SpriteMenuShower.h"
#include "library/common/IEventHandler.h"
#include "platform/win/Types.h"

namespace tavlin {

class FigureResources;
class ItemInfo;
class ItemInfos;
class RoleSprite;
class SceneSprite;
struct PetChangeAppearanceInf;
struct PlayerChangeAppearanceInf;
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
    // The next own figure loaded is announced again, as the first of the process (tests).
    static void ResetFirstLoadForTests();

    void Handle(Event* event) override;
    void OnSpriteNotify(Sprite*, int32_t, void*) override {}
    // Every figure rebuilds its sprites, in ascending user-id order.
    bool AfterReset() override;
    bool BeforeReset() override { return true; }

    // The figure's scene logic or null (a debug line).
    SceneLogicAdapter* GetSceneLogic(int32_t userId);
    SceneLogicAdapter* GetDefaultSceneLogic();
    // The own figure's menus, the chat-target button and the player information window.
    SpriteMenuShower& GetSpriteMenuShower() { return *mSpriteMenuShower; }
    bool IsDefaultLoaded();
    RoleSprite* GetDefaultRoleSprite();
    bool GetShowSelf() const;
    std::string GetDefaultRoleName();
    // The fourth integer of the role record the own figure was last built from.
    int32_t GetSelfRoleNumber() const { return mSelfRoleNumber; }
    // Dresses the own figure; the first dressing of the run queues LEC::FirstUserLoaded.
    void ReplaceSelfRole(const ItemInfos& items);
    void ResetRoleArea(int32_t userId);
    // Creates, places, dresses and names another member's figure; an existing one keeps its look and
    // place. Either way the name tag and the visibility follow the chat room and the pets.
    void AddPlayer(const RoleInfo& info, const std::vector<ItemInfo>& items);
    // Dresses another member's figure anew; its place, tag and visibility stay.
    void UpdateScene(int32_t userId, const std::vector<ItemInfo>& items);
    // Deletes the figure unless the member is still in the chat room or shown through pets.
    void RemovePlayerIfUnused(int32_t userId);
    void ShowAllPlayers(bool show);
    // The own figure's head point raised by half a window; false without the figure.
    bool GetHeadPoint(win::POINT& point);
    // The top-left of a popup message centred 10 pixels above the own figure's window; false without it.
    bool GetPopWndPosition(win::POINT& point);
    // Plays an animation item on the figure (its player made on first use), the paired item (0 for
    // none) along with it; refused with a debug line while a forced one plays and this one is not
    // forced. Id 0 does nothing.
    void PlayAnimation(int32_t userId, int32_t animationId, int32_t pairedId, bool force, bool repeat,
                       int32_t serial);
    // Plays an interactive prop on the figure, as PlayAnimation does: the two picture animations and
    // the sound with it, the idle prop after it, the text in a bubble over the figure.
    void PlayInterprop(int32_t userId, int32_t interPropId, int32_t pictureAnimId1, int32_t pictureAnimId2,
                       int32_t soundId, const std::string& text, bool force, int32_t serial, int32_t idlePropId);
    // Stops the figure's film when it plays that prop; another one goes on.
    void StopInterprop(int32_t userId, int32_t interPropId);
    // Lets the running film end and unforced requests in again.
    void StopAnimation(int32_t userId);
    void ResetPlayerAnimation(int32_t userId);
    void DeletePlayerAnimation(int32_t userId);
    // The figure's animation player, or null.
    PlayerAnimationLogic* GetPlayerAnimation(int32_t userId);
    // Preloads the member's items for the request id: a pending preload of the same member and items
    // takes the id as well, else a new one starts. Its result is LEC::PlayerPreloadDone or Failed.
    void PreloadPlayer(int32_t userId, const std::vector<int32_t>& itemIds, int32_t seqId);
    size_t GetPreloadCount() const { return mPlayerResPreloaders.size(); }
    IdleLogic& GetIdleLogic() { return *mIdleLogic; }
    // Shows or hides the own figure and says so, unless the member is in a chat room.
    void ShowSelf(bool show);
    // Appends the user ids of all figures in ascending order.
    void GetPlayerIds(std::vector<int32_t>& ids) const;

    // The answers of the chat room and the pets; false when nobody answers.
    static bool IsChatPlayer(int32_t userId);
    static bool IsPetPlayerShow(int32_t userId);
    static bool IsChatIsVisible();

    // Where the figures made from now on load from; null for the process's resource manager.
    void SetFigureResources(FigureResources* resources) { mFigureResources = resources; }

private:
    std::vector<win::RECT> FigureRects(int32_t except) const;

    DesktopLogic()
        : mSpriteMenuShower(std::make_unique<SpriteMenuShower>()), mIdleLogic(std::make_unique<IdleLogic>()) {}
    ~DesktopLogic() override;

    // The figure's player, made on first use and reset for a new request; null (a debug line) while a
    // forced performance keeps this unforced one out.
    PlayerAnimationLogic* TakePlayer(int32_t userId, bool force);
    // The own figure's scene sprite, or null (an error line).
    SceneSprite* GetDefaultSceneSprite();
    void OnNetRoleInf(const RoleInfo* record);
    void OnUIShowSelf(const bool* show);
    void OnNetNotifyUser(const std::string* text);
    // Deletes the preload that waited for the result's request id.
    void OnPlayerPreloadFinished(const int32_t* seqId);
    void OnNetPlayerChangeApperance(const PlayerChangeAppearanceInf* inf);
    void OnNetPetChangeAppearance(const PetChangeAppearanceInf* inf);
    // Starts the dressing of another member's figure.
    void DressVisitor(SceneLogicAdapter& logic, int32_t userId, const std::vector<ItemInfo>& items);
    void OnUIGetPlayerName(const int32_t* userId, std::string* answer);
    void OnVisitorLoaded(int32_t userId);
    // The free place for a new figure among the existing ones.
    win::POINT GetIdleSenceSprite(int32_t w, int32_t h);
    // Other members' figures that stand over the shown window move to free places clear of our windows.
    void MoveFiguresOffWindow(win::HWND hwnd);
    // Another member's figure that stands over one of our shown windows moves to a free place clear
    // of them; one standing clear, and the member's own figure, stay.
    void MoveFigureOffOurWindows(int32_t userId);
    void OnNetUsingItemInf(const std::vector<ItemInfo>* items);
    void OnSelfLoaded();
    void OnSpriteLoadFailed();
    SceneLogicAdapter* CreateSceneLogic(int32_t userId);
    // The user id as scene and sprite id, a layered target and desktop viewer for the figure, its
    // window in the user's z-order group.
    void MakeDesktopWindow(SceneLogicAdapter& logic, int32_t userId);
    void SetDefaultSceneSpritePopMenu();
    void ClearAll();

    std::unique_ptr<SpriteMenuShower> mSpriteMenuShower;
    std::map<int32_t, std::unique_ptr<SceneLogicAdapter>> mSceneLogics;
    std::map<int32_t, std::unique_ptr<PlayerAnimationLogic>> mPlayerAniLogics;
    std::list<std::unique_ptr<PlayerResPreloader>> mPlayerResPreloaders;
    std::unique_ptr<IdleLogic> mIdleLogic;
    bool mDefaultLoaded = false;
    int32_t mSelfRoleNumber = 0;
    FigureResources* mFigureResources = nullptr;
};

}  // namespace tavlin
