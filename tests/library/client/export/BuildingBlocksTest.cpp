/*
 * Checks the small parts an export is built from: GIF frame delays, the lookups between format
 * flags, names and extensions, the byte FIFO and the frame queue between threads. Each test stands
 * alone; the queue tests pass whichever thread runs first.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "library/client/export/FifoBuff.h"
#include "library/client/export/FrameBuffCache.h"
#include "library/client/export/GifTiming.h"
#include "library/client/export/RenderFormat.h"
#include "library/common/ByteBuff.h"

namespace tavlin {
namespace {

TEST(GifTimingTest, SixFramesASecondKeepTheTotalTime) {
    std::vector<int32_t> delays;
    int32_t accumulated = 0;
    for (int32_t n = 1; n <= 10; ++n) {
        // Delays are hundredths of a second. Frame n is due at 100n/6 rounded down, less what was
        // already spent: 16, then 33 - 16 = 17, then 50 - 33 = 17. Rounding errors therefore never
        // add up.
        delays.push_back(GifFrameDelay(n, 6, 1.0f, accumulated));
        accumulated += delays.back();
    }
    EXPECT_EQ(delays, (std::vector<int32_t>{16, 17, 17, 16, 17, 17, 16, 17, 17, 16}));
    EXPECT_EQ(accumulated, 166);
    // Double speed halves the delay: 100/12 rounds down to 8.
    EXPECT_EQ(GifFrameDelay(1, 6, 2.0f, 0), 8);
}

TEST(MediaFileTypeTest, Lookups) {
    EXPECT_EQ(GetExtensionByFlag(4), ".3gp");
    EXPECT_EQ(GetFormatNameByFlag(8), "gif");
    EXPECT_EQ(GetFormatNameByFlag(22), "jpg");
    EXPECT_EQ(GetFormatNameByFlag(16), "");
    EXPECT_EQ(GetFlagByExtension(".GIF"), 8);
    // An unknown extension gives flag 0, as an unknown flag gives an empty name.
    EXPECT_EQ(GetFlagByExtension(".png"), 0);
    EXPECT_EQ(GetFormatNameByExtension(".Mpg"), "mpg");
}

TEST(FifoBuffTest, ReadsWholeCountsOnly) {
    FifoBuff fifo(1024);
    std::vector<uint8_t> bytes(4000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    // 4000 bytes exceed the initial 1024, so the write has to enlarge the buffer.
    ASSERT_TRUE(fifo.Write(bytes.data(), 4000));
    std::vector<uint8_t> out(4096);
    // Asking for more than is held returns -1 and consumes nothing; success is 0, not a byte
    // count.
    EXPECT_EQ(fifo.Read(out.data(), 4096), -1);
    EXPECT_EQ(fifo.Size(), 4000);
    EXPECT_EQ(fifo.Read(out.data(), 4000), 0);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4000), bytes);
    EXPECT_EQ(fifo.Size(), 0);
}

TEST(FifoBuffTest, FailedInitGetsStorageFromRealloc) {
    FifoBuff fifo(-1);
    EXPECT_EQ(fifo.Size(), 0);
    ASSERT_TRUE(fifo.Realloc(16));
    const uint8_t bytes[3] = {1, 2, 3};
    ASSERT_TRUE(fifo.Write(bytes, 3));
    uint8_t out[3] = {};
    EXPECT_EQ(fifo.Read(out, 3), 0);
    EXPECT_EQ(out[2], 3);
}

TEST(FrameBuffCacheTest, HandsOutQueuedFramesThenNoneAfterClose) {
    FrameBuffCache cache;
    std::unique_ptr<ByteBuff> first = std::make_unique<ByteBuff>(4);
    ByteBuff* firstRaw = first.get();
    ASSERT_TRUE(cache.Put(first));
    // A successful Put takes the frame out of the caller's pointer; a refused one, as after Close
    // below, leaves it there.
    EXPECT_EQ(first, nullptr);
    cache.Close();
    std::unique_ptr<ByteBuff> late = std::make_unique<ByteBuff>(4);
    EXPECT_FALSE(cache.Put(late));
    EXPECT_NE(late, nullptr);
    EXPECT_EQ(cache.Take().get(), firstRaw);
    EXPECT_EQ(cache.Take(), nullptr);
}

TEST(FrameBuffCacheTest, TakeWaitsForAnotherThread) {
    FrameBuffCache cache;
    std::unique_ptr<ByteBuff> taken;
    std::thread taker([&] { taken = cache.Take(); });
    std::unique_ptr<ByteBuff> frame = std::make_unique<ByteBuff>(8);
    ASSERT_TRUE(cache.Put(frame));
    // Joining first makes it safe to read `taken`, which the other thread writes.
    taker.join();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->GetSize(), 8u);
}

TEST(FrameBuffCacheTest, CloseWakesAWaitingTaker) {
    FrameBuffCache cache;
    // Starts non-null, so the null at the end can only come from Take.
    std::unique_ptr<ByteBuff> taken = std::make_unique<ByteBuff>(1);
    std::thread taker([&] { taken = cache.Take(); });
    cache.Close();
    taker.join();
    EXPECT_EQ(taken, nullptr);
}

}  // namespace
}  // namespace tavlin
