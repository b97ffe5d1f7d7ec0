/*
 * Plays a movie's music through FMOD or feeds it into an export, in step with the movie clock.
 * Start opens the channel's file as a stream, which also writes the file's length and format into
 * the channel. Both wrappers ask CheckBegin at Start and again in Update, because the clock may
 * enter the track at either moment; the one true answer starts playback or sets the read position.
 * End releases the stream, and the destructors fall back on it.
 */
#include "library/client/audio/MusicWrappers.h"

#include "library/client/audio/MusicChannel.h"
#include "library/client/audio/SoundEngine.h"
#include "library/client/audio/SoundResult.h"
#include "library/client/export/MovieTransfer.h"
#include "library/client/export/Resampler.h"
#include "library/common/ClientOptions.h"
#include "library/common/Helper.h"
#include "library/common/PerformanceMonitor.h"
#include "platform/snd/System.h"

namespace tavlin {

namespace {

constexpr uint32_t kUnreadableMusicPrompt = 171;
constexpr uint32_t kPromptMilliseconds = 1000;

// Takes the stream's length and format into the channel; false for a format that cannot be read.
bool MeasureStream(MusicChannel& channel, snd::Sound* sound) {
    SoundEngine* engine = Helper::GetSoundEngine();
    // The length is stored before the format is known, so a false result still leaves mLength
    // changed, while mSoundFormatInfo changes only on success.
    channel.mLength = static_cast<int32_t>(engine->GetSoundLength(sound));
    SoundFormatInfo format;
    if (!engine->GetSoundFormatInfo(sound, format)) return false;
    channel.mSoundFormatInfo = format;
    return true;
}

}  // namespace

// Cuts the byte count down to whole frames, since a partial frame would shift the channels of what
// is read next. 33 ms of 16-bit stereo at 44100 Hz is 5821 bytes, cut to 5820 by the 4-byte frame;
// a frame size of 0 gives 0.
uint32_t StepBytes(const SoundFormatInfo& format, int32_t ms) {
    const auto frameBytes = static_cast<uint32_t>(format.bit / 8 * format.channel);
    const uint32_t length = static_cast<uint32_t>(format.bit / 8) * static_cast<uint32_t>(format.frequency) *
                            static_cast<uint32_t>(format.channel) * static_cast<uint32_t>(ms) / 1000;
    return frameBytes > 0 ? length - length % frameBytes : 0;
}

// Three failures end in the same null, log and prompt: no sound system, a stream that cannot be
// created, an unreadable format. The caller owns the returned sound and must release it.
snd::Sound* OpenMusicStream(const MusicChannel& channel, uint32_t mode) {
    SoundEngine* engine = Helper::GetSoundEngine();
    snd::System* system = engine ? engine->GetFmodSystem() : nullptr;
    snd::Sound* sound = nullptr;
    if (!system) {
        TV_LOG_NULL("mFmodSystem");
    } else if (!TV_SND_CHECK(system->createStream(channel.GetPlayFilePath().c_str(), mode, nullptr, &sound))) {
        sound = nullptr;
    } else if (!MeasureStream(const_cast<MusicChannel&>(channel), sound)) {
        // The stream exists already, so it is released here before the caller gets null.
        sound->release();
        sound = nullptr;
    }
    if (!sound) {
        TV_LOG_ERROR(" open sound fail " << channel.GetPlayFilePath());
        Helper::ShowPromptBoxById(kUnreadableMusicPrompt, Helper::GetMainWindowHandle(), true, kPromptMilliseconds);
    }
    return sound;
}

MusicPlayWrapper::MusicPlayWrapper(MusicChannel& channel) : SoundWrapper(channel), mMusicChannel(channel) {}

MusicPlayWrapper::~MusicPlayWrapper() {
    if (mPlaySound) End();
}

bool MusicPlayWrapper::Start() {
    mPlaySound = OpenMusicStream(mMusicChannel, snd::HARDWARE | snd::MODE_2D | snd::ACCURATETIME);
    if (!mPlaySound) return false;
    if (mMusicChannel.CheckBegin()) PlaySoundA();
    return true;
}

void MusicPlayWrapper::Update(int32_t) {
    if (mMusicChannel.CheckBegin()) PlaySoundA();
}

bool MusicPlayWrapper::End() {
    if (!mPlaySound) {
        TV_LOG_NULL("mPlaySound");
        return false;
    }
    // The channel is stopped before the sound it plays is released.
    if (mPlayChannel) StopSound();
    TV_SND_CHECK(mPlaySound->release());
    mPlaySound = nullptr;
    return true;
}

void MusicPlayWrapper::PlaySoundA() {
    if (!mPlaySound) {
        TV_LOG_NULL("mPlaySound");
        return;
    }
    // Start and Update come here after a true CheckBegin, so the position is not negative and
    // survives the cast. It is above 0 when the movie starts inside the track.
    PlayOnceFrom(mPlaySound, mPlayChannel, static_cast<uint32_t>(mMusicChannel.GetMusicStartTime()));
}

void MusicPlayWrapper::StopSound() {
    if (!mPlayChannel) {
        TV_LOG_NULL("mPlayChannel");
        return;
    }
    StopChannel(mPlayChannel);
}

MusicOutputWrapper::MusicOutputWrapper(MusicChannel& channel) : SoundWrapper(channel), mMusicChannel(channel) {}

MusicOutputWrapper::~MusicOutputWrapper() { End(); }

bool MusicOutputWrapper::Start() {
    mOutputSound = OpenMusicStream(mMusicChannel, snd::OPENONLY | snd::ACCURATETIME);
    if (!mOutputSound) return false;
    if (mMusicChannel.CheckBegin()) SetReadStart();
    const ClientOptions& options = ClientOptions::Get();
    const SoundFormatInfo target{options.BASE_SOUND_CHANNEL, options.BASE_SOUND_FREQUENCY, options.BASE_SOUND_BIT};
    // The resampler is made only when the file differs from the base format; without one Update
    // passes the PCM on unchanged.
    if (!(mMusicChannel.mSoundFormatInfo == target)) {
        mResampler = CreateResampler(mMusicChannel.mSoundFormatInfo, target);
    }
    return true;
}

bool MusicOutputWrapper::End() {
    if (mOutputSound) TV_SND_CHECK(mOutputSound->release());
    mOutputSound = nullptr;
    return true;
}

void MusicOutputWrapper::SetReadStart() {
    if (!mOutputSound) {
        TV_LOG_NULL("mOutputSound");
        return;
    }
    // Whole sample frames: 500 ms at 44100 Hz is frame 22050. The product needs 64 bits, since
    // 60000 ms times 44100 already exceeds int32_t.
    const int64_t frame = static_cast<int64_t>(mMusicChannel.GetMusicStartTime()) *
                          mMusicChannel.mSoundFormatInfo.frequency / 1000;
    TV_SND_CHECK(mOutputSound->seekData(static_cast<uint32_t>(frame)));
}

void MusicOutputWrapper::Update(int32_t ms) {
    TV_PROFILE();
    if (!mOutputSound) {
        TV_LOG_ERROR(TV_NV(mOutputSound));
        return;
    }
    // Steps are counted before the music begins too, so the rounding of ExportStepSpan follows the
    // export's frames and not the start of the track.
    const uint32_t step = mStep++;
    if (mMusicChannel.CheckBegin()) SetReadStart();
    if (!mMusicChannel.mStarted) return;
    const SoundFormatInfo& format = mMusicChannel.mSoundFormatInfo;
    const uint32_t length =
        mMusicChannel.mOutputFps > 0
            ? ExportStepSpan(format.frequency, mMusicChannel.mOutputFps, step) * static_cast<uint32_t>(format.bit / 8 * format.channel)
            : StepBytes(format, ms);
    VectorBuff block(length);
    uint32_t read = 0;
    mOutputSound->readData(block.Ptr(), length, &read);
    MovieTransfer* transfer = mMusicChannel.mMovieTransfer;
    if (!transfer) {
        TV_LOG_NULL("mMovieTransfer");
        return;
    }
    // At the end of the file less arrives; the block is cut so that only bytes really read go on.
    if (read < length) {
        TV_LOG_DEBUG("less " << FormatNameValue("acRead", read) << FormatNameValue("playReadLength", length));
        block.mBuff.resize(read);
    }
    // An empty block skips the resampler but is still handed over.
    if (read > 0 && mResampler) {
        VectorBuff converted;
        mResampler->Resample(block, converted);
        transfer->SetAudioChannelData(converted, 0);
    } else {
        transfer->SetAudioChannelData(block, 0);
    }
}

}  // namespace tavlin
