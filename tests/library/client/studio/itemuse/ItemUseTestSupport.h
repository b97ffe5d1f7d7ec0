#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/net/ItemInfos.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/TvThreadManager.h"
#include "library/client/render/DxReset.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/SpriteManager.h"
#include "library/client/session/SessionHooks.h"
#include "library/client/studio/itemuse/SelfFigure.h"
#include "library/client/studio/window/ConfirmBox.h"
#include "library/client/ui/DialogManager.h"
#include "library/common/ClientOptions.h"
#include "library/common/Event.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"
#include "tests/library/client/net/LinkTestSupport.h"
#include "tests/library/client/resource/ScriptedFigureResources.h"
#include "tests/library/client/session/SessionTestSupport.h"
#include "tests/library/common/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Wait.h"
#include "tools/testservice/web/WebHost.h"

namespace tavlin::test {

// The session frame with a sprite manager, for the compose scene's figure.
class ItemUseApplication : public SessionApplication {
public:
    // DxResetManger comes up before the sprite manager and goes down after it, so the sprites live
    // entirely within its lifetime.
    ItemUseApplication() {
        DxResetManger::Create();
        sprites = std::make_unique<SpriteManager>(nullptr);
    }
    ~ItemUseApplication() override {
        // The constructor's order reversed: the sprites are deleted while their manager still
        // exists, then the manager goes, then DxResetManger.
        sprites->DeleteAllSprites();
        sprites.reset();
        DxResetManger::Destroy();
    }
    SpriteManager* GetSpriteManager() override { return sprites.get(); }
    UploadSnapshotLogic* GetUploadSnapshotLogic() override { return uploader; }
    TvThreadManager* GetThreadManager() override { return transfers; }

    std::unique_ptr<SpriteManager> sprites;
    // Both pointers are borrowed: whoever sets one keeps ownership and must keep the object alive
    // while the frame can hand it out. Until then the getters return null.
    UploadSnapshotLogic* uploader = nullptr;
    TvThreadManager* transfers = nullptr;
};

// The member's desktop figure: a role the test dresses, and the rebuilds asked of it.
class FakeSelfFigure : public SelfFigure {
public:
    FakeSelfFigure() { Install(this); }
    ~FakeSelfFigure() override { Install(nullptr); }
    // Setting present to false plays the case of a member without a desktop figure.
    Role* GetRole() override { return present ? &role : nullptr; }
    // Records the outfit without dressing the role, so role keeps what the test put on it; a test
    // that needs both in step calls Wear itself.
    void Replace(const ItemInfos& items) override { rebuilds.push_back(items); }

    Role role{2};
    bool present = true;
    std::vector<ItemInfos> rebuilds;
};

struct Prompt {
    std::string text;
    bool modal = false;
    uint32_t milliseconds = 0;
};

// Builds an item record whose resource name follows from the template, so template 40 gets "r40".
// The default id of 0 stands for a record without an owned item, as in a shop listing.
inline ItemInfo Item(int32_t templateId, int32_t type, int32_t part, const std::string& name, int32_t id = 0,
                     int32_t price = 0) {
    ItemInfo item;
    item.templateId = templateId;
    item.itemType = type;
    item.part = part;
    item.name = name;
    item.resName = "r" + std::to_string(templateId);
    item.checksum = "001=a";
    item.id = id;
    item.price = price;
    return item;
}

constexpr int32_t kDefaultBody = 1865;  // the default female body card

// The item logics over a compose scene whose figure "me" (body type 1) loads from scripted
// resources, with the member's desktop figure faked, the confirm box real, and the prompts, the
// requests on channel 2 and the user-interface events recorded. Replies are sent as the presence
// link sends them.
// Transfers against the stand-in web host, its files under a folder of the test's.
class StandInWeb {
protected:
    bool StartWeb(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder / "www");
        web = std::make_unique<testservice::WebHost>((folder / "www").string());
        // On failure transfers is not created, so a test must check the result before it calls
        // DeliverUntil.
        if (!web->Start()) return false;
        TransferSettings settings;
        // The host option is read through this object at the time of the call, so web has to stay
        // alive as long as transfers does.
        settings.webHost = [this] { return web->GetHostOption(); };
        // A constant in place of a random number keeps runs repeatable.
        settings.nextRandom = [] { return 0; };
        settings.localFolder = folder.string();
        transfers = std::make_unique<TvThreadManager>(settings);
        return true;
    }
    void StopWeb() {
        // Transfers go first because their settings ask web for its host option.
        transfers.reset();
        web.reset();
    }
    // Delivers finished transfers until `done` holds (at most some five seconds).
    ::testing::AssertionResult DeliverUntil(const std::function<bool()>& done) {
        return tavlin::test::WaitUntil(done, [&] { transfers->DeliverResults(); });
    }

