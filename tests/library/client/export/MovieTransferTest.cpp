/*
 * Tests how MovieTransfer drives several encoders at once, without producing any real media.
 * FakeFactory hands it FakeEncodec objects that write each call, parameter set and audio block
 * into the fixture's Journal, and that fail where the Journal says so. The tests run the sequence
 * Create, Start, write, End, Close, or parts of it, and then compare the Journal with what each
 * format should have received. Pcm and Samples convert between sample values and the bytes passed
 * to the mixer.
 */
#include "library/client/export/MovieTransfer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "library/client/export/EncodecBase.h"
#include "library/client/export/EncodecFactory.h"
#include "library/common/ByteBuff.h"
#include "library/common/ClientOptions.h"
#include "library/common/IniConfig.h"

namespace tavlin {
namespace {

// Records every call of every fake encoder as "<format>.<operation>".
struct Journal {
    // Kept in call order across all encoders, so the order of formats within one operation can be
    // checked.
    std::vector<std::string> calls;
    // Keyed by format name; a second Init of the same format replaces the earlier entry.
    std::map<std::string, EncodecParam> params;
    std::vector<std::vector<uint8_t>> audioBlocks;
    // "<format>.<operation>" calls that return false.
    std::set<std::string> failing;
};

// Stands in for a real encoder: it does no encoding, and each operation succeeds unless its
// "<format>.<operation>" name is in Journal::failing. It holds only a reference to the Journal,
// which must outlive it.
class FakeEncodec : public EncodecBase {
public:
    FakeEncodec(std::string name, Journal& journal) : mName(std::move(name)), mJournal(journal) {}
    bool Init(const EncodecParam& param) override {
        // The base class gets the parameters as well, and the copy in the Journal is stored even
        // when Init is set to fail.
        EncodecBase::Init(param);
        mJournal.params[mName] = param;
        return Call("Init");
    }
    bool Start() override { return Call("Start"); }
    bool End() override { return Call("End"); }
    bool Close() override { return Call("Close"); }
    bool WriteVideoFrame(ByteBuff&) override { return Call("Video"); }
    bool WriteAudioFrame(ByteBuff& block) override {
        // Copies the bytes, so the tests can inspect them after the caller has reused or freed its
        // block.
        mJournal.audioBlocks.emplace_back(block.GetData(), block.GetData() + block.GetSize());
        return Call("Audio");
    }

private:
    // Records the call before deciding its result, so a failing call still shows up in the
    // Journal.
    bool Call(const std::string& operation) {
        const std::string call = mName + "." + operation;
        mJournal.calls.push_back(call);
        return mJournal.failing.count(call) == 0;
    }
    std::string mName;
    Journal& mJournal;
};

// Names each fake after its format, which is how the tests tell the encoders apart.
class FakeFactory : public EncodecFactory {
public:
    explicit FakeFactory(Journal& journal) : mJournal(journal) {}
    std::unique_ptr<EncodecBase> Create(RenderFormat::Enum format) override {
        return std::make_unique<FakeEncodec>(GetFormatNameByFlag(format), mJournal);
    }

private:
    Journal& mJournal;
};

class MovieTransferTest : public ::testing::Test {
protected:
    // The ini path lies in a folder that isn't expected to exist, so the options come from
    // defaults and not from a file on the machine.
    MovieTransferTest() : mIni("/nonexistent/system.ini"), mOptions(mIni), mFactory(mJournal) {}

    // Returns the full names of the calls whose part after the dot equals the operation: "Close"
    // picks "mpg.Close" and "gif.Close" in the order they were made.
    std::vector<std::string> Calls(const std::string& operation) const {
        std::vector<std::string> calls;
        for (const std::string& call : mJournal.calls)
            if (call.substr(call.find('.') + 1) == operation) calls.push_back(call);
        return calls;
    }

