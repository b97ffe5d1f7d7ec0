#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceLinkman.h"
#include "library/client/studio/logic/TreeItemInfo.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/UEC.h"
#include "library/common/UsingType.h"
#include "tests/library/client/net/LinkTestSupport.h"
#include "tests/library/client/net/PresenceTestSupport.h"
#include "tests/library/common/TestApplication.h"
#include "tests/support/Wait.h"
#include "tools/testservice/PresenceServer.h"

namespace tavlin::test {

// One logic event as a receiver reads it during its delivery.
struct Seen {
    int32_t code = 0;
    int32_t value = 0;  // p1 as an int (kinds), or the request's page
    int32_t value3 = 0;  // p3 as an int (tree item, category), or the request's page size
    int32_t page = -1;  // list events: *p2
    int32_t pageCount = -1;  // list events: *p3
    std::vector<int32_t> ids;  // list events: template ids (scripts: media ids); requests: their fields
};

// Records the category logic's notices, requests and lists on channel 2 and answers the body-type
// question with `bodyType`.
class LogicRecorder {
public:
    explicit LogicRecorder(EventDispatcher& dispatcher)
        : mProbe(dispatcher, EventType::Logic, [this](Event* e) { Record(e); }) {}

    std::vector<Seen> seen;
    int32_t bodyType = 1;

    // The events of one code, in order.
    std::vector<Seen> Of(int32_t code) const {
        std::vector<Seen> of;
        for (const Seen& s : seen) {
            if (s.code == code) of.push_back(s);
        }
        return of;
    }
    size_t Count(int32_t code) const { return Of(code).size(); }

private:
    template <class T>
    static void ListIds(Event* e, Seen& s, int32_t (*id)(const T&)) {
        if (const auto* items = PointerParam<std::vector<T*>>(e->GetUserData())) {
            for (const T* item : *items) s.ids.push_back(id(*item));
        }
        if (const int32_t* page = PointerParam<int32_t>(e->GetPayload2())) s.page = *page;
        if (const int32_t* count = PointerParam<int32_t>(e->GetPayload3())) s.pageCount = *count;
    }

    void Record(Event* e) {
        Seen s;
        s.code = e->GetCode();
        switch (e->GetCode()) {
            case LEC::GetPreviewRoleBodyType:
                if (int32_t* answer = PointerParam<int32_t>(e->GetUserData())) *answer = bodyType;
                return;
            case LEC::SelectCategoryType:
            case LEC::SelectCategoryTreeItem: {
                CategoryType::Enum kind{};
                e->GetUserData().Get(kind);
                s.value = kind;
                e->GetPayload3().Get(s.value3);
                break;
            }
            case LEC::SelectCategoryItem: {
                CategoryType::Enum kind{};
                e->GetUserData().Get(kind);
                s.value = kind;
                e->GetPayload3().Get(s.value3);
                break;
            }
            case LEC::UpdateScriptList:
                ListIds<ScriptItemInfo>(e, s, [](const ScriptItemInfo& i) { return i.mediaId; });
                break;
            case LEC::UpdateAnimationList:
            case LEC::UpdateBackgroundList:
            case LEC::UpdateAspectList:
            case LEC::UpdateBodyCardList:
            case LEC::UpdateFaceList:
            case LEC::UpdatePackList:
            case LEC::UpdateExpressionList:
                ListIds<ItemInfo>(e, s, [](const ItemInfo& i) { return i.templateId; });
                break;
            case LEC::GetAspectList:
                if (const auto* r = PointerParam<AspectListReq>(e->GetUserData())) {
                    s.ids = {r->categoryId, r->subCategoryId, r->bodyType, r->page, r->pageSize};
                    s.value = r->page;
                }
                break;
            case LEC::GetAnimationList:
                if (const auto* r = PointerParam<AnimationListReq>(e->GetUserData())) {
                    s.ids = {r->categoryId, r->subCategoryId, r->bodyType, r->page, r->pageSize};
                    s.value = r->page;
                }
                break;
            case LEC::GetPackAspectList:
                if (const auto* r = PointerParam<AspectPackReq>(e->GetUserData())) {
                    s.ids = {r->page, r->pageSize, r->bodyType, r->filter};
                }
                break;
            case LEC::GetPackBodyCardList:
                if (const auto* r = PointerParam<BodycardPackReq>(e->GetUserData())) s.ids = {r->page, r->pageSize};
                break;
            case LEC::DisableThumbnail:
                if (const auto* flags = PointerParam<std::vector<int32_t>>(e->GetUserData())) s.ids = *flags;
                break;
            default: break;
        }
        seen.push_back(s);
    }

    EventProbe mProbe;
};

// A window request (channel 5) with its payloads, delivered at once.
inline void SendUi(EventDispatcher& dispatcher, int32_t code, const UserData& p1 = {}, const UserData& p2 = {},
                   const UserData& p3 = {}) {
    Event* event = Event::Acquire();
    event->SetType(EventType::UserInterface);
    event->SetCode(code);
    event->SetUserData(p1);
    event->SetPayload2(p2);
    event->SetPayload3(p3);
    dispatcher.Send(event);
}

// Waits, bounded, until the condition holds.
inline ::testing::AssertionResult WaitUntil(const std::function<bool()>& done, uint32_t milliseconds) {
    return WaitUntil(done, std::chrono::milliseconds(milliseconds), std::chrono::milliseconds(2));
}

inline CategoryData Category(int32_t id, int32_t parentId, const std::string& name, int32_t introId = 0) {
    return CategoryData{id, parentId, introId, name};
}

inline ItemInfo CatalogueRecord(int32_t templateId, const std::string& name, int32_t introId = 0) {
    ItemInfo item;
    item.templateId = templateId;
    item.name = name;
    item.number5 = introId;
    return item;
}

// A small catalogue: dress-up items in two categories (30 tops for body type 1 under 上衣 > T恤, a hat
// for every body), motions for two body types, cards, faces, scripts, introductions and a backpack.
testservice::PresenceCatalogue TestCatalogue();

// The presence link against the stand-in presence server with the test catalogue, on the test's
// application frame.
class StudioLinkTest : public LoopbackTest {
protected:
    void SetUp() override;
    void TearDown() override {
        mLink.Fini();
        if (mServer) mServer->Stop();
        Helper::SetStringResourceSource(nullptr);
        LoopbackTest::TearDown();
    }
    // Lets the next reply of the server reach the logics.
    void Reply() { ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs)); }

    TestApplication mApp;
    PresenceLinkman mLink{mApp.dispatcher};
    std::unique_ptr<testservice::PresenceServer> mServer;
    LogicRecorder mRecorder{mApp.dispatcher};
};

}  // namespace tavlin::test
