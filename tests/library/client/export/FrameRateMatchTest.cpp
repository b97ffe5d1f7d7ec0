/*
 * Checks how many times FrameCopies has an input frame written so that the output keeps pace with
 * the input clock: 0 drops the frame, 1 keeps it and more repeat it. The number written so far
 * goes into each call, so each decision corrects the running total.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "library/client/export/FrameRateMatch.h"

namespace tavlin {
namespace {

// The input frames (counted from 1) that the encoder writes out of the first count, one entry
// per written frame.
std::vector<int32_t> WrittenFrames(int32_t inputRate, int32_t outputRate, int32_t count) {
    std::vector<int32_t> written;
    for (int32_t received = 1; received <= count; ++received) {
        const int32_t copies = FrameCopies(received, static_cast<int64_t>(written.size()), inputRate, outputRate);
        // Zero copies insert nothing, so a dropped frame leaves no entry.
        written.insert(written.end(), copies, received);
    }
    return written;
}

std::vector<int32_t> AllBut(int32_t count, const std::vector<int32_t>& dropped) {
    std::vector<int32_t> kept;
    for (int32_t frame = 1; frame <= count; ++frame)
        if (std::find(dropped.begin(), dropped.end(), frame) == dropped.end()) kept.push_back(frame);
    return kept;
}

TEST(FrameRateMatchTest, Table) {
    struct Case {
        int32_t inputRate;
        int32_t outputRate;
        int32_t count;
        std::vector<int32_t> written;
    };
    // From 6 to 25 the totals after three frames are 4.17, 8.33 and 12.5, rounded to 4, 8 and 13:
    // four, four and five copies. With an input rate of 0 there is no ratio, and each frame is
    // written once.
    const Case cases[] = {
        {25, 25, 50, AllBut(50, {})},
        {30, 25, 30, AllBut(30, {4, 10, 16, 22, 28})},
        {25, 6, 50, {3, 7, 11, 15, 19, 23, 28, 32, 36, 40, 44, 48}},
        {6, 25, 3, {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3}},
        {0, 25, 3, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputRate << " to " << c.outputRate);
        EXPECT_EQ(WrittenFrames(c.inputRate, c.outputRate, c.count), c.written);
    }
}

// After n input frames, round(n * out / in) are written, however long the movie.
TEST(FrameRateMatchTest, WrittenFramesFollowTheInputClock) {
    const std::pair<int32_t, int32_t> rates[] = {{25, 6}, {6, 25}, {6, 15}, {30, 25}, {25, 15}, {7, 25}};
    for (const auto& [in, out] : rates) {
        int64_t written = 0;
        for (int64_t received = 1; received <= 10000; ++received) {
            written += FrameCopies(received, written, in, out);
            // Rounds half up in whole numbers, free of floating-point error: 6 to 25 at frame 3
            // gives (150 + 6) / 12 = 13.
            ASSERT_EQ(written, (2 * received * out + in) / (2 * in)) << in << " to " << out << " at " << received;
        }
    }
}

}  // namespace
}  // namespace tavlin