    // Declared before transfers, so that even without StopWeb the members are destroyed in the
    // needed order: transfers first, then web.
    std::unique_ptr<testservice::WebHost> web;
    std::unique_ptr<TvThreadManager> transfers;
};

// Fixture base for the item logics. A derived fixture calls this SetUp before it attaches a logic,
// and detaches the logic before this TearDown, while the scene and the desktop figure are still
// set up.
class ItemUseTest : public SessionTest<ItemUseApplication> {
protected:
    // Members are initialised in declaration order, so temp, declared above both, already exists
    // when folder and resources take their paths from it.
    ItemUseTest() : folder(temp.Dir()), resources(temp.Path()) {}

    void SetUp() override {
        SessionTest::SetUp();
        ConfirmBox::InstallHooks();
        // Evaluated when called, so it does not matter that the desktop role puts its body card on
        // further down.
        GetSessionHooks().defaultBodyCard = [this]() -> const ItemInfo* { return self.role.GetBodycardItem(); };
        Helper::Hooks().promptBox = [this](const std::string& text, win::HWND, bool modal, uint32_t milliseconds) {
            prompts.push_back({text, modal, milliseconds});
        };
        UserInfo& user = UserInfo::GetInstance();
        user.mAccountId = 1000;
        user.mSessionId = "ab";
        user.mTokens = 100;
        user.mGender = 0;
        self.role.mName = "self";
        self.role.Wear(Item(kDefaultBody, 6, 0, "body"));
        // The resources have to be in place before BuildScene, which makes the figure load from
        // them.
        scene.SetFigureResources(&resources);
        Role role(7);
        role.mBodyType = 1;
        role.mName = "me";
        role.mBodycardId = kDefaultBody;
        role.Wear(Item(kDefaultBody, 6, 0, "body"));
        scene.BuildScene(role, 1);
        // Without this the figure would still be loading when a test starts, and a save would meet
        // the loading prompt instead of the confirmation.
        Settle();
    }
    void TearDown() override {
        ConfirmBox::DestroyInstance();
        DialogManager::GetInstance().DestroyAllDialogs();
        // The hook captures this fixture and must not survive it.
        Helper::Hooks().promptBox = nullptr;
        SessionTest::TearDown();
    }

    // Answers every load of the figure.
    void Settle() { resources.AnswerAll(); }
    Role* Edited() { return scene.GetScene()->GetFirstRole(); }
    // Makes the edited and the desktop figure agree on an item; changing one of them afterwards
    // gives a save a difference to send.
    void WearOnBoth(const ItemInfo& item) {
        Edited()->Wear(item);
        self.role.Wear(item);
    }
    std::vector<int32_t> Sent() const { return sent; }
    int Count(int32_t code) const { return static_cast<int>(std::count(sent.begin(), sent.end(), code)); }
    int CountUi(int32_t code) const { return static_cast<int>(std::count(ui.begin(), ui.end(), code)); }
    // The sequence id of the last request of the code.
    int32_t SeqOf(int32_t code) const {
        auto found = seqIds.find(code);
        // -1 means that no sequence id has been recorded for this code.
        return found != seqIds.end() ? found->second : -1;
    }
    template <class R>
    void Reply(int32_t code, R record, int32_t result = 0) {
        // The event carries pointers to this call's own copies of record and result, valid just
        // until the dispatch returns; a handler that needs them later has to copy them.
        Helper::DispatchEvent(MakeNetworkEvent(code, &record, &record.seqId, &result));
    }
    void Ui(int32_t code, const UserData& p1 = {}) { Helper::SendEvent(EventType::UserInterface, code, p1); }
    static ConfirmBox* Box() { return ConfirmBox::GetInstance(); }
    static bool BoxShown() { return ConfirmBox::IsShown(); }
    static void PressOk() { Box()->OnOK(); }
    static void PressCancel() { Box()->OnCancel(); }
    std::vector<std::string> PromptTexts() const {
        std::vector<std::string> texts;
        for (const Prompt& p : prompts) texts.push_back(p.text);
        return texts;
    }
    static std::string Text(int32_t id) { return Helper::LoadResourceString(id); }
    // Delivers the queued events.
    void DeliverQueued() { mApp.dispatcher.DispatchAll(); }

