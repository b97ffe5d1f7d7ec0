/*
 * Sends requests to SceneLogic and checks the events that come back. A request carries the
 * caller's id, is announced with a loading event, and ends with a loaded or failed event under the
 * same id. The resource answers are scripted, so the test decides when a load ends: what is seen
 * before AnswerAll was sent by the call itself, what is seen after it by the finished load.
 * Further tests cover callbacks bound to such ids and sprites deleted from within their own
 * notices.
 */
#include <gtest/gtest.h>


#include <filesystem>
#include <string>
#include <vector>

#include "library/client/net/ItemInfo.h"
#include "library/client/resource/RoleSpriteModel.h"
#include "library/client/resource/SpriteEvent.h"
#include "library/client/scene/BgSprite.h"
#include "library/client/scene/ParticleSprite.h"
#include "library/client/scene/ParticleSystem.h"
#include "library/client/scene/PicAnimSprite.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneLogic.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/SpriteLoader.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "tests/library/client/resource/ScriptedFigureResources.h"
#include "tests/library/client/scene/SceneTestSupport.h"
#include "tests/support/TempFolder.h"

namespace tavlin::test {
namespace {

// The scene-logic events in arrival order: code and request id.
class LogicEvents : public IEventHandler {
public:
    struct Seen {
        int32_t code;
        int32_t seqId;
        bool operator==(const Seen&) const = default;
    };
    void Handle(Event* event) override {
        const int32_t code = event->GetCode();
        // Other codes are dropped before the user data is touched, because the next line reads it
        // as an int32_t.
        if (code < LEC::SceneLoading || code > LEC::SceneLoadFailed) return;
        seen.push_back({code, *event->GetUserData().Get<int32_t>()});
    }
    // Swapping empties the record, so each check sees only the events that arrived since the last
    // one.
    std::vector<Seen> Take() {
        std::vector<Seen> taken;
        taken.swap(seen);
        return taken;
    }
    std::vector<Seen> seen;
};

constexpr int32_t kLoading = LEC::SceneLoading;
constexpr int32_t kLoaded = LEC::SpriteLoaded;
constexpr int32_t kFailed = LEC::SceneLoadFailed;

// A scene built through the logic: one figure named "me" wearing a shirt.
class SceneLogicTest : public ::testing::Test {
protected:
    // Leaves every test with a loaded figure and an empty record: the scene is built under id 100,
    // its loads are answered, and the events of that are thrown away. The configs and the
    // resources have to be in place before BuildScene asks for them.
    SceneLogicTest()
        : resources(folder.Path()) {
        app.dispatcher.Register(EventType::Logic, &events);
        resources.configs["001_shirt"] = "[Mesh]\nshirt.x=\n";
        // Names a particle system next to the animation; the hand dance test depends on that
        // entry.
        resources.configs["001_dance"] = "[Animation]\ndance.x=\n[ParticleSystem]\nHandDance=\n";
        logic.SetFigureResources(&resources);
        Role role(7);
        role.mBodyType = 1;
        role.mName = "me";
        role.Wear(shirt);
        logic.BuildScene(role, 100);
        resources.AnswerAll();
        events.Take();
    }
    // This body runs before any member is destroyed, so events sent while the logic is torn down
    // no longer reach the recorder.
    ~SceneLogicTest() override {
        app.dispatcher.UnregisterAll(&events);
    }
    RoleSprite* Figure() { return logic.GetSprite()->GetFirstRoleSprite(); }

