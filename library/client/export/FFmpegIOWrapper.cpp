/*
 * Collects a muxer's output in a string and hands it to the file writer in one call. Open gives
 * FFmpeg a buffered context whose callbacks lead back to Write and Seek, which share one position
 * in the bytes. Close must come after the muxer's last write.
 */
#include "library/client/export/FFmpegIOWrapper.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstdio>

#include "library/client/export/FileWriter.h"
#include "library/common/Logger.h"

namespace tavlin {

namespace {

constexpr int kIOBufferSize = 64 * 1024;

int WritePacket(void* opaque, uint8_t* bytes, int size) {
    return static_cast<FFmpegIOWrapper*>(opaque)->Write(bytes, size);
}

int64_t SeekTo(void* opaque, int64_t offset, int whence) {
    return static_cast<FFmpegIOWrapper*>(opaque)->Seek(offset, whence);
}

}  // namespace

FFmpegIOWrapper::FFmpegIOWrapper(std::string path) : mPath(std::move(path)) {}

FFmpegIOWrapper::~FFmpegIOWrapper() {
    // The buffer is freed through the context, because FFmpeg may have replaced the one allocated
    // in Open, and avio_context_free leaves it alone.
    if (mContext) av_freep(&mContext->buffer);
    avio_context_free(&mContext);
}

AVIOContext* FFmpegIOWrapper::Open() {
    if (mContext) return mContext;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIOBufferSize));
    if (buffer) mContext = avio_alloc_context(buffer, kIOBufferSize, 1, this, nullptr, WritePacket, SeekTo);
    if (!mContext) {
        // Without a context nothing else owns the buffer; av_free accepts null, so a failed
        // allocation also ends here.
        av_free(buffer);
        TV_LOG_ERROR("mContext is null " << FormatNameValue("path", mPath));
    }
    return mContext;
}

bool FFmpegIOWrapper::Close() {
    if (!mContext) {
        TV_LOG_ERROR("mContext is null " << FormatNameValue("path", mPath));
        return false;
    }
    // Bytes still in the context's buffer reach mBytes through this flush, so it has to precede
    // the error check and the use of mBytes.
    avio_flush(mContext);
    if (mContext->error < 0) {
        TV_LOG_ERROR("write failed " << FormatNameValue("path", mPath));
        return false;
    }
    FileWriter* writer = FileWriter::GetInstance();
    if (!writer) {
        TV_LOG_ERROR("writer is null ");
        return false;
    }
    return writer->Write(mPath, mBytes.data(), mBytes.size());
}

int32_t FFmpegIOWrapper::Write(const uint8_t* bytes, int32_t size) {
    if (size < 0 || (size > 0 && !bytes)) {
        TV_LOG_ERROR("write failed " << TV_NV(size));
        return -1;
    }
    const auto* text = reinterpret_cast<const char*>(bytes);
    const size_t count = static_cast<size_t>(size);
    // Bytes before the end are overwritten, the rest appended: nothing is cleared first.
    const size_t inside = std::min(count, mBytes.size() - mPosition);
    // With 10 bytes stored, position 8 and size 5, two bytes are replaced, three appended, and the
    // position becomes 13.
    mBytes.replace(mPosition, inside, text, inside);
    mBytes.append(text + inside, count - inside);
    mPosition += count;
    return size;
}

int64_t FFmpegIOWrapper::Seek(int64_t offset, int32_t whence) {
    int64_t base = 0;
    switch (whence) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            base = static_cast<int64_t>(mPosition);
            break;
        case SEEK_END:
            base = static_cast<int64_t>(mBytes.size());
            break;
        default:
            return -1;
    }
    int64_t target = 0;
    // A target equal to the size is allowed, so writing can continue at the end. Refusing anything
    // beyond it keeps mPosition within mBytes, without which the subtraction in Write would wrap
    // around.
    if (__builtin_add_overflow(base, offset, &target) || target < 0 ||
        target > static_cast<int64_t>(mBytes.size())) {
        TV_LOG_ERROR("write failed " << TV_NV(offset) << TV_NV(whence));
        return -1;
    }
    mPosition = static_cast<size_t>(target);
    return target;
}

}  // namespace tavlin