    LogCapture log;
    TempFolder temp{"tavlin_item_use"};
    std::filesystem::path folder;
    ScriptedFigureResources resources;
    ComposeSceneLogic scene;
    FakeSelfFigure self;
    std::vector<Prompt> prompts;
    bool userChanged = true;  // the answer to UEC::IsUserAction
    std::vector<int32_t> sent;
    std::vector<int32_t> ui;
    // The latest sequence id per event code, written by both probes. A repeated request overwrites
    // the earlier id, so a reply built from it answers the newest one.
    std::map<int32_t, int32_t> seqIds;
    std::vector<std::vector<int32_t>> lists;  // the template ids of each LEC::BuyItemReq
    UseAspectReq lastUseAspect;
    std::vector<ItemInfos> tried;  // LEC::TryBodycardContent
    // The body value sent with each entry of tried, at the same index.
    std::vector<int32_t> triedBody;
    // The probes come last among the members, so the lists they write to are constructed before
    // them and destroyed after them.
    EventProbe logicProbe{mApp.dispatcher, EventType::Logic, [this](Event* e) { OnLogic(e); }};
    EventProbe uiProbe{mApp.dispatcher, EventType::UserInterface, [this](Event* e) {
                           ui.push_back(e->GetCode());
                           // This event is a question: it carries a pointer to a bool, and the
                           // answer is written through it. Setting userChanged to false thus plays
                           // an unchanged figure.
                           if (e->GetCode() == UEC::IsUserAction) *PointerParam<bool>(e->GetUserData()) = userChanged;
                           if (e->GetPayload2().Holds<int32_t*>()) seqIds[e->GetCode()] = *PointerParam<int32_t>(e->GetPayload2());
                       }};

private:
    // Logs the code first, then looks for the sequence id. Some requests, such as GetPurchaseCar,
    // carry it as a pointer in the second payload; the cases below that set seqIds read it from
    // the request record instead.
    void OnLogic(Event* e) {
        const int32_t code = e->GetCode();
        sent.push_back(code);
        if (e->GetPayload2().Holds<int32_t*>()) {
            if (const int32_t* id = PointerParam<int32_t>(e->GetPayload2())) seqIds[code] = *id;
        }
        switch (code) {
            case LEC::GetItemInfoList: seqIds[code] = PointerParam<ItemInfoListReq>(e->GetUserData())->seqId; break;
            case LEC::GetUserItem: seqIds[code] = PointerParam<UserItemsReq>(e->GetUserData())->seqId; break;
            case LEC::GetBodycardContent: seqIds[code] = PointerParam<GetBodycardContentReq>(e->GetUserData())->seqId; break;
            case LEC::GetDefaultBody: seqIds[code] = PointerParam<DefaultBodyReq>(e->GetUserData())->seqId; break;
            case LEC::UseAspectReq:
                // Copied as a whole, because the event gives a pointer to the sender's record and
                // tests look at it after the event is over.
                lastUseAspect = *PointerParam<UseAspectReq>(e->GetUserData());
                seqIds[code] = lastUseAspect.seqId;
                break;
            case LEC::UseBodyCardReq: seqIds[code] = PointerParam<UseBodycardReq>(e->GetUserData())->seqId; break;
            case LEC::BuyItemReq: {
                std::vector<int32_t> ids;
                // The template ids are taken out at once, in the request's order, so tests can
                // compare lists without holding on to the item pointers.
                for (const ItemInfo* item : *PointerParam<std::vector<ItemInfo*>>(e->GetUserData())) {
                    ids.push_back(item->GetTemplateId());
                }
                lists.push_back(ids);
                break;
            }
            case LEC::TryBodycardContent:
                tried.push_back(*PointerParam<ItemInfos>(e->GetUserData()));
                triedBody.push_back(*PointerParam<int32_t>(e->GetPayload3()));
                break;
            default: break;
        }
    }
};

}  // namespace tavlin::test
