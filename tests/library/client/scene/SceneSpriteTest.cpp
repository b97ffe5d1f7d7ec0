/*
 * Checks SceneSprite by itself: when it draws and updates, how it times its children, whom it
 * tells about moves and hiding, how it names its children, and how its overlays come and go. The
 * fixture attaches a scene with a fake render target and a counting viewer, and tests swap in
 * another target where its behaviour matters. Overlays are made by a factory that has to be
 * installed first, and a journal shows the order in which they are made and destroyed.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "library/client/scene/BgSprite.h"
#include "library/client/scene/PicAnimSprite.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneOverlays.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/TextSprite.h"
#include "library/client/scene/ViewerBase.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/IEventHandler.h"
#include "library/common/UEC.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/client/scene/SceneTestSupport.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin::test {
namespace {

// Both drawing hooks add to one count, so a count of zero means that neither of them ran.
class RecordingViewer : public ViewerBase {
public:
    void OnBeforeRender(SceneSprite*) override { ++calls; }
    void OnAfterRender(SceneSprite*) override { ++calls; }
    void Reset() override { ++resets; }
    int calls = 0;
    int resets = 0;
};

class RecordingObserver : public ISceneSpriteObserver {
public:
    void OnSceneSpriteMove(const dx::D3DXVECTOR2&, const dx::D3DXVECTOR2& move) override { moves.push_back(move); }
    void OnSceneSpriteShow(bool shown) override { shows.push_back(shown); }
    std::vector<dx::D3DXVECTOR2> moves;
    std::vector<bool> shows;
};

class CenterChanges : public IEventHandler {
public:
    void Handle(Event* event) override {
        if (event->GetCode() == UEC::SceneSpriteViewCenterChange) ++count;
    }
    int count = 0;
};

class SceneSpriteTest : public ::testing::Test {
protected:
    SceneSpriteTest() {
        sprite = new SceneSprite(&scene);
        sprite->SetRenderWrapper(new FixedTarget());
        sprite->SetViewer(viewer = new RecordingViewer());
        sprite->SetName("s");
        sprite->Attach();
    }

    SceneApplication app;
    Scene scene{0};
    SceneSprite* sprite;
    RecordingViewer* viewer;
};

TEST_F(SceneSpriteTest, TheManagerDrawsAndUpdatesAHiddenSceneNoMore) {
    struct CountingTarget : FixedTarget {
        // Counts the frame and returns true, since the count is at least 1 after the increment.
        bool OnPresentEnd() override { return ++presents > 0; }
        int presents = 0;
    };
    auto* target = new CountingTarget();
    sprite->SetRenderWrapper(target);
    app.manager->Render();
    EXPECT_EQ(target->presents, 1);
    // Hiding stops only what the manager does: the count stays at 1 through its next Render and
    // reaches 2 with the direct call below.
    sprite->mHidden = true;
    app.manager->Render();
    app.manager->Update(33);
    EXPECT_EQ(target->presents, 1);
    sprite->Render();  // its owner still draws it
    EXPECT_EQ(target->presents, 2);
}

TEST_F(SceneSpriteTest, InATargetThatKeepsFramesTheChildrenGoOnInWholeTickPeriods) {
    struct KeepingTarget : FixedTarget {
        bool KeepsFrames() const override { return true; }
    };
    struct Child : Sprite {
        using Sprite::Sprite;
        // Records the step the scene hands down, which may differ from the tick the scene itself
        // was given.
        void DoUpdate(uint32_t elapsed) override { steps.push_back(elapsed); }
        std::vector<uint32_t> steps;
    };
    app.clock.SetPeriod(33);
    auto* child = new Child(sprite);
    child->Attach();
    const std::vector<uint32_t> ticks{34, 32, 40, 26, 17, 17, 100, 0, 33};
    for (uint32_t elapsed : ticks) sprite->Update(elapsed);
    EXPECT_EQ(child->steps, ticks);  // a target that does not keep frames: the ticks as they came

    child->steps.clear();
    sprite->SetRenderWrapper(new KeepingTarget());
    for (uint32_t elapsed : ticks) sprite->Update(elapsed);
    // The steps follow the running total of the ticks, rounded to the nearest multiple of 33.
    // After the first 17 the total is 149, which rounds to 165, so the step is 33; after the
    // second it is 166, still 165, so the step is 0. The tick of 100 brings it to 266, which
    // rounds to 264 and gives 99. Rounding the total and not each tick keeps the error from
    // growing.
    EXPECT_EQ(child->steps, (std::vector<uint32_t>{33, 33, 33, 33, 33, 0, 99, 0, 33}));

    // Steps of two periods: every other tick, on the odd ticks or, a period behind, on the even ones.
    for (uint32_t offset : {0u, 1u, 3u}) {
        // The local variable hides the fixture's member of the same name, so the scene data has to
        // be reached through this.
        auto* scene = new SceneSprite(&this->scene);
        scene->SetRenderWrapper(new KeepingTarget());
        scene->SetFramePeriods(2, offset);
        scene->Attach();
        auto* figure = new Child(scene);
        figure->Attach();
        for (int tick = 0; tick < 6; ++tick) scene->Update(33);
        // Two periods make a step of 66. Offset 0 steps on the first tick and offset 1 on the
        // second; 3 gives the same result as 1, since only the remainder by 2 counts here.
        EXPECT_EQ(figure->steps, offset % 2 ? (std::vector<uint32_t>{0, 66, 0, 66, 0, 66})
                                            : (std::vector<uint32_t>{66, 0, 66, 0, 66, 0}))
            << offset;
        scene->Detach();
        delete scene;
    }
}

// The scene data holds no role, so drawing leaves the viewer's hooks alone, while an explicit
// refresh still resets the viewer.
TEST_F(SceneSpriteTest, ASceneWithoutRolesNeverCallsItsViewer) {
    sprite->Render();
    sprite->Render();
    EXPECT_EQ(viewer->calls, 0);
    sprite->RefreshViewer();
    EXPECT_EQ(viewer->resets, 1);
}

TEST_F(SceneSpriteTest, HeadPointMovesBelowEpsilonTellOnlyTheObservers) {
    CenterChanges changes;
    app.dispatcher.Register(EventType::UserInterface, &changes);
    RecordingObserver observer;
    sprite->AttachObserver(&observer);
    // Attached twice on purpose: two moves must give two notices below, not four.
    sprite->AttachObserver(&observer);
    sprite->SetHeadPoint({FLT_EPSILON / 2, 0});
    EXPECT_EQ(changes.count, 0);
    // Only y changes here, by exactly FLT_EPSILON, and that is already enough for the event. The
    // half epsilon before it was not.
    sprite->SetHeadPoint({FLT_EPSILON / 2, FLT_EPSILON});
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(observer.moves.size(), 2u);
    app.dispatcher.UnregisterAll(&changes);
}

TEST_F(SceneSpriteTest, AnObserverDetachedMeanwhileIsSkipped) {
    RecordingObserver second;
    struct Detacher : RecordingObserver {
        // Detaches the other observer in the middle of the notice. That one is later in the list,
        // so the running loop must notice that it has gone.
        void OnSceneSpriteShow(bool) override { mObserved->DetachObserver(other); }
        ISceneSpriteObserver* other = nullptr;
    } first;
    first.other = &second;
    sprite->AttachObserver(&first);
    sprite->AttachObserver(&second);
    // Show also acts on the window of the target, so a window is made on a headless backend, and
    // its visibility can be checked without a screen.
    win::UseDisplayBackend(win::CreateHeadlessBackend(200, 100));
    win::WNDCLASS windowClass;
    windowClass.lpszClassName = "scene_sprite_test";
    windowClass.lpfnWndProc = &win::DefWindowProc;
    win::RegisterClass(windowClass);
    win::HWND window = win::CreateWindowEx(0, "scene_sprite_test", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 50, 50,
                                           nullptr, 0, nullptr);
    sprite->SetRenderWrapper(new FixedTarget({240, 180}, window));
    sprite->Show(false);
    EXPECT_TRUE(sprite->mHidden);
    EXPECT_FALSE(win::IsWindowVisible(window));
    EXPECT_EQ(first.shows.size(), 0u);  // the detacher overrides the notice
    EXPECT_TRUE(second.shows.empty());
    sprite->DetachObserver(&first);
    win::DestroyWindow(window);
}

TEST_F(SceneSpriteTest, ChildrenAreNamedAfterTheScene) {
    EXPECT_EQ(sprite->GetBg()->GetName(), "s_bg");
    EXPECT_EQ(sprite->GetSubtitle()->GetName(), "s_text");
    EXPECT_EQ(sprite->GetEffect()->GetName(), "s_Effect");
    // A new name is passed down to the children, even to the text inside the subtitle, whose name
    // is built in two steps: t, t_text, t_text_text.
    sprite->SetName("t");
    EXPECT_EQ(sprite->GetMass()->GetName(), "t_Mass");
    EXPECT_EQ(sprite->GetSubtitle()->GetTextSprite()->GetName(), "t_text_text");
    EXPECT_EQ(sprite->mId, 0);
}

TEST_F(SceneSpriteTest, PopPointSitsAboveTheFigure) {
    sprite->SetHeadPoint({100, 40});
    sprite->SetRoleBound({0, 10}, {0, 60});
    dx::D3DXVECTOR2 pop;
    sprite->GetPopPoint(pop);
    // The x is that of the head point. The bound runs from 10 to 60 and so is 50 high, which gives
    // a y of 90 + 40 - 50 = 80.
    EXPECT_EQ(pop, (dx::D3DXVECTOR2{100, 90 + 40 - 50}));
}

// Overlays that note what is made, started, hidden and destroyed into a shared journal.
class RecordingOverlays : public SceneOverlayFactory {
public:
    // Writes to the journal by reference even while being destroyed, so a scene has to drop its
    // overlays before the factory that holds the journal goes out of scope.
    struct Tag : SceneOverlay {
        Tag(Journal& journal, std::string name) : journal(journal), name(std::move(name)) {}
        ~Tag() override { journal.push_back("gone:" + name); }
        Journal& journal;
        std::string name;
    };
    struct Notice : PetNotice {
        explicit Notice(Journal& journal) : journal(journal) {}
        ~Notice() override { journal.push_back("gone:notice"); }
        bool IsShown() const override { return shown; }
        void Start() override {
            shown = true;
            journal.push_back("start");
        }
        void Hide() override {
            shown = false;
            journal.push_back("hide");
        }
        Journal& journal;
        bool shown = false;
    };

    // Installs itself for its own lifetime. The destructor clears the setting, so no later test
    // finds a pointer to a dead factory.
    RecordingOverlays() { SetSceneOverlayFactory(this); }
    ~RecordingOverlays() override { SetSceneOverlayFactory(nullptr); }
    std::unique_ptr<SceneOverlay> MakeNameTag(SceneSprite& scene, const std::string& name, bool iconOnly,
                                              bool iconAndText) override {
        // An entry holds the name, the scene's id and the two flags as digits: tag:ann:42:01 is
        // ann in scene 42 with iconOnly off and iconAndText on.
        journal.push_back("tag:" + name + ":" + std::to_string(scene.mId) + ":" + std::to_string(iconOnly) +
                          std::to_string(iconAndText));
        return std::make_unique<Tag>(journal, name);
    }
    std::unique_ptr<PetNotice> MakePetNotice(SceneSprite&) override {
        journal.push_back("notice");
        auto notice = std::make_unique<Notice>(journal);
        last = notice.get();
        return notice;
    }

    Journal journal;
    // Does not own the notice, which belongs to the scene; it may be used only until the scene
    // destroys it.
    Notice* last = nullptr;
};

TEST_F(SceneSpriteTest, NameTagIsMadeAfreshAndAnEmptyNameOnlyRemovesIt) {
    RecordingOverlays overlays;
    sprite->mId = 42;
    sprite->ShowSceneName("ann", false, true);
    sprite->ShowSceneName("bob", true, false);
    sprite->ShowSceneName("", false, false);
    // The old tag is destroyed before the next one is made, so two tags never exist together. The
    // empty name adds a gone entry but no new tag.
    EXPECT_EQ(overlays.journal, (Journal{"tag:ann:42:01", "gone:ann", "tag:bob:42:10", "gone:bob"}));
}

TEST_F(SceneSpriteTest, PetNoticeShownTwiceMakesOneWindow) {
    RecordingOverlays overlays;
    sprite->ShowPetNotice();
    sprite->ShowPetNotice();  // shown: left as it is
    // Hides the window behind the scene's back. The notice object stays, so the next ShowPetNotice
    // starts it again instead of making another.
    overlays.last->Hide();
    sprite->ShowPetNotice();  // hidden: started again
    sprite->HidePetNotice();
    // The call before has hidden and destroyed the notice, so this one adds nothing to the
    // journal.
    sprite->HidePetNotice();
    EXPECT_EQ(overlays.journal, (Journal{"notice", "start", "hide", "start", "hide", "gone:notice"}));
}

TEST_F(SceneSpriteTest, OverlaysGoWithTheSceneAndNeedAFactory) {
    {
        RecordingOverlays overlays;
        sprite->ShowSceneName("ann", false, false);
        sprite->ShowPetNotice();
        // Detached before it is deleted, and still inside this block, so that the overlays can
        // write their last entries.
        sprite->Detach();
        delete sprite;
        // The name tag goes before the notice, and the notice is destroyed without being hidden
        // first.
        EXPECT_EQ(overlays.journal, (Journal{"tag:ann:0:00", "notice", "start", "gone:ann", "gone:notice"}));
    }
    LogCapture log;
    // The factory was removed at the end of the block above, so both calls below can only log that
    // there is nothing to make the overlays with.
    SceneSprite bare(nullptr);
    bare.ShowSceneName("ann", false, false);
    bare.ShowPetNotice();
    EXPECT_TRUE(log.Has(LogLevel::Debug, "no name tags"));
    EXPECT_TRUE(log.Has(LogLevel::Debug, "no pet notices"));
}

}  // namespace
}  // namespace tavlin::test
