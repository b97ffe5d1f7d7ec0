/*
 * Tests how a music file becomes a row of small signed peaks for display. GetMaxPreviewSample
 * reduces one slice to one value, and MusicPreviewSampleCreator reads the file slice by slice into
 * a VectorBuff. The creator is driven either directly through Execute or by the scheduler through
 * Tick. An injected clock decides how many slices fit in one tick, and the MusicPreviewCreated
 * event marks the end.
 */
#include "library/client/audio/MusicPreviewSampleCreator.h"
#include "library/client/audio/PreviewSample.h"
#include "library/common/LEC.h"
#include "library/common/VectorBuff.h"
#include "tests/library/client/audio/AudioFixture.h"

namespace tavlin::test {
namespace {

// Lays out the samples as little-endian PCM bytes. Going through uint16_t keeps the bit pattern of
// negative values: -100 is 0xFF9C and becomes 9C FF.
std::vector<uint8_t> Samples(std::initializer_list<int16_t> values) {
    std::vector<uint8_t> bytes;
    for (int16_t value : values) {
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) & 0xFF));
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
    }
    return bytes;
}

TEST(PreviewSampleTest, LoudestSampleScaledWithItsSign) {
    // Values scale by 127 / 32767 and round towards zero, so 258 gives 0 and 259 gives 1. The
    // result is signed: -32768 becomes -127, stored as 129. When 1000 and -1000 are equally loud,
    // the first one wins.
    const struct {
        std::vector<uint8_t> samples;
        uint8_t stored;
    } cases[] = {{Samples({0, 0, 0, 0}), 0},  {Samples({5, -32768, 7, 1}), 129}, {Samples({32767, 0}), 127},
                 {Samples({258, -100}), 0},   {Samples({259, -100}), 1},        {Samples({1000, -1000}), 3},
                 {Samples({-1000, 1000}), 253}};
    for (const auto& c : cases) {
        const int8_t value =
            GetMaxPreviewSample(c.samples.data(), static_cast<int32_t>(c.samples.size()), {2, 44100, 16});
        EXPECT_EQ(c.stored, static_cast<uint8_t>(value));
    }
    const auto eightBit = Samples({1, 2});
    // Read as 16-bit samples, 1 and 2 would scale to 0; with an 8-bit format the same bytes give
    // 100.
    EXPECT_EQ(100, GetMaxPreviewSample(eightBit.data(), 4, {1, 22050, 8}));
}

class MusicPreviewTest : public AudioTest {
protected:
    // Runs the creator's ticks until it is done; the number of ticks.
    int RunToEnd(MusicPreviewSampleCreator* creator) {
        int ticks = 0;
        // The event is looked for before each Execute, so the creator is not touched again once it
        // has reported its end. The limit stops a creator that never does.
        while (!Created() && ticks < 100000) {
            creator->Execute(creator->GetTaskId(), 0, 0, 0);
            ++ticks;
        }
        return ticks;
    }
    bool Created() const {
        for (const auto& event : mEvents.events) {
            if (event.code == LEC::MusicPreviewCreated) return true;
        }
        return false;
    }
    uint32_t mNow = 0;
};

TEST_F(MusicPreviewTest, SixtySecondToneGivesTwelveHundredValues) {
    VectorBuff preview;
    auto* creator = new MusicPreviewSampleCreator(WriteTone("sixty.wav", 2, 44100, 44100 * 60), &preview,
                                                  [this] { return mNow; });
    ASSERT_NE(0, creator->GetTaskId());
    // A slice is 50 ms: 2205 frames of 4 bytes. 60 s therefore give 1200 values, far fewer than
    // the buffer's 10584000 / 50 = 211680 bytes.
    EXPECT_EQ(8820, creator->GetDeltaRead());
    EXPECT_EQ(211680u, preview.mBuff.size());
    // mNow stands still here, so the time budget never runs out and one tick reads the whole file.
    EXPECT_EQ(1, RunToEnd(creator));
    EXPECT_EQ(1200u, preview.mWritePos);
    // A 100-frame period and 2205-frame slices: a slice shows the peak (63) or the trough (-63
    // stored as 193) that it meets first.
    for (uint32_t i = 0; i < 1200; ++i) {
        // The sine peaks at frame 25 and has its trough at 75. Slice 6 starts at 13230 % 100 = 30,
        // past the peak, so it meets the trough first and stores 193.
        const uint32_t phase = 2205 * i % 100;
        ASSERT_EQ(phase <= 25 || phase > 75 ? 63 : 193, preview.mBuff[i]) << i;
    }
    for (uint32_t i = 1200; i < preview.mBuff.size(); ++i) ASSERT_EQ(0, preview.mBuff[i]) << i;
}

TEST_F(MusicPreviewTest, OneSliceATickWhenTheBudgetIsSpent) {
    VectorBuff preview;
    auto* creator = new MusicPreviewSampleCreator(WriteTone("short.wav", 2, 44100, 45864), &preview, [this] {
        mNow += 40;  // every slice takes longer than a frame
        return mNow;
    });
    creator->Execute(creator->GetTaskId(), 0, 0, 0);
    EXPECT_EQ(1u, preview.mWritePos);
    EXPECT_FALSE(Created());
    // One value was written above. 19 more ticks write the others, and the last tick meets the
    // rest of 45864 - 20 * 2205 = 1764 frames, too short for a slice.
    EXPECT_EQ(20, RunToEnd(creator));  // 1.04 s: 20 values, the short rest gives none
    EXPECT_EQ(20u, preview.mWritePos);
    EXPECT_TRUE(mLog.Has(LogLevel::Debug, "read end"));
}

TEST_F(MusicPreviewTest, RunsAsAFrameTaskAndCanBeTerminated) {
    VectorBuff preview;
    auto* creator = new MusicPreviewSampleCreator(WriteTone("tone.wav", 2, 44100, 44100 * 30), &preview,
                                                  [this] { return mNow += 40; });
    int32_t id = creator->GetTaskId();
    Tick(33);
    Tick(33);
    // The clock jumps 40 ms at each reading, so each Tick manages a single slice.
    EXPECT_EQ(2u, preview.mWritePos);
    mApp.scheduler.TerminateTask(id);
    // A further tick would add a third value if the task were still scheduled.
    Tick(33);
    EXPECT_EQ(2u, preview.mWritePos);
    EXPECT_FALSE(Created());
}

TEST_F(MusicPreviewTest, UnreadableFileKeepsThePreview) {
    VectorBuff preview(3);
    preview.mBuff = {1, 2, 3};
    const auto path = snd::test::WriteFile((mFolder / "bad.mp3").string(), std::vector<uint8_t>(3000, 0x11));
    // With no readable stream the creator gets no task id, so it can live on the stack here. The
    // old preview must be neither cleared nor resized.
    MusicPreviewSampleCreator creator(path, &preview);
    EXPECT_EQ(0, creator.GetTaskId());
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), preview.mBuff);
    EXPECT_TRUE(mLog.Has(LogLevel::Error, "create stream fail"));
}

}  // namespace
}  // namespace tavlin::test
