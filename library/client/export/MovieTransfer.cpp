/*
 * Fans one stream of frames and sound out to several encoders. Create fills mEncodecList, Start
 * marks the entries that run, the write calls and End skip the others, and Close handles every
 * entry and empties the list. Sound is stored per channel first, then mixed or written as a single
 * channel. A failure does not stop the loops; it adds the format's flag to mFailedFormats, which
 * Close leaves in place.
 */
#include "library/client/export/MovieTransfer.h"

#include <algorithm>

#include "library/client/export/EncodecBase.h"
#include "library/client/export/EncodecFactory.h"
#include "library/client/export/EncodecParams.h"
#include "library/client/export/GifSettings.h"
#include "library/client/export/PcmMix.h"
#include "library/common/ByteBuff.h"
#include "library/common/ClientOptions.h"
#include "library/common/Logger.h"

namespace tavlin {

namespace {

DefaultEncodecFactory* NewDefaultFactory() { return new DefaultEncodecFactory(ReadGifSettings()); }

}  // namespace

// mOwnedFactory is declared before mFactory and so is initialised first; the reference binds to an
// existing factory. Keep the members in that order.
MovieTransfer::MovieTransfer()
    : mOwnedFactory(NewDefaultFactory()), mFactory(*mOwnedFactory), mOptions(gClientConst) {}

MovieTransfer::MovieTransfer(EncodecFactory& factory, const ClientOptions& options)
    : mFactory(factory), mOptions(options) {}

MovieTransfer::~MovieTransfer() {
    // A fallback for a missing Close: the encoders are closed here but not ended, so an export
    // still running is not completed.
    if (!mEncodecList.empty()) {
        TV_LOG_ERROR("mEncodecList.size() == 0 && \"is not use close\"");
        Close();
    }
}

bool MovieTransfer::Create(const VideoFormat* inVideoFmt, const AudioFormat* audioFormat, int32_t formats,
                           const std::string& outputName) {
    // A null format leaves the stored one as it is; AddEncodec passes null on when none was ever
    // stored.
    if (inVideoFmt) {
        TV_LOG_DEBUG(FormatNameValue("inVideoFmt->height", inVideoFmt->height)
                     << FormatNameValue("inVideoFmt->width", inVideoFmt->width));
        mInVideoFmt = *inVideoFmt;
    }
    if (audioFormat) mAudioFmt = *audioFormat;
    mOutputName = outputName;
    bool created = true;
    for (RenderFormat::Enum format : {RenderFormat::Mpg, RenderFormat::Gp3, RenderFormat::Flv, RenderFormat::Gif}) {
        if ((formats & format) && !AddEncodec(format)) {
            // A failed creation leaves no entry to give to Fail, so the flag is set directly.
            mFailedFormats |= format;
            created = false;
        }
    }
    return created;
}

bool MovieTransfer::AddEncodec(RenderFormat::Enum format) {
    const EncodecParam param = MakeEncodecParam(format, mInVideoFmt ? &*mInVideoFmt : nullptr,
                                                mAudioFmt ? &*mAudioFmt : nullptr, mOutputName, mOptions);
    std::unique_ptr<EncodecBase> encoder = mFactory.Create(format);
    if (!encoder || !encoder->Init(param)) {
        TV_LOG_ERROR("encodec init fail " << param.formatName);
        // A failed Init can leave resources behind, as GifEncode does with its images.
        if (encoder) encoder->Close();
        return false;
    }
    mEncodecList.push_back({format, std::move(encoder), false});
    return true;
}

// Leaves entry.started alone: after a failed write the encoder still gets the later frames and
// End.
void MovieTransfer::Fail(Entry& entry, const char* operation) {
    TV_LOG_ERROR(operation << " fail " << FormatNameValue("format", GetFormatNameByFlag(entry.format)));
    mFailedFormats |= entry.format;
}

bool MovieTransfer::Start() {
    bool started = true;
    for (Entry& entry : mEncodecList) {
        entry.started = entry.encoder->Start();
        if (!entry.started) {
            Fail(entry, "Start");
            started = false;
        }
    }
    return started;
}

bool MovieTransfer::WriteVideoFrame(ByteBuff& frame) { return WriteVideoCache(frame); }

// The encoders receive the same buffer object one after another, so a change one makes to it is
// seen by the next.
bool MovieTransfer::WriteVideoCache(ByteBuff& frame) {
    bool written = true;
    for (Entry& entry : mEncodecList) {
        if (!entry.started || !entry.encoder->HasVideo()) continue;
        if (!entry.encoder->WriteVideoFrame(frame)) {
            Fail(entry, "WriteVideoFrame");
            written = false;
        }
    }
    return written;
}

// Does not look at started, so the answer is available before Start and also counts encoders that
// failed to start.
bool MovieTransfer::KeepsFramePixels() const {
    return std::any_of(mEncodecList.begin(), mEncodecList.end(), [](const Entry& entry) {
        return entry.encoder->HasVideo() && entry.encoder->KeepsFramePixels();
    });
}

void MovieTransfer::SetAudioChannelData(const VectorBuff& pcm, int32_t channel) {
    if (channel != 0 && channel != 1) {
        TV_LOG_ERROR("bad audio channel " << FormatNameValue("channel", channel));
        return;
    }
    VectorBuff& cache = mChannelCache[channel];
    // Both positions return to 0 to match the replaced content.
    cache.mWritePos = 0;
    cache.mReadPos = 0;
    // Copies the bytes, so the caller may reuse pcm afterwards.
    cache.mBuff = pcm.mBuff;
}

void MovieTransfer::ComposeAndWriteAudioFrame() {
    // The longer channel sets the block's length: 4096 and 1024 bytes give a block of 4096.
    const size_t n = std::max(mChannelCache[0].mBuff.size(), mChannelCache[1].mBuff.size());
    if (n == 0) {
        TV_LOG_ERROR("no audio frame");
        return;
    }
    ByteBuff block(static_cast<uint32_t>(n));
    MixPcm16(mChannelCache[0], mChannelCache[1], block);
    // The result is not passed on; a failed write shows in the log and in mFailedFormats.
    WriteAudioCache(block);
}

bool MovieTransfer::WriteAudioCache(ByteBuff& block) {
    bool written = true;
    for (Entry& entry : mEncodecList) {
        if (!entry.started || !entry.encoder->HasAudio()) continue;
        if (!entry.encoder->WriteAudioFrame(block)) {
            Fail(entry, "WriteAudioFrame");
            written = false;
        }
    }
    return written;
}

bool MovieTransfer::WriteAudioFrame(ByteBuff& block) { return WriteAudioCache(block); }

void MovieTransfer::WriteAudioChannel(int32_t channel) {
    // Guards the array index; unlike SetAudioChannelData, a bad channel is not logged here.
    if (channel != 0 && channel != 1) return;
    std::vector<uint8_t>& bytes = mChannelCache[channel].mBuff;
    if (bytes.empty()) return;
    ByteBuff block(bytes.data(), static_cast<uint32_t>(bytes.size()));
    WriteAudioCache(block);
}

bool MovieTransfer::End() {
    bool ended = true;
    for (Entry& entry : mEncodecList) {
        if (!entry.started) continue;
        if (!entry.encoder->End()) {
            Fail(entry, "End");
            ended = false;
        }
    }
    return ended;
}

// Includes encoders whose Start failed, because their Init succeeded and may hold resources.
bool MovieTransfer::Close() {
    bool closed = true;
    for (Entry& entry : mEncodecList) {
        if (!entry.encoder->Close()) {
            Fail(entry, "Close");
            closed = false;
        }
    }
    // Deletes the encoders; the destructor then finds an empty list and logs nothing.
    mEncodecList.clear();
    return closed;
}

}  // namespace tavlin
