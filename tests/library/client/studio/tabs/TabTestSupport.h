/*
 * Sets up a render application, a member's desktop figure and scripted figure resources, so that
 * tab logics can be exercised by sending events. TabLogicTest ties them together: its constructor
 * prepares the DesktopLogic singleton, DressDesktop sends the role and then its items as network
 * events, and Settle alternates between dispatching and answering loads. LogicJournal records the
 * logic channel meanwhile and answers one query on it. The singleton and the hooks outlive a
 * fixture, so the destructor has to reset them for the next test.
 */
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "library/client/desktop/DesktopLogic.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/scene/DesktopFigureLookup.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneLogic.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/SpriteManager.h"
#include "library/client/scene/Viewers.h"
#include "library/client/session/SessionHooks.h"
#include "library/client/ui/PiercedTargetWindow.h"
#include "library/client/ui/WndZOrderManager.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "library/common/Random.h"
#include "tests/library/client/render/RenderTestSupport.h"
#include "tests/library/client/resource/ScriptedFigureResources.h"
#include "tests/library/client/scene/SceneTestSupport.h"
#include "tests/library/client/ui/ProgramHome.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin::test {

constexpr int32_t kMember = 1000;
constexpr int32_t kDefaultBody = 1865;  // the default female body card
constexpr int32_t kShirt = 5, kHat = 6, kWave = 10, kPirate = 2001;

// The render frame on a 1024 x 768 screen with a sprite manager and z-order groups, for the
// member's desktop figure and the tab's preview scene.
class TabApplication : public RenderApplication {
public:
    // The viewer factory is in place before TabLogicTest creates the device.
    TabApplication() : RenderApplication(SIZE{1024, 768}) { engine->SetViewerFactory(&CreateSceneViewer); }
    // The destructor body runs before members and the base are destroyed, so the sprites go while
    // the engine still exists.
    ~TabApplication() override { sprites.DeleteAllSprites(); }
    SpriteManager* GetSpriteManager() override { return &sprites; }
    Random* GetRandom() override { return &random; }
    WndZOrderManager* GetWndZOrderManager() override { return &zOrder; }
    SoundEngine* GetSoundEngine() override { return sound; }
    TvThreadManager* GetThreadManager() override { return transfers; }

    SpriteManager sprites{nullptr};
    SoundEngine* sound = nullptr;
    TvThreadManager* transfers = nullptr;
    WndZOrderManager zOrder;
    Random random{7};
};

// Every channel-2 code sent, in order.
class LogicJournal : public IEventHandler {
public:
    void Handle(Event* event) override {
        codes.push_back(event->GetCode());
        // The sender passes a pointer to be filled and reads it after delivery; without a pointer
        // the code is just recorded.
        if (event->GetCode() == LEC::GetNeedSelectCategoryType) {
            if (int32_t* kind = PointerParam<int32_t>(event->GetUserData())) *kind = preselect;
        }
        if (event->GetCode() == LEC::DefaultSelectCategoryType) {
            // Here the kind arrives by value, unlike the query above, whose payload is a place for
            // the answer.
            preselected.push_back(*event->GetUserData().Get<CategoryType::Enum>());
        }
    }
    int Count(int32_t code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }

    std::vector<int32_t> codes;
    int32_t preselect = 0;  // the main window's answer to LEC::GetNeedSelectCategoryType
    std::vector<int32_t> preselected;
};

// Member 1000 signed in with a desktop figure (body card, shirt, an animation) that loads from
// scripted resources; the tab's scene loads from the same.
class TabLogicTest : public ::testing::Test {
protected:
    // The comma operator creates the cfg folder before its path reaches resources; home is
    // declared earlier, so its path is ready by then.
    TabLogicTest()
        : resources((std::filesystem::create_directories(home.Path() + "cfg"), home.Path() + "cfg/")) {
        EXPECT_TRUE(app.engine->CreateDevice());
        app.clock.Start();
        InstallPiercedTargetWindows();
        resources.configs["000_shirt"] = "[Mesh]\nshirt.x=\n";
        resources.configs["000_hat"] = "[Mesh]\nhat.x=\n";
        app.dispatcher.Register(EventType::Logic, &journal);
        DesktopLogic::ResetFirstLoadForTests();
        DesktopLogic::Instance()->SetFigureResources(&resources);
        DesktopLogic::Instance()->Init();
    }
    ~TabLogicTest() override {
        // The singleton was given the address of resources, which dies with this fixture, so it
        // has to end first.
        DesktopLogic::Fini();
        app.Tick(33);  // the finished loads delete themselves
        // The journal is destroyed before app, whose dispatcher would otherwise keep a pointer to
        // a dead handler.
        app.dispatcher.UnregisterAll(&journal);
        DesktopFigureLookup::Set(nullptr);
        SceneLogic::SetSelfRoleNameSource(nullptr);
        GetSessionHooks().isDefaultLoaded = nullptr;
        GetSessionHooks().defaultBodyCard = nullptr;
        RemovePiercedTargetWindows();
    }

    static ItemInfo Card(int32_t templateId) {
        return MakeItem(templateId, 6, 0, "card" + std::to_string(templateId));
    }
    // The member's desktop figure wearing the items.
    void DressDesktop(std::vector<ItemInfo> items = {Card(kDefaultBody), MakeItem(kShirt, 1, 3, "shirt"),
                                                     MakeItem(kWave, 3, 0, "wave")}) {
        RoleInfo info;
        info.userId = 5;  // the signed-in member's id replaces it
        info.bodyType = 1;
        info.name = "me";
        // The role comes first and its loads are answered before the items follow. Both events
        // carry addresses of locals, so Settle drains the queue before this method returns.
        app.dispatcher.Send(MakeNetworkEvent(NEC::RoleInf, &info));
        resources.AnswerAll();
        app.dispatcher.Send(MakeNetworkEvent(NEC::UsingItemInf, &items));
        Settle();
    }
    Role* DesktopRole() {
        RoleSprite* sprite = DesktopLogic::Instance()->GetDefaultRoleSprite();
        return sprite ? sprite->GetRole() : nullptr;
    }
    // Answers every load and delivers what was queued.
    void Settle() {
        app.dispatcher.DispatchAll();
        // An answered load can lead to further requests, hence the rounds. The limit of ten keeps
        // a load that asks again and again from hanging the test.
        for (int i = 0; i < 10 && !resources.requests.empty(); ++i) {
            resources.AnswerAll();
            app.dispatcher.DispatchAll();
        }
    }
    // True when the handler is on the network channel (all item logics listen there).
    bool Listens(IEventHandler* handler) {
        // Unregister's result serves as the membership test, so a handler that was found must be
        // registered again or asking would remove it.
        if (!app.dispatcher.Unregister(EventType::Network, handler)) return false;
        app.dispatcher.Register(EventType::Network, handler);
        return true;
    }
    static std::vector<int32_t> Ids(Role* role) {
        std::vector<int32_t> ids;
        // A missing role gives an empty list, so the result of DesktopRole can be passed in
        // unchecked.
        if (!role) return ids;
        ItemInfos::Iterator it(role->mItems);
        while (const ItemInfo* item = it.Next()) ids.push_back(item->GetTemplateId());
        return ids;
    }

    // The declaration order matters: resources takes its path from home, and the journal must be
    // gone before app.
    ProgramHome home{kMember};
    LogCapture log{LogLevel::Debug};
    TabApplication app;
    ScriptedFigureResources resources;
    LogicJournal journal;
};

}  // namespace tavlin::test
