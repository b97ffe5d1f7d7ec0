/*
 * Wraps an FFmpeg FIFO of one-byte elements, so its element counts are byte counts. Writes grow
 * the storage, reads are all or nothing, and an object left without a FIFO gets one from Realloc,
 * which Write calls itself when needed.
 */
#include "library/client/export/FifoBuff.h"

extern "C" {
#include <libavutil/fifo.h>
}

#include <cstddef>

#include "library/common/Logger.h"

namespace tavlin {

namespace {

AVFifo* NewFifo(size_t size) {
    AVFifo* fifo = av_fifo_alloc2(size, 1, AV_FIFO_FLAG_AUTO_GROW);
    // FFmpeg limits automatic growth by default; without a higher limit, a large backlog would
    // make writes fail.
    if (fifo) av_fifo_auto_grow_limit(fifo, SIZE_MAX);
    return fifo;
}

}  // namespace

FifoBuff::FifoBuff(int32_t initialSize) {
    if (initialSize >= 0) mFifo = NewFifo(initialSize > 0 ? static_cast<size_t>(initialSize) : 1);
    if (!mFifo) TV_LOG_ERROR("fail to init fifo");
}

FifoBuff::~FifoBuff() { av_fifo_freep2(&mFifo); }

bool FifoBuff::Realloc(int32_t size) {
    if (size < 0) return false;
    if (!mFifo) {
        mFifo = NewFifo(size > 0 ? static_cast<size_t>(size) : 1);
        return mFifo != nullptr;
    }
    const size_t capacity = av_fifo_can_read(mFifo) + av_fifo_can_write(mFifo);
    if (static_cast<size_t>(size) <= capacity) return true;
    // av_fifo_grow2 takes the increase, not the new size: a capacity of 1024 and a request for
    // 1500 pass 476.
    return av_fifo_grow2(mFifo, static_cast<size_t>(size) - capacity) >= 0;
}

int32_t FifoBuff::Size() const { return mFifo ? static_cast<int32_t>(av_fifo_can_read(mFifo)) : 0; }

bool FifoBuff::Write(const uint8_t* bytes, int32_t count) {
    if (count <= 0) return count == 0;
    if (!mFifo && !Realloc(count)) return false;
    if (av_fifo_write(mFifo, bytes, static_cast<size_t>(count)) < 0) {
        TV_LOG_ERROR("fifo write fail " << FormatNameValue("count", count));
        return false;
    }
    return true;
}

int32_t FifoBuff::Read(uint8_t* buffer, int32_t count) {
    // A missing FIFO has size 0, so a positive count returns here before mFifo is used.
    if (count < 0 || Size() < count) return -1;
    if (count == 0) return 0;
    return av_fifo_read(mFifo, buffer, static_cast<size_t>(count)) < 0 ? -1 : 0;
}

}  // namespace tavlin
