/*
 * Tests single film clips: how they load, start and end, and what their mediator hears of it.
 * RecordingMediator turns each callback into a short text with the clip's id, so a test can
 * compare events and their order. ScriptedClip stands in for real media where a test must choose
 * the frame on which a run ends. The other tests use clips for animations, pictures and sounds;
 * figure loads wait until the test answers or fails them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/client/resource/Model2d.h"
#include "library/client/resource/ResourceNode.h"
#include "library/client/scene/AnimationClips.h"
#include "library/client/scene/FilmClip.h"
#include "library/client/scene/PicAnimSprite.h"
#include "tests/library/client/scene/FilmTestSupport.h"

namespace tavlin::test {
namespace {

// What a mediator heard: "loaded 3", "started 3", "end 3".
class RecordingMediator : public FilmClipMediator {
public:
    void OnClipLoaded(FilmClip* clip) override { Note("loaded", clip); }
    void OnClipStarted(FilmClip* clip) override { Note("started", clip); }
    void OnClipEnd(FilmClip* clip) override { Note("end", clip); }
    std::vector<std::string> Take() {
        // Swapping empties the record, so each call returns what was heard since the one before.
        std::vector<std::string> taken;
        taken.swap(heard);
        return taken;
    }
    std::vector<std::string> heard;

private:
    void Note(const char* what, FilmClip* clip) { heard.push_back(std::string(what) + " " + std::to_string(clip->GetId())); }
};

// A clip that loads at once and ends on the update after it is told to.
class ScriptedClip : public FilmClip {
public:
    using FilmClip::FilmClip;
    bool IsEnd() const override { return mEnded; }
    bool endNext = false;

protected:
    void DoLoad() override { OnLoaded(); }
    void DoStart() override {}
    void DoStop() override { OnEnd(); }
    // The request is used up by one update: endNext turns into mEnded here and is cleared, so a
    // later run needs the flag set again.
    void DoUpdate(uint32_t) override {
        if (endNext) mEnded = true;
        endNext = false;
    }
};

class FilmClipTest : public FilmFixture {
protected:
    RecordingMediator mediator;
};

TEST_F(FilmClipTest, ARepeatedClipEndsAfterItsCountOfRunsAndCountZeroOnlyWhenStopped) {
    for (int32_t count : {3, 0}) {
        // The repeated clip owns the inner one through the unique_ptr. This raw pointer is for
        // setting endNext and is valid as long as repeated lives.
        auto* inner = new ScriptedClip(1, &mediator);
        RepeatedFilmClip repeated(2, &mediator, std::unique_ptr<FilmClip>(inner), count);
        repeated.Load();
        repeated.Start();
        // Throws away the notes of loading and starting, so that later checks see what the runs
        // produce.
        mediator.Take();
        for (int run = 1; run <= 5; ++run) {
            inner->endNext = true;
            Tick(33);
            // With count 3 the five passes give 1, 2, 3, 3, 3, and the clip counts as ended from
            // the third on. With count 0 they give 1 to 5 and it never ends by itself.
            EXPECT_EQ(repeated.GetPlayedCount(), count == 0 ? run : std::min(run, 3)) << count;
            const bool ended = count != 0 && run >= 3;
            EXPECT_EQ(repeated.IsEnd(), ended) << count << " " << run;
        }
        const std::vector<std::string> heard = mediator.Take();
        // Two more updates follow the third run, so a count of one also shows that the end is not
        // announced again.
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "end 2"), count == 3 ? 1 : 0) << count;
        repeated.Stop();
        if (count == 0) {
            // Stopping reaches the inner clip first, and its end is heard before that of the clip
            // around it.
            EXPECT_EQ(mediator.Take(), (std::vector<std::string>{"end 1", "end 2"}));
        }
    }
}

TEST_F(FilmClipTest, A3dClipEndsOnlyWithItsOwnAnimation) {
    resources.configs["001_wave"] = "[Animation]\nwave.x=\n";
    AddItem(MakeItem(30, 3, 0, "wave"));
    Animation3dClip clip(4, &mediator, kUser, 30, 500, false);
    clip.Load();
    // The load is still waiting for its answer, so nothing may be announced yet.
    EXPECT_TRUE(mediator.Take().empty());
    resources.AnswerAll();
    EXPECT_EQ(mediator.Take(), std::vector<std::string>{"loaded 4"});
    clip.Start();
    // The end of an animation with another name must not end this clip.
    EndAnimation("jump");
    EXPECT_TRUE(mediator.Take().empty());
    EndAnimation("wave");
    EXPECT_EQ(mediator.Take(), std::vector<std::string>{"end 4"});
}

TEST_F(FilmClipTest, AClipWhoseLoadFailedEnds) {
    resources.configs["001_ball"] = "[Bone]\nstick=\n";
    AddItem(MakeItem(40, 8, 0, "ball"));
    Animation3dClip clip(5, &mediator, kUser, 40, 0, true);
    clip.Load();
    // Failing the configuration request ends the clip without a start, and it stays unloaded. The
    // mediator hears an end and no "loaded".
    ASSERT_TRUE(resources.Fail("001_ball"));
    EXPECT_EQ(mediator.Take(), std::vector<std::string>{"end 5"});
    EXPECT_TRUE(clip.IsEnd());
    EXPECT_FALSE(clip.IsLoaded());
}

TEST_F(FilmClipTest, APictureClipKeepsItsPictureOnlyWhenItEndedByItself) {
    AddItem(MakeItem(50, 9, 1, "spark"));
    for (bool byItself : {true, false}) {
        Animation2dClip clip(6, &mediator, kUser, 0, 50);
        clip.Load();
        PicAnimSprite* mass = logic.GetSprite()->GetMass();
        mass->mParams = PictureAniParam("imageCount=3,loop=0,fps=10,endFrame=1");
        // The test plays the loader's part here: it hands the sprite a node with a model directly,
        // which completes the clip's load.
        ResourceNode node;
        node.SetModel2d(std::make_shared<RhwModel>());
        mass->OnResourceLoaded(&node);
        ASSERT_EQ(mediator.Take(), std::vector<std::string>{"loaded 6"});
        clip.Start();
        if (byItself) {
            std::string name;
            // Reports the animation's end as a sprite event, the way to finish without Stop. The
            // model must then stay on the sprite, whereas Stop takes it away.
            mass->NotifyListener(SpriteEvent::AnimEnd, &name);
        } else {
            clip.Stop();
        }
        EXPECT_EQ(mediator.Take(), std::vector<std::string>{"end 6"});
        EXPECT_EQ(mass->GetModel() != nullptr, byItself);
    }
}

TEST_F(FilmClipTest, TheSoundPathIsAResourceNameUnderTheProgramFolder) {
    struct Case {
        int32_t part;
        std::string resName;
        std::string file;  // empty: the clip ends at once
    };
    // Part -1 takes the name from the program folder itself, while part 0 looks under res/sound/,
    // so bell.wav is found at res/sound/bell.wav.
    const std::vector<Case> cases = {
        {-1, "voice/hello.wav", "voice/hello.wav"},
        {0, "bell.wav", "res/sound/bell.wav"},
        {-1, "/etc/hostname", ""},
        {0, "../../outside.wav", ""},
        {-1, "res/../../outside.wav", ""},
    };
    int32_t templateId = 60;
    for (const Case& c : cases) {
        if (!c.file.empty()) WriteSound(c.file);
        // Each case gets a fresh id, 61 to 65, so no case meets the item of an earlier one. The
        // same number is the clip's id and appears in the expected texts.
        ItemInfo sound = MakeItem(++templateId, 7, c.part, c.resName);
        AddItem(sound);
        SoundClip clip(templateId, &mediator, templateId);
        clip.Load();
        const std::string id = std::to_string(templateId);
        if (c.file.empty()) {
            // Without a sound the end is heard during Load, ahead of "loaded".
            EXPECT_EQ(mediator.Take(), (std::vector<std::string>{"end " + id, "loaded " + id})) << c.resName;
        } else {
            EXPECT_EQ(mediator.Take(), std::vector<std::string>{"loaded " + id}) << c.resName;
        }
        EXPECT_EQ(clip.HasSound(), !c.file.empty()) << c.resName;
        // From here both kinds behave alike: even a clip that has already ended reports its start,
        // and Stop reports an end once more.
        clip.Start();
        EXPECT_EQ(mediator.Take(), std::vector<std::string>{"started " + id});
        clip.Stop();
        EXPECT_EQ(mediator.Take(), std::vector<std::string>{"end " + id});
    }
}

TEST_F(FilmClipTest, LoadingTwiceOrStartingUnloadedOnlyLogs) {
    AddItem(MakeItem(30, 3, 0, "wave"));
    Animation3dClip clip(4, &mediator, kUser, 30, 0, false);
    // Starting before the load leaves no trace: the one note after the answers is "loaded 4", with
    // no "started 4" beside it.
    clip.Start();
    clip.Load();
    clip.Load();
    resources.AnswerAll();
    EXPECT_EQ(mediator.Take(), std::vector<std::string>{"loaded 4"});
    // Loading again after the load is complete must not announce it a second time.
    clip.Load();
    EXPECT_TRUE(mediator.Take().empty());
}

}  // namespace
}  // namespace tavlin::test
