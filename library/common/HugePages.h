#pragma once

#include <cstddef>

namespace tavlin {

// Asks the kernel to back the whole huge pages inside the range with huge pages (only a hint): one
// page fault per 2 MiB instead of one per 4 KiB when a large buffer is first written.
void AdviseHugePages(void* data, size_t bytes);

}  // namespace tavlin
