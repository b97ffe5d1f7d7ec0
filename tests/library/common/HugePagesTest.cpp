#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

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

// Small blocks as usual, large ones on huge pages; both keep what the container wrote through growth.
TEST(HugePagesTest, VectorsTakeHugePagesOnceLarge) {
    HugePageVector<uint32_t> values;
    const size_t large = kHugePageBlockBytes / sizeof(uint32_t);
    for (uint32_t i = 0; i < large + 3; ++i) values.push_back(i * 7);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values.data()) % (uintptr_t{2} << 20), 0u);
    for (uint32_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], i * 7) << i;
    HugePageVector<uint32_t> small(5, 1);
    EXPECT_EQ(small.back(), 1u);
    EXPECT_THROW(HugePageAllocator<uint64_t>().allocate(SIZE_MAX / 4), std::bad_array_new_length);
}

}  // namespace
}  // namespace tavlin
