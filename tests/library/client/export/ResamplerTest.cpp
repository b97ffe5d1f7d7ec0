/*
 * Feeds generated sine tones through ResamplerImpl and checks how much sound comes out, that it is
 * still the same tone, and which calls are refused. Tone builds the PCM input in the interleaved
 * 16-bit layout that the resampler takes. Most checks use the VectorBuff form of Resample; the
 * ByteBuff form, which allocates its output, has its own check. A resampler carries state from one
 * call to the next, so the period test sends consecutive stretches of a tone through a single
 * object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "library/client/export/ResamplerImpl.h"
#include "library/common/ByteBuff.h"
#include "library/common/VectorBuff.h"

namespace tavlin {
namespace {

// samples sample frames of a 440 Hz tone starting at sample frame first, 16-bit, every channel equal.
VectorBuff Tone(int32_t channels, int32_t rate, int32_t first, int32_t samples) {
    VectorBuff pcm;
    pcm.mBuff.resize(static_cast<size_t>(samples) * channels * 2);
    for (int32_t i = 0; i < samples; ++i) {
        const auto value =
            static_cast<int16_t>(std::lround(10000.0 * std::sin(2.0 * M_PI * 440.0 * (first + i) / rate)));
        for (int32_t channel = 0; channel < channels; ++channel) {
            // Samples are interleaved, low byte first: in stereo, frame 3 of channel 1 starts at
            // byte (3 * 2 + 1) * 2 = 14 and its high byte is at 15.
            const size_t at = (static_cast<size_t>(i) * channels + channel) * 2;
            pcm.mBuff[at] = static_cast<uint8_t>(value & 0xFF);
            pcm.mBuff[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
        }
    }
    return pcm;
}

TEST(ResamplerTest, ByteCountsOfOneSecondInFramePeriods) {
    struct Case {
        AudioFormat in;
        AudioFormat out;
    };
    const Case cases[] = {
        {{2, 44100, 16}, {1, 8000, 16}},
        {{2, 44100, 16}, {2, 22050, 16}},
        {{1, 22050, 16}, {2, 44100, 16}},
        {{2, 48000, 16}, {2, 44100, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.sampleRate << " to " << c.out.sampleRate);
        ResamplerImpl resampler(c.in, c.out);
        ASSERT_TRUE(resampler.IsValid());
        // A period is 40 ms: 1764 frames at 44100, 882 at 22050, 1920 at 48000. All three divide
        // without remainder, so 25 periods are exactly one second of input.
        const int32_t period = c.in.sampleRate / 25;
        size_t total = 0;
        for (int32_t frame = 0; frame < 25; ++frame) {
            VectorBuff out;
            // Passing frame * period as the first frame keeps the phase running from one call to
            // the next; starting each period at zero could put jumps into the tone.
            ASSERT_TRUE(
                resampler.Resample(Tone(c.in.channels, c.in.sampleRate, frame * period, period), out));
            EXPECT_EQ(out.mBuff.size() % (c.out.channels * 2), 0u);
            EXPECT_EQ(out.mWritePos, out.mBuff.size());
            total += out.mBuff.size();
        }
        // One second out, less what the filter still holds back.
        const size_t second = static_cast<size_t>(c.out.sampleRate) * c.out.channels * 2;
        EXPECT_LE(total, second);
        // For mono at 8000 a second is 16000 bytes, so the total must lie between 15840 and 16000.
        EXPECT_GE(total, second - second / 100);
    }
}

TEST(ResamplerTest, DownmixKeepsTheTone) {
    ResamplerImpl resampler({2, 44100, 16}, {1, 8000, 16});
    VectorBuff out;
    ASSERT_TRUE(resampler.Resample(Tone(2, 44100, 0, 44100), out));
    const auto* samples = reinterpret_cast<const int16_t*>(out.mBuff.data());
    const size_t count = out.mBuff.size() / 2;
    ASSERT_GT(count, 7900u);
    // 440 Hz over about one second: about 880 sign changes, peaks near the input's 10,000.
    int32_t crossings = 0;
    int32_t peak = 0;
    for (size_t i = 1; i < count; ++i) {
        // Zero counts as not negative, so a sample that lands exactly on zero within a crossing is
        // not counted twice.
        if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
        peak = std::max<int32_t>(peak, std::abs(samples[i]));
    }
    EXPECT_NEAR(crossings, 880, 10);
    EXPECT_NEAR(peak, 10000, 300);
}

TEST(ResamplerTest, ByteBuffFormStartsAtTheReadPosition) {
    // 1764 stereo frames of 4 bytes make 7056 bytes, so a read position of 3528 leaves 882 frames.
    VectorBuff tone = Tone(2, 44100, 0, 1764);
    ByteBuff in(tone.mBuff.data(), static_cast<uint32_t>(tone.mBuff.size()));
    in.SetReadPos(3528);  // the second half only
    ResamplerImpl resampler({2, 44100, 16}, {2, 44100, 16});
    std::unique_ptr<ByteBuff> out;
    ASSERT_TRUE(resampler.Resample(in, out));
    ASSERT_NE(out, nullptr);
    EXPECT_LE(out->GetSize(), 3528u);
    EXPECT_EQ(out->GetSize() % 4, 0u);
    EXPECT_EQ(out->GetWritePos(), out->GetSize());
}

TEST(ResamplerTest, EmptyInputAndUnusableFormatsFail) {
    ResamplerImpl resampler({2, 44100, 16}, {1, 8000, 16});
    VectorBuff empty;
    VectorBuff out;
    // Bytes put in beforehand show that a refused call leaves the output as it was, rather than
    // clearing it.
    out.mBuff = {1, 2};
    EXPECT_FALSE(resampler.Resample(empty, out));
    EXPECT_EQ(out.mBuff, (std::vector<uint8_t>{1, 2}));
    ByteBuff none(nullptr, 0);
    std::unique_ptr<ByteBuff> converted;
    EXPECT_FALSE(resampler.Resample(none, converted));
    EXPECT_EQ(converted, nullptr);

    // Each format has one unusable field: no channels, no rate, or 12-bit samples.
    for (const AudioFormat& bad :
         {AudioFormat{0, 44100, 16}, AudioFormat{2, 0, 16}, AudioFormat{2, 44100, 12}}) {
        ResamplerImpl broken(bad, {1, 8000, 16});
        EXPECT_FALSE(broken.IsValid());
        EXPECT_FALSE(broken.Resample(Tone(2, 44100, 0, 100), out));
    }
}

TEST(ResamplerTest, CreatedFromSoundFormats) {
    std::unique_ptr<Resampler> resampler = CreateResampler({1, 22050, 16}, {2, 44100, 16});
    ASSERT_NE(resampler, nullptr);
    VectorBuff out;
    ASSERT_TRUE(resampler->Resample(Tone(1, 22050, 0, 2205), out));
    // 100 ms of mono in, about 100 ms of stereo at twice the rate out.
    EXPECT_NEAR(static_cast<double>(out.mBuff.size()), 4410.0 * 4, 4410.0 * 4 / 50);
}

}  // namespace
}  // namespace tavlin
