#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tavlin {

// Asks the kernel to back the whole huge pages inside the range with huge pages (only a hint): one
// page fault per 2 MiB instead of one per 4 KiB when a large buffer is first written.
void AdviseHugePages(void* data, size_t bytes);

struct HugePageFree {
    void operator()(uint8_t* data) const;
};
using HugePageBytes = std::unique_ptr<uint8_t[], HugePageFree>;

// At least that many bytes on whole huge pages (aligned to 2 MiB, the size rounded up), advised as
// above: the first writes take one page fault per 2 MiB, none for the 4 KiB pages at unaligned ends.
HugePageBytes NewHugePageBytes(size_t bytes);

}  // namespace tavlin
