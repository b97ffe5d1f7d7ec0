#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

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

// For containers that grow large: blocks of kHugePageBlockBytes or more come from NewHugePageBytes,
// where one fault per 2 MiB costs less than one per 4 KiB; smaller ones from operator new.
inline constexpr size_t kHugePageBlockBytes = size_t{256} << 10;

template <class T>
struct HugePageAllocator {
    using value_type = T;

    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) {}

    T* allocate(size_t count) {
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        if (count * sizeof(T) < kHugePageBlockBytes) return static_cast<T*>(::operator new(count * sizeof(T)));
        return reinterpret_cast<T*>(NewHugePageBytes(count * sizeof(T)).release());
    }
    void deallocate(T* data, size_t count) {
        if (count * sizeof(T) < kHugePageBlockBytes) {
            ::operator delete(data);
        } else {
            HugePageFree()(reinterpret_cast<uint8_t*>(data));
        }
    }
    friend bool operator==(const HugePageAllocator&, const HugePageAllocator&) { return true; }
};

template <class T>
using HugePageVector = std::vector<T, HugePageAllocator<T>>;

}  // namespace tavlin
