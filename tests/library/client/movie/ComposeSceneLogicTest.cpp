/*
 * Drives the compose scene logic over a scripted figure and checks what it plays, reports and
 * answers. The fixture dresses a role, builds the scene and then listens at two points: the
 * figure's animation starts and the logic's notices on the event channel. Tests fill the scene's
 * sequence, choose a play range and step time by hand through Update, so no real clock is
 * involved. Other tests send events whose parameters are pointers and read the results from the
 * same variables right after the send.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/net/ItemInfos.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/resource/SpriteEvent.h"
#include "library/client/scene/AnimationSequence.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/TextSprite.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/UEC.h"
#include "tests/library/client/resource/ScriptedFigureResources.h"
#include "tests/library/client/scene/SceneTestSupport.h"
#include "tests/library/common/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace tavlin::test {
namespace {

// The animation starts the figure reports, by name, and the logic's channel-2 notices.
class Watch : public ISpriteListener, public IEventHandler {
public:
    void OnSpriteNotify(Sprite*, int32_t code, void* argument) override {
        // The argument is read as a std::string just for AnimStart, because other codes may carry
        // something else or nothing. The name is copied, so the list doesn't depend on the
        // sender's string.
        if (code == SpriteEvent::AnimStart && argument) started.push_back(*static_cast<const std::string*>(argument));
    }
    void Handle(Event* event) override {
        if (event->GetCode() == LEC::ComposeLogicStop) ++stops;
        if (event->GetCode() == LEC::UserAction) ++userActions;
    }
    std::vector<std::string> started;
    int stops = 0;
    int userActions = 0;
};

// The compose scene over a scripted figure "me" (body type 1) that has the animations a0 to a4 of
// 1 s each and three of 1 s, 2 s and 0.5 s ("one", "two", "half") at the default speed of 4.8.
class ComposeSceneLogicTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so temp must stay declared above folder and
    // resources, which are built from it. The body is order-bound too: skeletons, configs and
    // lengths are scripted before BuildScene asks for them.
    ComposeSceneLogicTest() : folder(temp.Dir()), resources(temp.Path()) {
        app.dispatcher.Register(EventType::Logic, &watch);
        resources.skeletons["body.x"] = {"Bip01", "Bip01_Head"};
        resources.configs["001_body"] = "[Bone]\nbody.x=\n";
        Role role(7);
        role.mBodyType = 1;
        role.mName = "me";
        role.Wear(MakeItem(1, 1, 10, "body"));
        const std::vector<std::pair<std::string, uint32_t>> animations = {
            {"a0", 4800}, {"a1", 4800}, {"a2", 4800}, {"a3", 4800}, {"a4", 4800},
            {"one", 4800}, {"two", 9600}, {"half", 2400}};
        // Ids run on from 100 in list order: a0 is 100, a1 is 101, up to "half" at 107. Later
        // tests rely on these numbers.
        int32_t id = 100;
        for (const auto& [name, ticks] : animations) {
            resources.configs["001_" + name] = "[Animation]\n" + name + ".x=\n";
            // Lengths are in ticks, and at speed 4.8 a millisecond takes 4.8 of them: 4800 / 4.8 =
            // 1000 ms for "one", 9600 gives 2000 and 2400 gives 500.
            resources.animationLengths[name + ".x"] = ticks;
            role.Wear(MakeItem(id++, 3, 0, name));
        }
        logic.SetFigureResources(&resources);
        logic.BuildScene(role, 1);
        resources.AnswerAll();
        Figure()->AttachListener(&watch);
    }
    // Runs before any member is destroyed, so the dispatcher drops its pointer to watch while both
    // still exist.
    ~ComposeSceneLogicTest() override { app.dispatcher.UnregisterAll(&watch); }
    // Looks the figure up on each call instead of keeping a pointer, since a test may rebuild the
    // scene's role.
    RoleSprite* Figure() { return logic.GetSprite()->GetFirstRoleSprite(); }
    AnimationSequence& Sequence() { return *logic.GetScene()->GetSequence(); }
    // Replaces the whole sequence. The second string is the subtitle, so "a0" is shown as "say
    // a0".
    void SetSequence(const std::vector<std::string>& names) {
        Sequence().Clear();
        for (const std::string& name : names) Sequence().Add(name, "say " + name);
    }
    // Plays until the figure reports the end of the range; the names it started.
    std::vector<std::string> PlayThrough() {
        watch.started.clear();
        watch.stops = 0;
        if (!logic.PlayAnimation()) return {};
        // The limit of 200 steps turns a stop notice that never comes into a failed expectation
        // instead of an endless loop. A range that is refused returns an empty list before any
        // step.
        for (int step = 0; step < 200 && watch.stops == 0; ++step) logic.Update(100, false);
        return watch.started;
    }
    void Send(int32_t channel, int32_t code, const UserData& p1 = {}, const UserData& p3 = {}) {
        Helper::SendEvent(channel, code, p1, p3);
    }

    SceneApplication app;
    LogCapture log;
    Watch watch;
    TempFolder temp{"tavlin_compose"};
    std::filesystem::path folder;
    ScriptedFigureResources resources;
    ComposeSceneLogic logic;
};

TEST_F(ComposeSceneLogicTest, APlayRangePlaysItsPartOfTheSequence) {
    using Names = std::vector<std::string>;
    // A count of 0 or -1 means up to the end, and a count that is too large is cut: start 4 with
    // count 3 leaves 5 - 4 = 1 animation.
    const struct {
        int32_t start, count;
        Names played;
        int32_t countAfter;
    } cases[] = {
        {2, 0, {"a2", "a3", "a4"}, 3},
        {1, 2, {"a1", "a2"}, 2},
        {4, 3, {"a4"}, 1},
        {0, -1, {"a0", "a1", "a2", "a3", "a4"}, 5},
    };
    SetSequence({"a0", "a1", "a2", "a3", "a4"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        logic.SetPlayRange(c.start, c.count, nullptr);
        EXPECT_EQ(PlayThrough(), c.played);
        EXPECT_EQ(logic.GetPlayCount(), c.countAfter);
        EXPECT_EQ(watch.stops, 1);
        // After the end the index stands one past the last animation played: start 2 with 3 played
        // gives 5.
        EXPECT_EQ(logic.GetCurrentIndex(), c.start + c.countAfter);
    }
}

TEST_F(ComposeSceneLogicTest, NamesGivenToTheRangeArePlayedInsteadOfTheSequence) {
    SetSequence({});
    // The sequence is empty here, so "a3" can come only from the given names. An empty list of
    // names, unlike a filled one, falls back to the sequence.
    const std::vector<std::string> one{"a3"}, none;
    logic.SetPlayRange(0, -1, &one);
    EXPECT_EQ(PlayThrough(), one);
    SetSequence({"a1", "a0"});
    logic.SetPlayRange(0, -1, &none);
    EXPECT_EQ(PlayThrough(), (std::vector<std::string>{"a1", "a0"}));
}

TEST_F(ComposeSceneLogicTest, ARangeThatCannotPlayReturnsFalse) {
    SetSequence({});
    logic.SetPlayRange(0, -1, nullptr);
    EXPECT_FALSE(logic.PlayAnimation());
    SetSequence({"a0", "a1"});
    // Start 2 is one past the last index of a two-name sequence, the smallest start that is out of
    // range.
    logic.SetPlayRange(2, 1, nullptr);
    EXPECT_FALSE(logic.PlayAnimation());
    EXPECT_TRUE(log.Has(LogLevel::Error, "mStartIndex >= (int)allAnimation.size()=1"));
}

TEST_F(ComposeSceneLogicTest, TheSubtitleFollowsTheAnimationThatPlays) {
    SetSequence({"a0", "a1", "a2"});
    logic.SetPlayRange(0, -1, nullptr);
    // Play sets the first subtitle at once, before any Update.
    logic.Play();
    EXPECT_EQ(logic.GetSubtitleSprite()->GetText(), "say a0");
    // Steps until the index leaves 0, the moment at which the subtitle has to change.
    for (int step = 0; step < 200 && logic.GetCurrentIndex() < 1; ++step) logic.Update(100, false);
    EXPECT_EQ(logic.GetSubtitleSprite()->GetText(), "say a1");
    logic.Stop();
    EXPECT_EQ(logic.GetSubtitleSprite()->GetText(), "");
    EXPECT_FALSE(Figure()->IsAnimationPlaying());
    EXPECT_EQ(logic.GetCurrentIndex(), 1);  // kept by the stop
}

TEST_F(ComposeSceneLogicTest, TheTimingListAddsTheBlendsBetweenAnimations) {
    SetSequence({"one", "two", "half"});
    std::vector<PlayAnimationQueueInf> list;
    int32_t total = -1;
    ASSERT_TRUE(logic.GetPlayAnimtionQueueInf(&list, &total));
    ASSERT_EQ(list.size(), 3u);
    // Each start is the previous start plus its length and blend: 0 + 1000 + 500 = 1500, then 1500
    // + 2000 + 500 = 4000. The last entry has no successor and so no blend, which makes the total
    // 4000 + 500 = 4500.
    const int32_t starts[] = {0, 1500, 4000}, lengths[] = {1000, 2000, 500}, blends[] = {500, 500, 0};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].index, static_cast<int32_t>(i));
        EXPECT_EQ(list[i].startTime, starts[i]);
        EXPECT_EQ(list[i].length, lengths[i]);
        EXPECT_EQ(list[i].blendTime, blends[i]);
    }
    EXPECT_EQ(total, 4500);
    EXPECT_EQ(logic.GetAnimationLength(1), 2000);
    // Index 3 is past the last of three animations and yields 0.
    EXPECT_EQ(logic.GetAnimationLength(3), 0);

    // Set directly, without SetPlayRange, so that the out-of-range value 3 reaches GetStartTime
    // below.
    logic.mStartIndex = 2;
    EXPECT_EQ(logic.GetStartTime(&total), 4000);
    logic.mStartIndex = 3;
    EXPECT_EQ(logic.GetStartTime(&total), 0);
    EXPECT_TRUE(log.Has(LogLevel::Error, "wrong mStartIndex=3"));

    // The figure wears no item called "missing". The walk stops there and returns false, but the
    // entry already made for "one" stays in the list.
    SetSequence({"one", "missing"});
    list.clear();
    EXPECT_FALSE(logic.GetPlayAnimtionQueueInf(&list, &total));
    EXPECT_EQ(list.size(), 1u);
    EXPECT_TRUE(log.Has(LogLevel::Error, "no animation item, please check *aniNameIt=missing"));
}

TEST_F(ComposeSceneLogicTest, OnlyTheFiguresNoticesMoveTheCurrentAnimation) {
    SetSequence({"a0", "a1"});
    // A sprite that isn't the figure sends the same codes, and neither the index nor the stop
    // count may move.
    Sprite other(nullptr);
    logic.OnSpriteNotify(&other, SpriteEvent::AnimItemEnd, nullptr);
    logic.OnSpriteNotify(&other, SpriteEvent::AnimEnd, nullptr);
    EXPECT_EQ(logic.GetCurrentIndex(), 0);
    EXPECT_EQ(watch.stops, 0);
    logic.OnSpriteNotify(Figure(), SpriteEvent::AnimItemEnd, nullptr);
    EXPECT_EQ(logic.GetCurrentIndex(), 1);
}

TEST_F(ComposeSceneLogicTest, TurningAndResettingThePreviewFigure) {
    float amount = -20;
    Send(EventType::UserInterface, UEC::TurnPreviewRole, &amount);
    // The remainder brings the difference into -pi to pi, so angles a full turn apart count as
    // equal, and pi matches -pi.
    EXPECT_NEAR(std::remainder(Figure()->GetRotation(0) - static_cast<float>(M_PI), 2 * M_PI), 0, 1e-5);
    amount = 10;
    Send(EventType::UserInterface, UEC::TurnPreviewRole, &amount);
    // Turns add up: 10 takes the figure from pi to pi/2, a quarter turn, half of what -20 did and
    // in the opposite direction.
    EXPECT_NEAR(std::remainder(Figure()->GetRotation(0) - static_cast<float>(M_PI / 2), 2 * M_PI), 0, 1e-5);
    // The turn event was checked on axis 0 alone, so axis 1 is set by hand to show that the reset
    // clears more than that axis.
    Figure()->SetRotation(1, 0.5f);
    Send(EventType::UserInterface, UEC::PreviewReset);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Figure()->GetRotation(i), 0.0f);
}

TEST_F(ComposeSceneLogicTest, ADressUpItemForAnotherBodyShowsThePrompt) {
    std::vector<std::string> prompts;
    // The hook captures the local prompts by reference and outlives this scope unless cleared,
    // hence the resets at the end of the test.
    Helper::Hooks().promptBox = [&](const std::string& text, win::HWND, bool modal, uint32_t time) {
        prompts.push_back(text + (modal ? " modal " : " ") + std::to_string(time));
    };
    Helper::SetStringResourceSource([](int32_t id) { return "string " + std::to_string(id); });
    resources.configs["001_hat"] = "[Mesh]\nhat.x=\n";
    ItemInfo hat = MakeItem(20, ItemType::Aspect, 30, "hat");
    // The key before the equals sign names the body type: 002 doesn't fit this figure of type 1,
    // while 001 further down does.
    hat.checksum = "002=d41d8cd98f00b204e9800998ecf8427e";
    logic.AddAspect(&hat);
    // Text 251, shown modally with a time of 1000. The refused hat is not worn and sends no user
    // action.
    EXPECT_EQ(prompts, std::vector<std::string>{"string 251 modal 1000"});
    EXPECT_FALSE(logic.GetScene()->GetFirstRole()->HasItem(20));
    EXPECT_EQ(watch.userActions, 0);

    hat.checksum = "001=d41d8cd98f00b204e9800998ecf8427e";
    logic.AddAspect(&hat);
    resources.AnswerAll();
    EXPECT_TRUE(logic.GetScene()->GetFirstRole()->HasItem(20));
    EXPECT_EQ(watch.userActions, 1);
    ItemInfo animation = MakeItem(30, 3, 0, "a0");
    logic.AddAspect(&animation);  // not a dress-up item
    // Still 1 from the hat: the animation item raises neither a notice nor a prompt.
    EXPECT_EQ(watch.userActions, 1);
    EXPECT_EQ(prompts.size(), 1u);
    Helper::Hooks().promptBox = nullptr;
    Helper::SetStringResourceSource(nullptr);
}

TEST_F(ComposeSceneLogicTest, QuestionsAboutTheMovieAreAnsweredThroughThePointers) {
    ItemInfo card = MakeItem(1882, 6, 0, "card");
    card.name = "cool body";
    logic.GetScene()->GetFirstRole()->Wear(card);
    logic.GetScene()->GetFirstRole()->Wear(MakeItem(40, ItemType::Aspect, 30, "cap"));
    ItemInfo bg = MakeItem(2001, 4, 0, "bg01");
    logic.GetScene()->SetBg(bg);
    SetSequence({"a1", "a0", "a1"});

    std::string name;
    Send(EventType::UserInterface, UEC::GetPreviewRoleName, &name);
    EXPECT_EQ(name, "cool body");
    int32_t bodyType = -1, bodyId = 0, bgId = 0, index = 0;
    Send(EventType::Logic, LEC::GetPreviewRoleBodyType, &bodyType);
    EXPECT_EQ(bodyType, 1);
    Send(EventType::Logic, LEC::GetMovieRoleBodyCardId, &bodyId);
    EXPECT_EQ(bodyId, 1882);
    Send(EventType::Logic, LEC::GetMovieBackgroundId, &bgId);
    EXPECT_EQ(bgId, 2001);
    std::vector<int32_t> ids;
    Send(EventType::Logic, LEC::GetMovieAnimationIds, &ids);
    // Ids follow the sequence, repeats included: a1, a0, a1 become 101, 100, 101.
    EXPECT_EQ(ids, (std::vector<int32_t>{101, 100, 101}));
    ids.clear();
    Send(EventType::Logic, LEC::GetMovieAspectIds, &ids);
    // Of everything the role wears, just the cap is listed; body, card and animations are left
    // out.
    EXPECT_EQ(ids, std::vector<int32_t>{40});
    std::string first;
    // Two pointers travel here: the index is the question and the string takes the answer.
    Send(EventType::Logic, LEC::GetMakeAnimationName, &index, &first);
    EXPECT_EQ(first, "");  // the item has no name
    // A typed null pointer, so the handler receives the expected type with no place to write and
    // logs an error.
    int32_t* none = nullptr;
    Send(EventType::Logic, LEC::GetMovieRoleBodyCardId, none);
    EXPECT_TRUE(log.Has(LogLevel::Error, "bodyId is null"));
}

TEST_F(ComposeSceneLogicTest, TryingABodyCardRebuildsTheFigureWithItsItems) {
    // The list holds the body alone, so animation 100 from the fixture must be gone once the
    // figure is rebuilt.
    ItemInfos items;
    items.PushCopy(MakeItem(1, 1, 10, "body"));
    int32_t card = 1865;
    Send(EventType::Logic, LEC::TryBodycardContent, &items, &card);
    resources.AnswerAll();
    EXPECT_EQ(logic.GetScene()->GetFirstRole()->mBodycardId, 1865);
    EXPECT_FALSE(logic.GetScene()->GetFirstRole()->HasItem(100));
    EXPECT_EQ(watch.userActions, 1);
}

TEST_F(ComposeSceneLogicTest, ARequestNoFigureTakesIsDropped) {
    // BuildScene is never called on this object, so it has no figure. The range is given a name so
    // that an empty range can't be the reason for the refusal.
    ComposeSceneLogic bare;
    const std::vector<std::string> one{"a0"};
    bare.SetPlayRange(0, -1, &one);
    EXPECT_FALSE(bare.PlayAnimation());
    EXPECT_TRUE(log.Has(LogLevel::Error, "roleSprite is null"));
}

}  // namespace
}  // namespace tavlin::test
