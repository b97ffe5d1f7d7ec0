/*
 * Tests the part of a sound channel that does not depend on the kind of sound: its clock, its
 * wrapper's life and its track events. TestChannel installs a ScriptedWrapper on each SetStatus,
 * and the wrapper counts its calls in the channel's WrapperLog. The counts live outside the
 * wrapper, so tests can still read them after the channel has deleted it. The usual order is
 * SetStatus, Start, Update and End, with the track fields set before Start.
 */
#include "library/client/audio/SoundChannel.h"
#include "library/common/LEC.h"
#include "tests/library/client/audio/AudioFixture.h"

namespace tavlin::test {
namespace {

struct WrapperLog {
    int starts = 0, updates = 0, ends = 0, deletions = 0;
};

class ScriptedWrapper : public SoundWrapper {
public:
    ScriptedWrapper(SoundChannel& channel, WrapperLog& log, bool startResult)
        : SoundWrapper(channel), mLog(log), mStartResult(startResult) {}
    // Counted apart from End, because a wrapper can be dropped without having been ended.
    ~ScriptedWrapper() override { ++mLog.deletions; }
    bool Start() override {
        ++mLog.starts;
        return mStartResult;
    }
    void Update(int32_t) override { ++mLog.updates; }
    bool End() override {
        ++mLog.ends;
        return true;
    }

private:
    WrapperLog& mLog;
    bool mStartResult;
};

class TestChannel : public SoundChannel {
public:
    // The status value is ignored. startResult is copied into the wrapper here, so a test must set
    // it before calling SetStatus.
    void SetStatus(int32_t) override {
        DropWrapperForNewStatus();
        mSoundWrapper = std::make_unique<ScriptedWrapper>(*this, log, startResult);
    }
    bool OnStart() override { return true; }
    bool OnEnd() override { return true; }
    bool OnUpdate(int32_t) override { return true; }

    WrapperLog log;
    bool startResult = true;
};

using SoundChannelTest = AudioTest;

TEST_F(SoundChannelTest, BeginsOncePerRunWithBothEndsOnTheTrack) {
    // The track runs from 1000 to 1000 + 5000 = 6000 ms and both ends belong to it; one
    // millisecond outside either end does not begin.
    const struct {
        int32_t runStart;
        bool begins;
    } cases[] = {{999, false}, {1000, true}, {6000, true}, {6001, false}};
    for (const auto& c : cases) {
        TestChannel channel;
        channel.mHasContent = true;
        channel.mStartTime = 1000;
        channel.mLength = 5000;
        channel.SetStatus(SoundChannel::Status::Play);
        ASSERT_TRUE(channel.Start(c.runStart));
        EXPECT_EQ(c.begins, channel.CheckBegin()) << c.runStart;
        // The second call stays false even on the track, so a sound is not begun twice in one run.
        EXPECT_FALSE(channel.CheckBegin()) << c.runStart;
        EXPECT_TRUE(channel.End());
    }
}

TEST_F(SoundChannelTest, ChannelWithoutContentIgnoresTheClock) {
    TestChannel channel;
    channel.SetStatus(SoundChannel::Status::Play);
    // Without content Start refuses and the time stays at -1, which Update then leaves alone.
    EXPECT_FALSE(channel.Start(500));
    EXPECT_EQ(-1, channel.mCurrTime);
    channel.Update(40);
    EXPECT_EQ(-1, channel.mCurrTime);
    EXPECT_FALSE(channel.End());
    EXPECT_EQ(nullptr, channel.mSoundWrapper);
    // End returns false and does not call the wrapper's End, yet it still deletes the wrapper.
    EXPECT_EQ(0, channel.log.ends);
    EXPECT_EQ(1, channel.log.deletions);
}

TEST_F(SoundChannelTest, FailedWrapperStartIsReportedYetTheChannelRunsAndEnds) {
    TestChannel channel;
    channel.mHasContent = true;
    channel.startResult = false;
    channel.SetStatus(SoundChannel::Status::Output);
    // The wrapper's failure is passed on as the result, but the channel counts as started: two
    // updates of 40 ms bring its time to 80 and both reach the wrapper.
    EXPECT_FALSE(channel.Start(0));
    EXPECT_TRUE(mLog.Has(LogLevel::Error, "mSoundWrapper start fail"));
    channel.Update(40);
    channel.Update(40);
    EXPECT_EQ(80, channel.mCurrTime);
    EXPECT_EQ(80, channel.mLastTime);
    EXPECT_EQ(80, channel.GetMusicStartTime());
    EXPECT_EQ(2, channel.log.updates);
    EXPECT_TRUE(channel.End());
    EXPECT_EQ(1, channel.log.ends);
    EXPECT_EQ(1, channel.log.deletions);
    // The first End deleted the wrapper, so a second one finds none, logs that and returns false.
    EXPECT_FALSE(channel.End());
    EXPECT_TRUE(mLog.Has(LogLevel::Error, "mSoundWrapper is null "));
}

TEST_F(SoundChannelTest, NewStatusReplacesAWrapperWithANotice) {
    TestChannel channel;
    channel.SetStatus(SoundChannel::Status::Play);
    // The first wrapper was neither started nor ended, so replacing it is logged as a notice and
    // it is deleted.
    channel.SetStatus(SoundChannel::Status::Record);
    EXPECT_TRUE(mLog.Has(LogLevel::Notice, "sth was wrong"));
    EXPECT_EQ(1, channel.log.deletions);
}

TEST_F(SoundChannelTest, EmptyTrackIsSentWhole) {
    TestChannel channel;
    channel.mTrackEventCode = LEC::UpdateVoiceTrack;
    // The end of -1 arrives as 0 for a track without data. The event is sent all the same, under
    // the code in mTrackEventCode, so receivers learn that the track is empty.
    channel.SendTrackUiData(0, -1);
    ASSERT_EQ(1u, mEvents.events.size());
    const auto& sent = mEvents.events[0];
    EXPECT_EQ(LEC::UpdateVoiceTrack, sent.code);
    EXPECT_EQ(0, sent.length);
    EXPECT_EQ(0, sent.from);
    EXPECT_EQ(0, sent.to);
    EXPECT_EQ(0, sent.offset);
    EXPECT_TRUE(sent.data.empty());
}

}  // namespace
}  // namespace tavlin::test