    // The order matters: logic is declared last and so destroyed first, while the resources it was
    // pointed at and the application still exist.
    SceneApplication app;
    LogicEvents events;
    TempFolder folder{"tavlin_logic"};
    ScriptedFigureResources resources;
    ItemInfo shirt = MakeItem(5, 1, 3, "shirt");
    SceneLogic logic;
};

TEST_F(SceneLogicTest, BuildingTheSceneAnswersWhenTheFigureHasLoaded) {
    Role role(8);
    role.mBodyType = 1;
    role.Wear(shirt);
    logic.BuildScene(role, 101);
    EXPECT_EQ((std::vector<LogicEvents::Seen>{{kLoading, 101}}), events.Take());
    // The request stays open between the two events, until the scripted answers arrive.
    EXPECT_TRUE(logic.IsLoading());
    resources.AnswerAll();
    EXPECT_EQ((std::vector<LogicEvents::Seen>{{kLoaded, 101}}), events.Take());
    EXPECT_FALSE(logic.IsLoading());
}

// With no figure of that name there is nothing to wait for, so both events are sent inside the
// call and no request stays open.
TEST_F(SceneLogicTest, MissingFigureFailsWithTheCallersId) {
    logic.ToggleAspect(MakeItem(20, 2, 30, "hat"), "nobody", 5);
    EXPECT_EQ((std::vector<LogicEvents::Seen>{{kLoading, 5}, {kFailed, 5}}), events.Take());
    logic.RemoveSequenceAt(0, "nobody", 6);
    EXPECT_EQ((std::vector<LogicEvents::Seen>{{kLoading, 6}, {kFailed, 6}}), events.Take());
    EXPECT_FALSE(logic.IsLoading());
}

// The figure already wears the shirt, so there is nothing to load and no AnswerAll is needed.
TEST_F(SceneLogicTest, UnchangedPartIsAnsweredBeforeTheCallReturns) {
    logic.ChangePart(shirt, "me", 7);
    EXPECT_EQ((std::vector<LogicEvents::Seen>{{kLoading, 7}, {kLoaded, 7}}), events.Take());
}

TEST_F(SceneLogicTest, TwoRequestsBeforeAnyLoadEndsAreBothAnsweredInOrder) {
    resources.configs["001_hat"] = "[Mesh]\nhat.x=\n";
    resources.configs["001_cap"] = "[Mesh]\ncap.x=\n";
    logic.ToggleAspect(MakeItem(20, 2, 30, "hat"), "me", 8);
    logic.AddAnimation(MakeItem(30, 3, 0, "dance"), "me", 9);
    // The second request is accepted while the first is still open, and neither has ended yet.
    EXPECT_EQ((std::vector<LogicEvents::Seen>{{kLoading, 8}, {kLoading, 9}}), events.Take());
    resources.AnswerAll();
    EXPECT_EQ((std::vector<LogicEvents::Seen>{{kLoaded, 8}, {kLoaded, 9}}), events.Take());
}

TEST_F(SceneLogicTest, LoadEndOfAnotherSpriteCompletesNothingAndNothingPendingSendsIdZero) {
    resources.configs["001_hat"] = "[Mesh]\nhat.x=\n";
    logic.ToggleAspect(MakeItem(20, 2, 30, "hat"), "me", 10);
    events.Take();
    // Request 10 waits for the figure, so a notice from the effect sprite must not end it. The
    // event still goes out, with id 0 in place of a request id.
    logic.OnSpriteNotify(logic.GetSprite()->GetEffect(), SpriteEvent::Loaded, nullptr);
    EXPECT_EQ((std::vector<LogicEvents::Seen>{{kLoaded, 0}}), events.Take());
    EXPECT_TRUE(logic.IsLoading());
    resources.AnswerAll();
    EXPECT_EQ((std::vector<LogicEvents::Seen>{{kLoaded, 10}}), events.Take());
    // Request 10 has been answered by now, so even a notice from the figure itself finds nothing
    // pending and is sent with id 0.
    logic.OnSpriteNotify(Figure(), SpriteEvent::RoleLoaded, nullptr);
    EXPECT_EQ((std::vector<LogicEvents::Seen>{{kLoaded, 0}}), events.Take());
}

TEST_F(SceneLogicTest, BackgroundWhosePictureFailsEndsTheRequestWithFailure) {
    logic.UseBg(MakeItem(40, 4, 0, "bg01"), 11);
    // The failure is reported on the background sprite directly, without going through the
    // scripted answers.
    logic.GetSprite()->GetBg()->OnLoadedFailed("bg01");
    EXPECT_EQ((std::vector<LogicEvents::Seen>{{kLoading, 11}, {kFailed, 11}}), events.Take());
    EXPECT_FALSE(logic.IsLoading());
}

// Each call sends its own pair of events before the next one starts, so the three requests never
// overlap.
TEST_F(SceneLogicTest, ClearingLoadsNothingAndAnswersAtOnce) {
    logic.ClearEffect(12);
    logic.ClearMass(13);
    logic.ClearBg(14);
    EXPECT_EQ((std::vector<LogicEvents::Seen>{
                  {kLoading, 12}, {kLoaded, 12}, {kLoading, 13}, {kLoaded, 13}, {kLoading, 14}, {kLoaded, 14}}),
              events.Take());
    EXPECT_FALSE(logic.IsLoading());
}

TEST_F(SceneLogicTest, RemovingOneOfTwoEqualNamesAnswersAtOnceAndKeepsTheAnimation) {
    const ItemInfo dance = MakeItem(30, 3, 0, "dance");
    logic.AddSequence(-1, dance, "me", 15);
    resources.AnswerAll();
    logic.AddSequence(-1, dance, "me", 16);
    resources.AnswerAll();
    events.Take();
    ASSERT_EQ((std::vector<std::string>{"dance", "dance"}), logic.GetSequence());

    logic.RemoveSequenceAt(0, "me", 17);
    EXPECT_EQ((std::vector<LogicEvents::Seen>{{kLoading, 17}, {kLoaded, 17}}), events.Take());
    EXPECT_EQ((std::vector<std::string>{"dance"}), logic.GetSequence());
    // One use of the name is left in the sequence, so the model must keep the animation although
    // an entry of that name was removed.
    EXPECT_NE(nullptr, Figure()->GetModel()->GetCfgItem("dance"));
}

TEST_F(SceneLogicTest, InsertIndexPlacesTheNameAndIsUsedOnce) {
    const ItemInfo dance = MakeItem(30, 3, 0, "dance");
    for (const char* name : {"a", "b", "c", "d", "e"}) logic.GetScene()->GetSequence()->Add(name, "");
    logic.AddSequence(2, dance, "me", 18);
    // Index 2 places the name before c. No answer has been given yet, so the sequence changes with
    // the call and does not wait for the load.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "dance", "c", "d", "e"}), logic.GetSequence());
    // An index of -1 appends. If the 2 of the call before were still remembered, this name would
    // land before c as well and e would stay last.
    logic.AddSequence(-1, dance, "me", 19);
    EXPECT_EQ("dance", logic.GetSequence().back());
}

// Request 20 still waits for the hat when the second build begins, so it is failed before 21 is
// announced. The new role wears nothing, which is why 21 is answered without AnswerAll.
TEST_F(SceneLogicTest, BuildingTwiceFreesTheFirstSceneAndFailsWhatWaitedOnIt) {
    resources.configs["001_hat"] = "[Mesh]\nhat.x=\n";
    logic.ToggleAspect(MakeItem(20, 2, 30, "hat"), "me", 20);
    Role role(9);
    role.mBodyType = 1;
    logic.BuildScene(role, 21);
    EXPECT_EQ((std::vector<LogicEvents::Seen>{{kLoading, 20}, {kFailed, 20}, {kLoading, 21}, {kLoaded, 21}}),
              events.Take());
    EXPECT_EQ(9, logic.GetScene()->GetFirstRole()->mId);
}

TEST_F(SceneLogicTest, AnimationNamingHandDanceStartsBothHandSystemsAndItsEndStopsThem) {
    logic.AddAnimation(MakeItem(30, 3, 0, "dance"), "me", 22);
    resources.AnswerAll();
    std::string name = "dance";
    // The notice carries a pointer to the animation's name. The systems to start come from the
    // config entry of that animation, not from the name itself.
    Figure()->NotifyListener(SpriteEvent::AnimStart, &name);
    std::vector<std::string> active;
    for (ParticleSystemBase* system : logic.GetSprite()->GetParticle()->GetSystems()) {
        if (system->IsActive()) active.push_back(system->GetName());
    }
    // The name appears twice because two systems share it, and both have to run.
    EXPECT_EQ((std::vector<std::string>{"HandDance", "HandDance"}), active);
    Figure()->NotifyListener(SpriteEvent::AnimItemEnd, &name);
    for (ParticleSystemBase* system : logic.GetSprite()->GetParticle()->GetSystems()) EXPECT_FALSE(system->IsActive());
}

TEST_F(SceneLogicTest, SpriteLoadAnsweredInsideTheIssuingCallRunsItsCallbackFirst) {
    std::vector<std::string> calls;
    new SpriteLoad(23, [&] { calls.push_back("loaded"); }, [&] { calls.push_back("failed"); });
    // Id 0 stands for events with no request behind them, so a callback registered under it is not
    // run, and the test deletes this object itself.
    auto* neverAnswered = new SpriteLoad(0, [&] { calls.push_back("zero"); }, nullptr);
    logic.ChangePart(shirt, "me", 23);
    // Noted after the call, so that the journal shows the callback ran before ChangePart returned.
    calls.push_back("returned");
    logic.ChangePart(shirt, "me", 23);  // answered already: no second call
    logic.OnSpriteNotify(Figure(), SpriteEvent::RoleLoaded, nullptr);  // id 0
    EXPECT_EQ((std::vector<std::string>{"loaded", "returned"}), calls);
    app.Tick(33);
    app.Tick(33);
    delete neverAnswered;
}

// A failed load's callback may clear the whole scene from within the figure's own notice.
TEST_F(SceneLogicTest, AFailureCallbackMayClearTheScene) {
    resources.configs["001_hat"] = "[Mesh]\nhat.x=\n";
    int failures = 0;
    new SpriteLoad(31, nullptr, [&] {
        ++failures;
        logic.ClearScene();
    });
    logic.ToggleAspect(MakeItem(20, 2, 30, "hat"), "me", 31);
    // The config has to be answered first, since only then is its mesh requested; failing hat.x is
    // what runs the callback.
    ASSERT_TRUE(resources.Answer("001_hat"));
    ASSERT_TRUE(resources.Fail("hat.x"));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(logic.GetSprite(), nullptr);
    // Clearing the scene from inside the notice must leave no request open for the sprites that
    // are gone.
    EXPECT_TRUE(resources.requests.empty());
    app.Tick(33);
    app.Tick(33);
}

// A listener may delete the sprite whose notice it hears; the listeners after it are not told.
TEST(SpriteNotice, AListenerMayDeleteTheNotifyingSprite) {
    SceneApplication app;
    struct Deleting : ISpriteListener {
        void OnSpriteNotify(Sprite* sprite, int32_t, void*) override {
            ++heard;
            delete sprite;
        }
        int heard = 0;
    } first, second;
    auto* sprite = new PicAnimSprite(nullptr);
    sprite->AttachListener(&first);
    sprite->AttachListener(&second);
    // The false result goes with a sprite that no longer exists, so after it the caller must not
    // touch the sprite.
    EXPECT_FALSE(sprite->NotifyListener(SpriteEvent::LoadFailed, nullptr));
    // The sum is checked, so it does not matter which listener is told first. A second notice
    // would delete the sprite twice.
    EXPECT_EQ(first.heard + second.heard, 1);
}

// Notes the outcomes in the order they arrive, without the id.
class CountingLoader : public SpriteLoader {
public:
    void OnLoaded() override { calls.push_back("loaded"); }
    void OnLoadFailed() override { calls.push_back("failed"); }
    std::vector<std::string> calls;
};

// The second id is answered first, by the missing figure, so failed comes before loaded. Repeating
// the first id adds no further call, and with both ids answered the loader has nothing left to
// wait for.
TEST_F(SceneLogicTest, SpriteLoaderHearsEachOfItsIdsOnce) {
    CountingLoader loader;
    const int32_t first = loader.NewSeqId();
    const int32_t second = loader.NewSeqId();
    logic.ToggleAspect(MakeItem(20, 2, 30, "hat"), "nobody", second);
    logic.ChangePart(shirt, "me", first);
    logic.ChangePart(shirt, "me", first);
    EXPECT_EQ((std::vector<std::string>{"failed", "loaded"}), loader.calls);
    EXPECT_TRUE(loader.IsEmpty());
}

}  // namespace
}  // namespace tavlin::test
