/*
 * Allocates and frees buffers aligned to whole huge pages and advises the kernel about them.
 */
#include "library/common/HugePages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace tavlin {

namespace {

constexpr size_t kHugePageBytes = size_t{2} << 20;

}  // namespace

void AdviseHugePages(void* data, size_t bytes) {
    // Rounds the start up and the end down: 3 MiB from address 1 MiB leaves the page from 2 to 4
    // MiB.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHugePageBytes - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// The alignment has to match the aligned operator new in NewHugePageBytes.
void HugePageFree::operator()(uint8_t* data) const {
    ::operator delete (data, std::align_val_t{kHugePageBytes});
}

HugePageBytes NewHugePageBytes(size_t bytes) {
    if (bytes > SIZE_MAX - kHugePageBytes) throw std::bad_alloc();  // the rounding up would wrap
    const size_t size = (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    auto* data = static_cast<uint8_t*>(::operator new (size, std::align_val_t{kHugePageBytes}));
    AdviseHugePages(data, size);
    return HugePageBytes(data);
}

}  // namespace tavlin
