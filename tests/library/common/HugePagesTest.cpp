#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "library/common/HugePages.h"

namespace tavlin {
namespace {

TEST(HugePagesTest, BytesStartOnAHugePageAndAreWritable) {
    for (size_t bytes : {size_t{1}, size_t{2} << 20, (size_t{16} << 20) + 5}) {
        HugePageBytes block = NewHugePageBytes(bytes);
        ASSERT_NE(block.get(), nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block.get()) % (uintptr_t{2} << 20), 0u) << bytes;
        std::memset(block.get(), 0xA5, bytes);
        EXPECT_EQ(block[bytes - 1], 0xA5) << bytes;
    }
}

// A size whose rounding up to whole pages would wrap asks for too much, not for a small block.
TEST(HugePagesTest, ASizeNearTheLimitIsRefused) {
    EXPECT_THROW(NewHugePageBytes(SIZE_MAX - 5), std::bad_alloc);
}

}  // namespace
}  // namespace tavlin
