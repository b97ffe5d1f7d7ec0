/*
 * Holds a movie's voice as one WAVE image in memory and picks the wrapper that plays, records or
 * outputs it. SetRecordLength sizes the buffer and its preview and writes the header. Recording
 * and output then turn track times into buffer positions through BytePosition.
 */
#include "library/client/audio/VoiceChannel.h"

#include <cstring>

#include "library/client/audio/SoundResult.h"
#include "library/client/audio/VoiceWrappers.h"
#include "library/common/ClientOptions.h"
#include "library/common/LEC.h"

namespace tavlin {

namespace {

// Little-endian on any host, as WAVE requires: 44100 is stored as 44 AC 00 00.
void PutU32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutU16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

VoiceChannel::VoiceChannel() {
    const ClientOptions& options = gClientConst;
    mSoundFormatInfo = {options.RECORD_SAMPLE_CHANNEL, options.RECORD_SAMPLE_FREQUENCY, options.RECORD_SAMPLE_BIT};
    mTrackEventCode = LEC::UpdateVoiceTrack;
}

VoiceChannel::~VoiceChannel() {
    // The wrappers reach the record buffer: they go first.
    mSoundWrapper.reset();
}

void VoiceChannel::SetStatus(int32_t status) {
    DropWrapperForNewStatus();
    switch (status) {
        case Status::Play: mSoundWrapper = std::make_unique<VoicePlayWrapper>(*this); break;
        case Status::Record: mSoundWrapper = std::make_unique<VoiceRecordWrapper>(*this); break;
        case Status::Output: mSoundWrapper = std::make_unique<VoiceOutputWrapper>(*this); break;
        // No wrapper is left, so a following Start fails.
        default: TV_LOG_ERROR("no stauts"); break;
    }
}

uint32_t VoiceChannel::BytePosition(int32_t ms) const {
    if (ms <= 0) return kHeaderBytes;
    const int64_t perSecond = static_cast<int64_t>(mSoundFormatInfo.bit / 8) * mSoundFormatInfo.frequency *
                              mSoundFormatInfo.channel;
    int64_t bytes = static_cast<int64_t>(ms) * perSecond / 1000;
    const int32_t frameBytes = FrameBytes();
    // Cut to a whole frame, since a position inside a sample would mix bytes of neighbouring
    // samples. For 16-bit mono at 44100 Hz, 15 ms is 1323 bytes, cut to 1322; with the header that
    // is byte 1366.
    if (frameBytes > 0) bytes -= bytes % frameBytes;
    return static_cast<uint32_t>(bytes + kHeaderBytes);
}

void VoiceChannel::SetRecordLength(int32_t ms) {
    TV_LOG_DEBUG(FormatNameValue("val", ms));
    mRecordTotalTime = ms;
    mRecordBuff.mBuff.resize(BytePosition(ms));
    // Comes after the resize, because the header takes its sizes from the buffer.
    WriteWaveHeader(mRecordBuff);
    // Milliseconds per preview byte: with PREIVEW_SAMPLE_GAP at 20 a byte covers 50 ms, and 10000
    // ms need 200 bytes. The constant has to lie from 1 to 1000, or a division by zero follows.
    const int32_t gap = 1000 / gClientConst.PREIVEW_SAMPLE_GAP;
    mPreviewBuff.mBuff.resize(static_cast<size_t>(ms > 0 ? ms / gap : 0));
    mLength = ms;
    TV_LOG_DEBUG(TV_NV(mLength));
    mHasContent = true;
}

// The buffer must hold at least the 44 header bytes, or the size fields wrap. One second of 16-bit
// mono at 44100 Hz is 88244 bytes in all, with 88236 in the RIFF field and 88200 in the data
// field.
void VoiceChannel::WriteWaveHeader(VectorBuff& buff) const {
    const auto size = static_cast<uint32_t>(buff.mBuff.size());
    const auto channels = static_cast<uint32_t>(mSoundFormatInfo.channel);
    const auto frequency = static_cast<uint32_t>(mSoundFormatInfo.frequency);
    uint8_t riff[12];
    std::memcpy(riff, "RIFF", 4);
    PutU32(riff + 4, size - 8);
    std::memcpy(riff + 8, "WAVE", 4);
    uint8_t format[24];
    std::memcpy(format, "fmt ", 4);
    PutU32(format + 4, 16);
    PutU16(format + 8, 1);
    PutU16(format + 10, channels);
    PutU32(format + 12, frequency);
    PutU32(format + 16, channels * frequency * 2);
    PutU16(format + 20, channels * 2);
    PutU16(format + 22, 16);
    uint8_t data[8];
    std::memcpy(data, "data", 4);
    PutU32(data + 4, size - kHeaderBytes);
    buff.SetWritePos(0);
    buff.Write(riff, sizeof riff);
    buff.Write(format, sizeof format);
    buff.Write(data, sizeof data);
}

}  // namespace tavlin