    // Members are built in the order of declaration, so mJournal must stand before mFactory and
    // mIni before mOptions, which take them in the constructor.
    Journal mJournal;
    IniConfig mIni;
    ClientOptions mOptions;
    FakeFactory mFactory;
    VideoFormat mVideo{320, 240, 28, 6};
    AudioFormat mAudio{2, 44100, 16};
};

TEST_F(MovieTransferTest, NoFormatsMakeNoEncoders) {
    MovieTransfer transfer(mFactory, mOptions);
    // A format mask of 0 is accepted, and every later step succeeds with nothing to do.
    EXPECT_TRUE(transfer.Create(&mVideo, &mAudio, 0, "out"));
    EXPECT_TRUE(transfer.Start());
    std::vector<uint8_t> pixels(16);
    ByteBuff frame(pixels.data(), 16);
    EXPECT_TRUE(transfer.WriteVideoFrame(frame));
    EXPECT_TRUE(transfer.End());
    EXPECT_TRUE(transfer.Close());
    EXPECT_TRUE(mJournal.calls.empty());
}

TEST_F(MovieTransferTest, OrderAndFailureTable) {
    // One row: the calls made to fail, the formats that should then see Start, a video frame and
    // End, the result of Create, and the bit mask of failed formats.
    struct Case {
        std::set<std::string> failing;
        std::vector<std::string> started;
        std::vector<std::string> fed;
        std::vector<std::string> ended;
        bool created;
        int32_t failedFormats;
    };
    // The mask bits are mpg 1, flv 2, 3gp 4 and gif 8, so failures of flv and gif give 2 | 8 = 10.
    // Encoders run in the order mpg, 3gp, flv, gif, which isn't the bit order. A failed Init or
    // Start takes the format out of the later steps except Close, while a failed video frame still
    // lets End run. Only a failed Init makes Create return false.
    const Case cases[] = {
        {{}, {"mpg", "3gp", "flv", "gif"}, {"mpg", "3gp", "flv", "gif"}, {"mpg", "3gp", "flv", "gif"}, true, 0},
        {{"3gp.Init"}, {"mpg", "flv", "gif"}, {"mpg", "flv", "gif"}, {"mpg", "flv", "gif"}, false, 4},
        {{"mpg.Start"}, {"mpg", "3gp", "flv", "gif"}, {"3gp", "flv", "gif"}, {"3gp", "flv", "gif"}, true, 1},
        {{"3gp.Video"}, {"mpg", "3gp", "flv", "gif"}, {"mpg", "3gp", "flv", "gif"}, {"mpg", "3gp", "flv", "gif"}, true, 4},
        {{"gif.End", "flv.End"}, {"mpg", "3gp", "flv", "gif"}, {"mpg", "3gp", "flv", "gif"}, {"mpg", "3gp", "flv", "gif"}, true, 10},
        {{"3gp.Close"}, {"mpg", "3gp", "flv", "gif"}, {"mpg", "3gp", "flv", "gif"}, {"mpg", "3gp", "flv", "gif"}, true, 4},
    };
    for (const Case& c : cases) {
        // Assigns to the same object, so the factory's reference stays good. It must come before
        // Create, which already calls Init and so consults the failing set.
        mJournal = Journal{};
        mJournal.failing = c.failing;
        const auto names = [&](const std::string& operation) {
            std::vector<std::string> found;
            for (const std::string& call : Calls(operation)) found.push_back(call.substr(0, call.find('.')));
            return found;
        };
        MovieTransfer transfer(mFactory, mOptions);
        EXPECT_EQ(transfer.Create(&mVideo, &mAudio, 1 | 2 | 4 | 8, "out"), c.created);
        // All four get Init even if one of them fails, so an early failure doesn't keep the others
        // from being made.
        EXPECT_EQ(names("Init"), (std::vector<std::string>{"mpg", "3gp", "flv", "gif"}));
        transfer.Start();
        std::vector<uint8_t> pixels(16);
        ByteBuff frame(pixels.data(), 16);
        transfer.WriteVideoFrame(frame);
        const bool ended = transfer.End();
        EXPECT_EQ(transfer.Close(), c.failing.count("3gp.Close") == 0);
        EXPECT_EQ(names("Start"), c.started);
        EXPECT_EQ(names("Video"), c.fed);
        EXPECT_EQ(names("End"), c.ended);
        // End reports only failures of End itself: a format that failed earlier, in Start or on a
        // frame, doesn't turn the result false.
        EXPECT_EQ(ended, c.failing.count("gif.End") == 0 && c.failing.count("flv.End") == 0);
        // Read after Close, because a failing Close adds its bit too, as in the last row.
        EXPECT_EQ(transfer.GetFailedFormats(), c.failedFormats);
        // Every encoder that was made is closed, also one that failed.
        EXPECT_EQ(names("Close").size(), 4u);
    }
}

TEST_F(MovieTransferTest, ParametersOfEachFormat) {
    MovieTransfer transfer(mFactory, mOptions);
    transfer.Create(&mVideo, &mAudio, 1 | 2 | 4 | 8, "/tmp/out");
    const EncodecParam& gif = mJournal.params["gif"];
    EXPECT_EQ(gif.hasVideo, 1);
    // GIF has no sound, so its audio format stays empty although the source has two channels.
    EXPECT_EQ(gif.hasAudio, 0);
    EXPECT_EQ(gif.outVideo.frameRate, 6);
    EXPECT_EQ(gif.outVideo.width, 320);
    EXPECT_EQ(gif.inAudio.channels, 0);
    // Looking up another key doesn't disturb the gif reference, because std::map never moves its
    // elements.
    const EncodecParam& gp3 = mJournal.params["3gp"];
    // 3gp gets its own fixed picture size and sample rate instead of the source's 320 x 240 and
    // 44100.
    EXPECT_EQ(gp3.outVideo.width, 176);
    EXPECT_EQ(gp3.outVideo.height, 144);
    EXPECT_EQ(gp3.outAudio.sampleRate, 8000);
    EXPECT_EQ(gp3.audioBitRate, 12200);
    EXPECT_EQ(mJournal.params["mpg"].videoBitRate, 4000000);
    EXPECT_EQ(mJournal.params["flv"].outAudio.sampleRate, 22050);
    // The name arrives as it was given to Create, with no extension added at this level.
    EXPECT_EQ(mJournal.params["flv"].outputName, "/tmp/out");
    transfer.Close();
}

TEST_F(MovieTransferTest, WithoutVideoFormatNoEncoderGetsFrames) {
    MovieTransfer transfer(mFactory, mOptions);
    transfer.Create(nullptr, &mAudio, 1, "out");
    // A null video format reaches the encoder as pixel format -1, for input and output alike, and
    // frames written later are then held back from it.
    EXPECT_EQ(mJournal.params["mpg"].inVideo.pixelFormat, -1);
    EXPECT_EQ(mJournal.params["mpg"].outVideo.pixelFormat, -1);
    transfer.Start();
    std::vector<uint8_t> pixels(16);
    ByteBuff frame(pixels.data(), 16);
    transfer.WriteVideoFrame(frame);
    EXPECT_TRUE(Calls("Video").empty());
    transfer.Close();
}

// Packs samples as 16-bit little-endian bytes: -300 is 0xFED4 and becomes 0xD4, 0xFE.
VectorBuff Pcm(const std::vector<int16_t>& samples) {
    VectorBuff buff;
    buff.mBuff.resize(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        buff.mBuff[2 * i] = static_cast<uint8_t>(samples[i] & 0xFF);
        buff.mBuff[2 * i + 1] = static_cast<uint8_t>((samples[i] >> 8) & 0xFF);
    }
    return buff;
}

// The reverse of Pcm. The cast to int16_t restores the sign, and an odd byte at the end is
// ignored.
std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> samples;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        samples.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return samples;
}

TEST_F(MovieTransferTest, MixingSumsClipsAndPadsWithSilence) {
    struct Case {
        std::vector<int16_t> music;
        std::vector<int16_t> voice;
        std::vector<int16_t> mixed;
    };
    // The first row checks clamping: 30000 + 10000 = 40000 becomes 32767 and -40000 becomes
    // -32768, where plain 16-bit addition would wrap around. The other rows pad a shorter or empty
    // channel with zeros up to the longer one.
    const Case cases[] = {
        {{30000, -30000, 100}, {10000, -10000, -300}, {32767, -32768, -200}},
        {{1, 2, 3, 4}, {10, 20}, {11, 22, 3, 4}},
        {{}, {5, -5}, {5, -5}},
    };
    for (const Case& c : cases) {
        mJournal = Journal{};
        MovieTransfer transfer(mFactory, mOptions);
        transfer.Create(&mVideo, &mAudio, 1 | 8, "out");
        transfer.Start();
        transfer.SetAudioChannelData(Pcm(c.music), 0);
        transfer.SetAudioChannelData(Pcm(c.voice), 1);
        transfer.ComposeAndWriteAudioFrame();
        ASSERT_EQ(mJournal.audioBlocks.size(), 1u);  // the GIF encoder takes no sound
        EXPECT_EQ(Samples(mJournal.audioBlocks[0]), c.mixed);
        transfer.Close();
    }
}

TEST_F(MovieTransferTest, LongerChannelSetsTheBlockLength) {
    MovieTransfer transfer(mFactory, mOptions);
    transfer.Create(&mVideo, &mAudio, 1, "out");
    transfer.Start();
    // Different lengths on purpose: 3528 samples make the 7056 bytes expected below, and the voice
    // covers only the first half.
    std::vector<int16_t> music(3528), voice(1764);
    for (size_t i = 0; i < music.size(); ++i) music[i] = static_cast<int16_t>(i);
    for (int16_t& sample : voice) sample = 1;
    transfer.SetAudioChannelData(Pcm(music), 0);
    transfer.SetAudioChannelData(Pcm(voice), 1);
    transfer.ComposeAndWriteAudioFrame();
    ASSERT_EQ(mJournal.audioBlocks.size(), 1u);
    ASSERT_EQ(mJournal.audioBlocks[0].size(), 7056u);
    const std::vector<int16_t> mixed = Samples(mJournal.audioBlocks[0]);
    EXPECT_EQ(mixed[0], 1);
    // The last sample with both channels: 1763 of music plus 1 of voice. The next one has the same
    // value, but from music only.
    EXPECT_EQ(mixed[1763], 1764);
    EXPECT_EQ(mixed[1764], 1764);  // music alone
    EXPECT_EQ(mixed[3527], 3527);

    // Caches not refreshed: their length still counts, their content is silence.
    transfer.ComposeAndWriteAudioFrame();
    ASSERT_EQ(mJournal.audioBlocks.size(), 2u);
    EXPECT_EQ(Samples(mJournal.audioBlocks[1]), std::vector<int16_t>(3528, 0));
    transfer.Close();
}

TEST_F(MovieTransferTest, EmptyCachesWriteNothing) {
    MovieTransfer transfer(mFactory, mOptions);
    transfer.Create(&mVideo, &mAudio, 1, "out");
    transfer.Start();
    // With no data ever set there is no length to fill, so no block is written, not even an empty
    // one.
    transfer.ComposeAndWriteAudioFrame();
    EXPECT_TRUE(mJournal.audioBlocks.empty());
    transfer.Close();
}

TEST_F(MovieTransferTest, WholeChannelAsOneBlock) {
    MovieTransfer transfer(mFactory, mOptions);
    transfer.Create(&mVideo, &mAudio, 1, "out");
    transfer.Start();
    // Channel 1 is still empty here, so nothing may reach the encoder.
    transfer.WriteAudioChannel(1);
    EXPECT_TRUE(mJournal.audioBlocks.empty());
    transfer.SetAudioChannelData(Pcm({7, 8}), 1);
    // Sends this channel alone and unmixed, with its whole content in a single block.
    transfer.WriteAudioChannel(1);
    ASSERT_EQ(mJournal.audioBlocks.size(), 1u);
    EXPECT_EQ(Samples(mJournal.audioBlocks[0]), (std::vector<int16_t>{7, 8}));
    transfer.Close();
}

TEST_F(MovieTransferTest, DestroyingWithoutCloseStillReleasesEncoders) {
    {
        MovieTransfer transfer(mFactory, mOptions);
        transfer.Create(&mVideo, &mAudio, 8, "out");
        transfer.Start();
        transfer.End();
    }
    // Exactly one Close for the one encoder made: the destructor closes what the caller left open,
    // and does so once.
    EXPECT_EQ(Calls("Close").size(), 1u);
}

}  // namespace
}  // namespace tavlin
