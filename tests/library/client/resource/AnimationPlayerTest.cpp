/*
 * Checks how animation requests turn into notifications and poses as time passes. The fixture
 * connects an AnimationPlayerImpl to a FakeTarget, which supplies lengths and collects poses, and
 * to a RecordingOwner, which collects events; a test calls Play, passes time with Update and
 * compares the two logs. Time moves only through Update, so expected poses follow from the
 * milliseconds passed in. The last tests leave the player out and step the strip, repeating and
 * composite animation objects directly.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "library/client/resource/AnimationObject.h"
#include "library/client/resource/AnimationPlayItem.h"
#include "library/client/resource/AnimationPlayer.h"
#include "library/client/resource/AnimationPlayerImpl.h"
#include "library/client/resource/Model2d.h"
#include "library/client/resource/SpriteEvent.h"
#include "tests/library/client/resource/RecordingOwner.h"

namespace tavlin::test {
namespace {

using Event = std::pair<int32_t, std::string>;

// Animation lengths by name; records every pose applied as (time, name, weight).
class FakeTarget : public AnimationTarget {
public:
    // An unknown name has length 0 instead of failing; the test with the missing animation depends
    // on this.
    uint32_t GetAnimationLength(const std::string& name) const override {
        auto it = lengths.find(name);
        return it == lengths.end() ? 0 : it->second;
    }
    void ApplyAnimation(uint32_t time, const std::string& name, float weight) override {
        poses.emplace_back(time, name, weight);
    }

    std::map<std::string, uint32_t> lengths;
    std::vector<std::tuple<uint32_t, std::string, float>> poses;
};

// Speed and kind keep their defaults, so one millisecond advances the item by one tick.
std::unique_ptr<AnimationPlayItem> Item(const std::string& name, int32_t blendTime = 0) {
    auto item = std::make_unique<AnimationPlayItem>();
    item->name = name;
    item->blendTime = blendTime;
    return item;
}

// The items are moved in because unique_ptr cannot be copied. With replace left false the request
// waits behind the running sequence.
AnimationPlayRequest Request(std::vector<std::unique_ptr<AnimationPlayItem>> items, bool replace = false) {
    AnimationPlayRequest request;
    request.items = std::move(items);
    request.replace = replace;
    return request;
}

// Builds the list by pushing in argument order, which becomes the playing order. A braced vector
// would not compile here, since initializer_list elements can only be copied and unique_ptr only
// moved.
template <class... Ts>
std::vector<std::unique_ptr<AnimationPlayItem>> Items(Ts... items) {
    std::vector<std::unique_ptr<AnimationPlayItem>> list;
    (list.push_back(std::move(items)), ...);
    return list;
}

class AnimationPlayerTest : public ::testing::Test {
protected:
    AnimationPlayerTest() {
        target.lengths = {{"idle", 20}, {"wave", 30}};
    }
    void Run(int32_t ticks, uint32_t ms = 10) {
        for (int32_t i = 0; i < ticks; ++i) driver.Update(ms);
    }

    // The driver receives the addresses of target and owner, so both are declared before it and
    // are destroyed after it.
    FakeTarget target;
    RecordingOwner owner;
    AnimationPlayerImpl driver{&owner, &target};
};

// The ids are compared with each other rather than with fixed numbers, because other tests in the
// same process may already have taken some.
TEST(AnimationPlayItemTest, RecordsTakeSerialIdsAndTheirDefaults) {
    AnimationPlayItem first;
    AnimationPlayItem second;
    EXPECT_EQ(first.id + 1, second.id);
    EXPECT_GE(first.id, 1);
    EXPECT_TRUE(first.name.empty());
    EXPECT_EQ(0, first.kind);
    EXPECT_FLOAT_EQ(1.0f, first.speed);
    EXPECT_EQ(0, first.blendTime);
    EXPECT_EQ((std::array<int32_t, 4>{0, -1, 0, 0}), first.reserved);
}

TEST_F(AnimationPlayerTest, TwoItemsWithoutBlendNotifyStartAndEndOfEachThenTheWholeEnd) {
    driver.Play(Request(Items(Item("idle"), Item("wave"))));
    EXPECT_TRUE(driver.IsPlaying());
    // Idle needs three updates (10, 20, 30) and wave four (10, 20, 30, 40), since a length is
    // passed only by going beyond it. Ten updates leave room to spare.
    Run(10);
    EXPECT_EQ((std::vector<Event>{{SpriteEvent::AnimStart, "idle"},
                                  {SpriteEvent::AnimItemEnd, "idle"},
                                  {SpriteEvent::AnimStart, "wave"},
                                  {SpriteEvent::AnimItemEnd, "wave"},
                                  {SpriteEvent::AnimEnd, "wave"}}),
              owner.events);
    EXPECT_FALSE(driver.IsPlaying());
    // 10 ms at speed 1 is 10 ticks: idle poses at 10 and 20, ends at 30.
    EXPECT_EQ(std::make_tuple(10u, std::string("idle"), 1.0f), target.poses.front());
}

// The blend has no earlier motion to start from, so its 500 ms are not waited for. The first
// update uses up the blend without a pose or event, and the second, of 0 ms, starts wave at time
// 0.
TEST_F(AnimationPlayerTest, FirstRequestWithBlendFindsNoMotionAndPlaysFromTimeZeroAtOnce) {
    driver.Play(Request(Items(Item("wave", 500))));
    driver.Update(10);  // the blend ends at once
    EXPECT_TRUE(target.poses.empty());
    EXPECT_TRUE(owner.events.empty());
    driver.Update(0);
    EXPECT_EQ((std::vector<Event>{{SpriteEvent::AnimStart, "wave"}}), owner.events);
    EXPECT_EQ(std::make_tuple(0u, std::string("wave"), 1.0f), target.poses.back());
}

TEST_F(AnimationPlayerTest, RequestDuringSequenceStartsAfterItBlendingFromItsLastMotion) {
    driver.Play(Request(Items(Item("idle"))));
    driver.Update(10);
    driver.Play(Request(Items(Item("wave", 100))));
    EXPECT_EQ("idle", driver.GetAnimationName());
    // Idle stands at 10 after the first update; these two take it to 20, its last pose, and to 30,
    // past its length.
    Run(2);  // idle ends and its sequence finishes; the queued one starts
    EXPECT_EQ(SpriteEvent::AnimEnd, owner.events.back().first);
    target.poses.clear();
    // 40 of the 100 ms blend have passed, so wave gets weight 40 / 100 = 0.4. Idle is held at its
    // last time, 20, with full weight and applied first; wave stays at time 0 while the blend
    // lasts.
    driver.Update(40);
    EXPECT_EQ("Blend idle To wave", driver.GetAnimationName());
    ASSERT_EQ(2u, target.poses.size());
    EXPECT_EQ(std::make_tuple(20u, std::string("idle"), 1.0f), target.poses[0]);
    EXPECT_EQ(std::make_tuple(0u, std::string("wave"), 0.4f), target.poses[1]);
    // 40 + 60 reaches the full 100 ms, so the weight arrives at 1.0.
    driver.Update(60);
    EXPECT_EQ(std::make_tuple(0u, std::string("wave"), 1.0f), target.poses.back());
}

TEST_F(AnimationPlayerTest, ReplacingRequestStopsWithNotificationAndDropsHistory) {
    driver.Play(Request(Items(Item("idle"))));
    // Idle ends on the third update, so by the next Play there is a finished motion that a blend
    // could have started from.
    Run(4);
    driver.Play(Request(Items(Item("wave"))));
    driver.Update(10);
    // Cleared so that the comparison below sees only what the replacing Play itself sends, before
    // any further update.
    owner.events.clear();
    driver.Play(Request(Items(Item("idle", 100)), true));
    EXPECT_EQ((std::vector<Event>{{SpriteEvent::AnimStop, "wave"}}), owner.events);
    target.poses.clear();
    driver.Update(10);  // no history: the blend ends at once and poses nothing
    EXPECT_TRUE(target.poses.empty());
}

// An empty request without replace leaves wave running. With replace it stops the player at once,
// and the update that follows adds no event after AnimStop.
TEST_F(AnimationPlayerTest, EmptyRequestStopsOnlyWhenReplacing) {
    driver.Play(Request(Items(Item("wave"))));
    driver.Update(10);
    driver.Play(Request({}));
    EXPECT_TRUE(driver.IsPlaying());
    driver.Play(Request({}, true));
    EXPECT_FALSE(driver.IsPlaying());
    driver.Update(10);
    EXPECT_EQ(SpriteEvent::AnimStop, owner.events.back().first);
}

// The length is 0, so a single millisecond already passes the end: start, item end and sequence
// end all come from one update, and no pose is applied.
TEST_F(AnimationPlayerTest, AnimationTheFigureLacksEndsOnItsFirstAdvance) {
    driver.Play(Request(Items(Item("missing"))));
    driver.Update(1);
    EXPECT_EQ((std::vector<int32_t>{SpriteEvent::AnimStart, SpriteEvent::AnimItemEnd, SpriteEvent::AnimEnd}),
              owner.Codes());
    EXPECT_TRUE(target.poses.empty());
}

TEST_F(AnimationPlayerTest, ListenerMayReplaceFromWithinAnEvent) {
    class Replacer : public RecordingOwner {
    public:
        bool NotifyListener(int32_t code, void* argument) override {
            RecordingOwner::NotifyListener(code, argument);
            // The replacement sends an AnimStart of its own; without the replaced flag the
            // listener would answer that one with yet another replacement.
            if (code == SpriteEvent::AnimStart && driver && !replaced) {
                replaced = true;
                driver->Play(Request(Items(Item("idle")), true));
            }
            return true;
        }
        AnimationPlayerImpl* driver = nullptr;
        bool replaced = false;
    } replacer;
    // Created after the listener it points to, so it is destroyed first. The listener gets its
    // driver pointer afterwards, which is why the handler checks it for null.
    AnimationPlayerImpl own(&replacer, &target);
    replacer.driver = &own;
    own.Play(Request(Items(Item("wave"))));
    own.Update(10);
    EXPECT_EQ("idle", own.GetAnimationName());
    for (int i = 0; i < 5; ++i) own.Update(10);
    EXPECT_EQ(SpriteEvent::AnimEnd, replacer.events.back().first);
    EXPECT_EQ("idle", replacer.events.back().second);
}

TEST_F(AnimationPlayerTest, ListenerMayAdvanceAndReplaceFromWithinAnEvent) {
    class Nested : public RecordingOwner {
    public:
        bool NotifyListener(int32_t code, void* argument) override {
            RecordingOwner::NotifyListener(code, argument);
            // The nested Update below starts idle and calls back in here. The depth check makes
            // that inner call return at once instead of recursing.
            if (code != SpriteEvent::AnimStart || !driver || depth > 0) return true;
            ++depth;
            driver->Play(Request(Items(Item("idle")), true));
            driver->Update(10);  // the stopped object is still being advanced by the outer update
            --depth;
            return true;
        }
        AnimationPlayerImpl* driver = nullptr;
        int depth = 0;
    } nested;
    AnimationPlayerImpl own(&nested, &target);
    nested.driver = &own;
    own.Play(Request(Items(Item("wave"))));
    own.Update(10);
    for (int i = 0; i < 10; ++i) own.Update(10);
    EXPECT_FALSE(own.IsPlaying());
}

// A strip model that counts frame steps.
class StripModel : public Model2d {
public:
    // The drawing overrides do nothing, so the frame counter inherited from Model2d can be stepped
    // without a device.
    void SetRect(const d3d::RECT*) override {}
    void SetZorder(float) override {}
    void Render() override {}
    void CreateQuad(const d3d::RECT*) override {}
    void ApplyFrame() override {}
    void UpdateFrameStep() override {}
};

// Updates of 30 ms add up to 30, 60, 90, 120, so the fourth one steps. The surplus 20 ms is
// dropped: carried over, it would bring the next step on the seventh update (20 + 90 = 110)
// instead of the eighth.
TEST(AnimationObject2dTest, HundredMillisecondFramesStepOnEveryFourthUpdateOfThirty) {
    auto model = std::make_shared<StripModel>();
    model->SetName("strip");
    AnimationObject2d strip(model, 10, 100);
    strip.Reset();
    std::vector<int32_t> frames;
    for (int i = 0; i < 8; ++i) {
        strip.Update(30);
        frames.push_back(model->GetCurrentFrame());
    }
    EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 1, 1, 1, 1, 2}), frames);
    EXPECT_EQ("strip", strip.GetName());
}

TEST(RepeatedAnimDecoTest, CountsPlayTheChildThatOftenAndZeroForEver) {
    struct Case {
        int32_t count;
        int32_t updates;  // until the end, or -1 for never
    };
    // One pass of the child is 2 frames of 10 ms, thus 2 updates of 10 ms; count 3 gives 6
    // updates.
    for (const Case c : {Case{3, 6}, Case{1, 2}, Case{0, -1}}) {
        auto model = std::make_shared<StripModel>();
        RepeatedAnimDeco repeat(std::make_unique<AnimationObject2d>(model, 2, 10), c.count);
        repeat.Reset();
        int32_t updates = 0;
        // The cap of 100 updates ends the loop for count 0, which never reports its end, and is
        // the number expected for it below.
        while (!repeat.IsEnd() && updates < 100) {
            repeat.Update(10);
            ++updates;
        }
        EXPECT_EQ(c.updates < 0 ? 100 : c.updates, updates) << "count " << c.count;
        EXPECT_EQ(c.updates >= 0, repeat.IsEnd()) << "count " << c.count;
    }
}

TEST(CompositeAnimationTest, NameAfterTheEndIsTheLastChilds) {
    FakeTarget target;
    target.lengths = {{"a", 5}, {"b", 5}};
    CompositeAnimation sequence;
    // A sequence without children counts as ended and has an empty name.
    EXPECT_TRUE(sequence.IsEnd());
    EXPECT_EQ("", sequence.GetName());
    sequence.Add(std::make_unique<AnimationObject3d>(&target, Item("a")));
    sequence.Add(std::make_unique<AnimationObject3d>(&target, Item("b")));
    while (!sequence.IsEnd()) sequence.Update(10);
    EXPECT_EQ("b", sequence.GetName());
}

}  // namespace
}  // namespace tavlin::test
