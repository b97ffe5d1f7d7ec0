/*
 * Tests whole films as PlayerAnimationLogic runs them, from a request to the started and ended
 * events. The fixture registers the items and their resources, and its helpers fill the player's
 * fields and start a controller. A test then moves the film on by answering loads, ending
 * animations and ticking the clock, and reads the events from films. Several steps take effect on
 * a later frame, so the order of answers, ends and ticks is part of what is tested.
 * RecordingBubbles replaces the bubble windows for the text test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/client/scene/BehaveBubbles.h"
#include "library/client/scene/FilmControllers.h"
#include "library/client/scene/PlayerAnimationLogic.h"
#include "library/common/UEC.h"
#include "tests/library/client/scene/FilmTestSupport.h"

namespace tavlin::test {
namespace {

constexpr int32_t kStarted = LEC::FilmStarted;
constexpr int32_t kEnded = LEC::FilmEnded;

// Bubbles that write down what was done to them; the handle is a made-up pointer.
class RecordingBubbles : public BehaveBubbles {
public:
    BubbleFrameWnd* Take(uint8_t shape, uint8_t colour, uint8_t size) override {
        // The three numbers are written without separators, so shape 2, colour 0 and size 0 give
        // "take 200".
        Note("take " + std::to_string(shape) + std::to_string(colour) + std::to_string(size));
        return Bubble();
    }
    void SetText(BubbleFrameWnd*, const std::string& text) override { Note("text " + text); }
    void SetDrift(BubbleFrameWnd*, int32_t length) override { Note("drift " + std::to_string(length)); }
    void SetHoldingTime(BubbleFrameWnd*, int32_t ms) override { Note("hold " + std::to_string(ms)); }
    void Redraw(BubbleFrameWnd*) override { Note("redraw"); }
    void Show(BubbleFrameWnd*, bool shown) override { Note(shown ? "show" : "hide"); }
    void MoveAnchored(BubbleFrameWnd*, win::POINT, int32_t anchor, win::POINT offset) override {
        Note("move " + std::to_string(anchor) + " " + std::to_string(offset.x) + "," + std::to_string(offset.y));
    }
    void Recycle(BubbleFrameWnd*) override { Note("recycle"); }

    // The address is a mere token to compare and pass around. It must never be dereferenced, and
    // the overrides here ignore the handle they get.
    static BubbleFrameWnd* Bubble() { return reinterpret_cast<BubbleFrameWnd*>(uintptr_t{0x1000}); }
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(done);
        return taken;
    }
    std::vector<std::string> done;

private:
    void Note(std::string what) { done.push_back(std::move(what)); }
};

class FilmControllerTest : public FilmFixture {
protected:
    FilmControllerTest() {
        // The tests refer to these items by id: 30 and 31 are animations, 40 is the prop, 50 a
        // picture and 60 a sound. Their configurations are stored under the item's name with
        // "001_" in front.
        resources.configs["001_wave"] = "[Animation]\nwave.x=\n";
        resources.configs["001_pose"] = "[Animation]\npose.x=\n";
        resources.configs["001_ball"] = "[Bone]\nstick=\n";
        AddItem(MakeItem(30, 3, 0, "wave"));
        AddItem(MakeItem(31, 3, 0, "pose"));
        AddItem(MakeItem(40, 8, 0, "ball"));
        ItemInfo spark = MakeItem(50, 9, 1, "spark");
        AddItem(spark);
        AddItem(MakeItem(60, 7, 0, "bell.wav"));
        WriteSound("res/sound/bell.wav");
        player.mUserId = kUser;
    }
    // An animation request of the desktop figures.
    void RequestAnimation(int32_t requestId, int32_t animationId, bool forced, int32_t soundId = 0) {
        // Reset comes before the fields are filled, as it also stops and deletes the previous
        // film. StartController comes last, when the request is complete.
        player.Reset();
        player.mAnimationId = animationId;
        player.mRequestId = requestId;
        player.mForced = forced;
        player.mSoundId = soundId;
        player.StartController();
    }
    // A prop request.
    void RequestProp(int32_t requestId, int32_t massId, int32_t finalId, const std::string& text = "") {
        player.Reset();
        // Prop requests here use item 40 and are forced. A massId or finalId of 0 asks for no
        // picture or no final animation.
        player.mAnimationId = 40;
        player.mMassId = massId;
        player.mFinalAnimationId = finalId;
        player.mBehaveText = text;
        player.mRequestId = requestId;
        player.mForced = true;
        player.StartController();
    }

    PlayerAnimationLogic player;
};

TEST_F(FilmControllerTest, AnIdleFilmWithASoundStartsWithTheSoundAndEndsWithTheAnimation) {
    RequestAnimation(11, 30, false, 60);
    // The start is announced while the animation's resources are still unanswered, so it depends
    // on the sound and not on the figure.
    Tick(33);
    EXPECT_EQ(films.Take(), (std::vector<FilmEvents::Seen>{{kStarted, 11, kUser}}));
    resources.AnswerAll();
    EndAnimation("wave");
    Tick(33);
    EXPECT_EQ(films.Take(), (std::vector<FilmEvents::Seen>{{kEnded, 11, kUser}}));
}

TEST_F(FilmControllerTest, AnIdleFilmWithoutASoundAnnouncesNoStart) {
    RequestAnimation(12, 30, false);
    resources.AnswerAll();
    // Three frames pass with the animation loaded, and still no start is reported. The end is
    // reported all the same.
    Tick(33, 3);
    EXPECT_TRUE(films.Take().empty());
    EndAnimation("wave");
    Tick(33);
    EXPECT_EQ(films.Take(), (std::vector<FilmEvents::Seen>{{kEnded, 12, kUser}}));
}

TEST_F(FilmControllerTest, AnUnforcedRequestWaitsForTheForcedFilmToEnd) {
    RequestAnimation(13, 30, true);
    resources.AnswerAll();
    // While the forced film runs, CanPlay turns away an unforced request but lets another forced
    // one through.
    EXPECT_FALSE(player.CanPlay(false));
    EXPECT_TRUE(player.CanPlay(true));
    EndAnimation("wave");
    EXPECT_FALSE(player.CanPlay(false));  // the end is queued
    Tick(33);
    EXPECT_TRUE(player.CanPlay(false));
}

TEST_F(FilmControllerTest, ReplayingWithNoBlendOnRepeatBlendsNothing) {
    struct Case {
        int32_t last, next;
        bool noBlend;
        int32_t blend;
    };
    // The blend is 0 just when the same animation comes again and the flag is set. Playing 30
    // after 30 without the flag, or 30 after 31 with it, gives 500.
    for (const Case& c : std::vector<Case>{{30, 30, true, 0}, {30, 30, false, 500}, {31, 30, true, 500}, {0, 30, false, 500}}) {
        player.mLastAnimationId = c.last;
        player.mAnimationId = c.next;
        player.mNoBlendOnRepeat = c.noBlend;
        EXPECT_EQ(player.GetBlendTime(), c.blend) << c.last << " " << c.noBlend;
    }
}

TEST_F(FilmControllerTest, APropFilmPlaysTheFinalAnimationAndStopsAt5000Ms) {
    RequestProp(14, 0, 31);
    // The player owns the film, so this pointer is good until the next Reset.
    auto* film = dynamic_cast<InterpropFilmController*>(player.GetController());
    ASSERT_NE(film, nullptr);
    resources.AnswerAll();
    Tick(33);
    EXPECT_EQ(films.Take(), (std::vector<FilmEvents::Seen>{{kStarted, 14, kUser}}));
    Tick(1000);
    EndAnimation("ball");  // the prop animation ends: the final one loads, then starts on the next frame
    resources.AnswerAll();
    EXPECT_TRUE(film->GetFinalClip()->IsLoaded());
    Tick(33);
    // A scheduler task for the final clip shows that it is running, since its start sends no event
    // of its own.
    EXPECT_NE(app.scheduler.GetTaskInfo(static_cast<RepeatedFilmClip*>(film->GetFinalClip())), nullptr);
    // Since the start, 1000 + 33 + 3000 = 4033 ms have passed, so the film must still be running.
    // The next tick makes it 5033, beyond the limit of 5000, and the end is reported.
    Tick(1000, 3);
    EXPECT_TRUE(films.Take().empty());
    Tick(1000);
    EXPECT_EQ(films.Take(), (std::vector<FilmEvents::Seen>{{kEnded, 14, kUser}}));
    EXPECT_FALSE(player.mForced);
    // The final clip leaves the scheduler one frame after the film's end, hence the extra tick
    // before the check.
    Tick(33);
    EXPECT_EQ(app.scheduler.GetTaskInfo(static_cast<RepeatedFilmClip*>(film->GetFinalClip())), nullptr);
}

TEST_F(FilmControllerTest, AStoppedPropFilmEndsOnceAndStartsNoFinalClip) {
    RequestProp(15, 0, 31);
    auto* film = dynamic_cast<InterpropFilmController*>(player.GetController());
    resources.AnswerAll();
    Tick(33);
    // Empties the list of the start event, so that the check below sees what stopping causes.
    films.Take();
    film->Stop();
    // The second Stop must add no further end event.
    film->Stop();
    // Answers whatever is waiting and runs two frames, to show that a stopped film does not go on
    // to load its final clip.
    resources.AnswerAll();
    Tick(33, 2);
    EXPECT_EQ(films.Take(), (std::vector<FilmEvents::Seen>{{kEnded, 15, kUser}}));
    EXPECT_FALSE(film->GetFinalClip()->IsLoaded());
    player.Reset();  // stops and deletes the film: no second end
    Tick(33);
    EXPECT_TRUE(films.Take().empty());
}

TEST_F(FilmControllerTest, APropFilmWhosePictureItemIsMissingStillPlays) {
    // No item has the id 99. The film must start without its picture instead of waiting for it.
    RequestProp(16, 99, 0);
    resources.AnswerAll();
    Tick(33);
    EXPECT_EQ(films.Take(), (std::vector<FilmEvents::Seen>{{kStarted, 16, kUser}}));
}

TEST_F(FilmControllerTest, AFilmThatNeverLoadsEndsAfter5000MsAndLetsUnforcedRequestsIn) {
    player.mUserId = 8;  // no figure on the desktop
    player.Reset();
    player.mAnimationId = 40;
    player.mRequestId = 17;
    player.mForced = true;
    player.StartController();
    // After 4000 ms the film still counts as forced and blocks unforced requests. Two more seconds
    // pass the limit of 5000, and it ends without ever having started.
    Tick(1000, 4);
    EXPECT_TRUE(films.Take().empty());
    EXPECT_FALSE(player.CanPlay(false));
    Tick(1000, 2);
    EXPECT_EQ(films.Take(), (std::vector<FilmEvents::Seen>{{kEnded, 17, 8}}));
    EXPECT_TRUE(player.CanPlay(false));
}

TEST_F(FilmControllerTest, TheBehaviourTextGoesIntoABubbleThatFollowsTheFigure) {
    RecordingBubbles bubbles;
    BehaveBubbles::Set(&bubbles);
    // Clears the global pointer on every way out of the test. The guard is declared after bubbles
    // and so is destroyed first, which means the pointer never outlasts the object, although
    // player lives on.
    struct Unset {
        ~Unset() { BehaveBubbles::Set(nullptr); }
    } unset;
    RequestProp(18, 0, 0, "hello");
    // The bubble is filled and given its times before it is redrawn and shown.
    EXPECT_EQ(bubbles.Take(), (std::vector<std::string>{"take 200", "text hello", "drift 0", "hold 10000", "redraw", "show"}));
    logic.GetSprite()->SetRenderWrapper(new FixedTarget());
    // Setting the head point is what moves the bubble; no tick is needed.
    logic.GetSprite()->SetHeadPoint({10, 20});
    EXPECT_EQ(bubbles.Take(), std::vector<std::string>{"move 2 0,-20"});  // above the head's name tag
    // The bubble's movement ends: it goes back to its pool.
    Helper::SendEvent(EventType::UserInterface, UEC::MovementStateFinish, RecordingBubbles::Bubble());
    // The finish event carries the bubble's handle. The bubble is recycled once, and the player
    // forgets the handle, so it cannot use a bubble that is back in the pool.
    EXPECT_EQ(bubbles.Take(), std::vector<std::string>{"recycle"});
    EXPECT_EQ(player.GetBehaveWnd(), nullptr);
}

}  // namespace
}  // namespace tavlin::test
