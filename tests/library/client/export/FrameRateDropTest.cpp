/*
 * Checks which input frames IsFrameDropped lets through when a movie is converted to another frame
 * rate. KeptFrames feeds the count written so far back into the next decision, and the table
 * compares the outcome with fixed lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "library/client/export/FrameRateDrop.h"

namespace tavlin {
namespace {

// The input frames (counted from 1) that the encoder writes out of the first count.
std::vector<int32_t> KeptFrames(int32_t inputRate, int32_t outputRate, int32_t count) {
    std::vector<int32_t> kept;
    int32_t written = 0;
    for (int32_t received = 1; received <= count; ++received) {
        // The received count already includes this frame, the written count does not: the first
        // call gets 1 and 0.
        if (IsFrameDropped(received, written, inputRate, outputRate)) continue;
        kept.push_back(received);
        ++written;
    }
    return kept;
}

std::vector<int32_t> AllBut(int32_t count, const std::vector<int32_t>& dropped) {
    std::vector<int32_t> kept;
    for (int32_t frame = 1; frame <= count; ++frame)
        if (std::find(dropped.begin(), dropped.end(), frame) == dropped.end()) kept.push_back(frame);
    return kept;
}

TEST(FrameRateDropTest, Table) {
    struct Case {
        int32_t inputRate;
        int32_t outputRate;
        int32_t count;
        std::vector<int32_t> kept;
    };
    // From 30 to 25 one frame in six goes, 5 of 30. The two lists for 25 to 6 agree up to frame
    // 25, since a decision uses the counts so far and not the length of the movie.
    const Case cases[] = {
        {25, 25, 50, AllBut(50, {})},
        {30, 25, 30, AllBut(30, {4, 10, 16, 22, 28})},
        {25, 6, 25, {3, 7, 11, 15, 19, 23, 24, 25}},
        {25, 6, 50, {3, 7, 11, 15, 19, 23, 24, 25, 26, 27, 28, 29, 30, 32, 36, 40, 44, 48, 49, 50}},
        // A lower input rate never repeats frames.
        {6, 25, 12, AllBut(12, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputRate << " to " << c.outputRate);
        EXPECT_EQ(KeptFrames(c.inputRate, c.outputRate, c.count), c.kept);
    }
}

}  // namespace
}  // namespace tavlin
