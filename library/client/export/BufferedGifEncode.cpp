/*
 * Turns movie frames into one GIF by copying each into large reusable pixel blocks and collecting
 * the coded bytes in a memory stream. A frame goes through WriteVideoFrame into mFrames, a
 * subclass codes it there or in WriteRemainImages, and the stream reaches the file through
 * FlushStream. Start must follow Init, and End finishes the file and gives back the memory.
 */
#include "library/client/export/BufferedGifEncode.h"

#include <algorithm>
#include <cstdint>

#include "library/client/export/FileWriter.h"
#include "library/client/export/GifEncodeSupport.h"
#include "library/client/export/OctreePair.h"
#include "library/common/HugePages.h"
#include "library/common/Logger.h"
#include "platform/sys/AtomicFile.h"

namespace tavlin {

namespace {

constexpr size_t kBlockPixels = size_t{8} << 20;  // 32 MiB
constexpr size_t kStreamBytes = size_t{256} << 10;

}  // namespace

BufferedGifEncode::BufferedGifEncode(const GifSettings& settings) : mSettings(settings) {}

// The header only declares OctreePair and sys::AtomicFile, and their unique_ptr members need the
// full types to delete them.
BufferedGifEncode::~BufferedGifEncode() = default;

bool BufferedGifEncode::Init(const EncodecParam& param) {
    if (!EncodecBase::Init(param)) return false;
    mStream.clear();
    mFile.reset();
    mOpenFailed = false;
    return IsGifFrameFormat(mParam.inVideo);
}

bool BufferedGifEncode::Start() {
    mFramesReceived = 0;
    mFramesWritten = 0;
    ReleaseFrames();
    mAccumulatedDelay = 0;
    mTrees.reset();
    mStream.clear();
    mFile.reset();
    mOpenFailed = false;
    return true;
}

bool BufferedGifEncode::WriteVideoFrame(ByteBuff& frame) {
    const uint32_t* pixels = FramePixels(frame, mParam.inVideo);
    if (!pixels) return false;
    const size_t count = static_cast<size_t>(mParam.inVideo.width) * static_cast<size_t>(mParam.inVideo.height);
    // A frame is never split over two blocks. At 320 x 240, 76800 pixels, a block of 8388608 holds
    // 109 frames and the 110th goes to the next one.
    if (mBlockInUse < mBlocks.size() && mBlocks[mBlockInUse].size - mBlockUsed < count) {
        ++mBlockInUse;
        mBlockUsed = 0;
    }
    if (mBlockInUse == mBlocks.size()) {
        PixelBlock& block = mBlocks.emplace_back();
        block.size = std::max(kBlockPixels, count);
        // The array is left uninitialized, so its fresh pages are still untouched when huge pages
        // are advised.
        block.pixels.reset(new uint32_t[block.size]);
        AdviseHugePages(block.pixels.get(), block.size * sizeof(uint32_t));
    }
    // The pointer handed to mFrames stays good when mBlocks grows, because the pixel arrays
    // themselves do not move.
    uint32_t* kept = mBlocks[mBlockInUse].pixels.get() + mBlockUsed;
    mBlockUsed += count;
    std::copy(pixels, pixels + count, kept);
    mFrames.emplace_back().Init(kept, mParam.inVideo.width, mParam.inVideo.height);
    ++mFramesReceived;
    OnFrameKept();
    return true;
}

void BufferedGifEncode::ReleaseFrames() {
    mFrames.clear();
    mBlockInUse = 0;
    mBlockUsed = 0;
}

void BufferedGifEncode::MakeStreamRoom(size_t frames) {
    const size_t pixels = static_cast<size_t>(mParam.inVideo.width) * static_cast<size_t>(mParam.inVideo.height);
    // Codes of at most 12 bits a pixel, sub-block lengths, extension, descriptor and table.
    const size_t frameBytes = pixels + pixels / 2 + pixels / 254 + 1024;
    // For 100 x 100 pixels, frameBytes is 10000 + 5000 + 39 + 1024 = 16063.
    if (mStream.size() + frames * frameBytes + 1024 > kStreamBytes) FlushStream();
    const size_t needed = mStream.size() + frames * frameBytes + 1024;
    if (needed <= mStream.capacity()) return;
    // Room for the bytes held before a write: taken once, then reused.
    mStream.reserve(std::max(needed, kStreamBytes + frameBytes + 1024));
    AdviseHugePages(mStream.data() + mStream.size(), mStream.capacity() - mStream.size());
}

void BufferedGifEncode::FlushStream() {
    if (mStream.empty()) return;
    // Opening is tried once per file: after a failure mOpenFailed stays set, later bytes are
    // dropped, and End returns false as mFile is null.
    if (!mFile && !mOpenFailed) {
        FileWriter* writer = FileWriter::GetInstance();
        if (writer) {
            mFile = writer->Open(GetOutputFileName());
        } else {
            TV_LOG_ERROR("writer is null ");
        }
        mOpenFailed = !mFile;
    }
    // A failed write fails the file's Finish.
    if (mFile) mFile->Write(mStream.data(), mStream.size());
    mStream.clear();
}

bool BufferedGifEncode::End() {
    bool written = false;
    if (mFramesReceived == 0) {
        TV_LOG_ERROR("no frame, no file " << GetOutputFileName());
    } else if (WriteRemainImages()) {
        mWriter.WriteTrailer(mStream);
        FlushStream();
        FileWriter* writer = FileWriter::GetInstance();
        written = mFile && writer && writer->Finish(GetOutputFileName(), *mFile);
    }
    // Everything is given back whether or not the file was written; shrink_to_fit is there because
    // clear alone keeps the stream's capacity.
    mFile.reset();
    mOpenFailed = false;
    mStream.clear();
    mStream.shrink_to_fit();
    mTrees.reset();
    mFrames.clear();
    mBlocks.clear();
    mBlockInUse = 0;
    mBlockUsed = 0;
    return written;
}

}  // namespace tavlin
