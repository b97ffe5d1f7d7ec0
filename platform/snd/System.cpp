/*
 * Keeps the loaded sounds, mixes their playings into the device's output and copies captured input
 * into a user sound. createSound puts a Sound into mSounds, and playSound gives it a Voice in a
 * slot of mVoices and hands back a Channel that names the slot and its generation. The device then
 * calls Render, which sums the voices and marks the finished ones, and update or the next
 * playSound frees them. mMutex guards the voices and the recording state against the device's
 * callbacks, so the output and the capture are opened and closed without holding it.
 */
#include "platform/snd/System.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace snd {

namespace {

// Accepts just the formats for which BitsOf gives a width, so createSound never divides by an
// empty frame size. PCM24 is refused although it has an enum value.
bool IsFormatOfUserSound(const CreateSoundExInfo& info) {
    return info.numchannels > 0 && info.defaultfrequency > 0 &&
           (info.format == SOUND_FORMAT_PCM8 || info.format == SOUND_FORMAT_PCM16 ||
            info.format == SOUND_FORMAT_PCM32);
}

int32_t BitsOf(SoundFormat format) {
    switch (format) {
        case SOUND_FORMAT_PCM8: return 8;
        case SOUND_FORMAT_PCM16: return 16;
        case SOUND_FORMAT_PCM32: return 32;
        default: return 0;
    }
}

}  // namespace

Result System_Create(System** system) { return System_Create(system, CreateDefaultDevice()); }

Result System_Create(System** system, std::unique_ptr<Device> device) {
    if (!system || !device) return ERR_INVALID_PARAM;
    *system = new System(std::move(device));
    return OK;
}

System::System(std::unique_ptr<Device> device) : mDevice(std::move(device)) {}

System::~System() {
    close();
    std::lock_guard lock(mMutex);
    // Voices hold plain pointers to their sounds, so they go before the sounds do.
    mVoices.clear();
    mSounds.clear();
}

Result System::getVersion(uint32_t* version) {
    if (!version) return ERR_INVALID_PARAM;
    *version = kVersion;
    return OK;
}

Result System::init(int32_t maxChannels, uint32_t /*flags*/, void* /*extraDriverData*/) {
    if (maxChannels <= 0) return ERR_INVALID_PARAM;
    if (mInitialised) return ERR_INITIALIZED;
    mMaxChannels = maxChannels;
    mInitialised = true;
    return OK;
}

bool System::OpenOutput() {
    if (!mOutputOpen) {
        // When opening fails mOutputOpen stays false, and the next play tries again.
        mOutputOpen = mDevice->OpenOutput(kOutputFormat, [this](int16_t* out, uint32_t frames) { Render(out, frames); });
    }
    // This is the one reset a new playing needs: update counts only while nothing plays, and each
    // playing passes through here first. After 149 quiet updates a play thus starts the count over
    // at 0.
    mQuietUpdates = 0;
    return mOutputOpen;
}

void System::CloseOutput() {
    if (mOutputOpen) mDevice->CloseOutput();
    mOutputOpen = false;
    mQuietUpdates = 0;
}

Result System::update() {
    if (!mInitialised) return ERR_UNINITIALIZED;
    mDevice->Update();
    bool quiet = false;
    {
        std::lock_guard lock(mMutex);
        ReapVoices();
        // The short circuit keeps the counter still while the output is closed or a channel plays.
        // A paused channel counts as playing, so it holds the device open.
        quiet = mOutputOpen && PlayingChannels() == 0 && ++mQuietUpdates >= kQuietUpdates;
    }
    // Done after the lock is released, because the device's thread takes the same lock in Render.
    if (quiet) CloseOutput();
    return OK;
}

bool System::NeedsUpdate() {
    if (!mInitialised) return false;
    std::lock_guard lock(mMutex);
    if (mOutputOpen || mRecordSound) return true;
    for (const VoiceSlot& slot : mVoices) {
        if (slot.voice) return true;
    }
    return false;
}

// Recording and output end before the lock is taken, then the voices are freed, which makes all
// handles stale. A second call returns at once, so the destructor may follow an explicit close.
Result System::close() {
    if (!mInitialised) return OK;
    recordStop();
    CloseOutput();
    std::lock_guard lock(mMutex);
    for (VoiceSlot& slot : mVoices) FreeVoice(slot);
    mInitialised = false;
    return OK;
}

Result System::release() {
    // The object is gone after this, so neither the pointer nor any sound or channel of this
    // system may be used again.
    delete this;
    return OK;
}

Result System::createStream(const char* nameOrData, Mode mode, const CreateSoundExInfo* exinfo, Sound** sound) {
    return createSound(nameOrData, mode | CREATESTREAM, exinfo, sound);
}

Result System::createSound(const char* nameOrData, Mode mode, const CreateSoundExInfo* exinfo, Sound** sound) {
    if (!sound) return ERR_INVALID_PARAM;
    *sound = nullptr;
    if (!mInitialised) return ERR_UNINITIALIZED;
    // Held by a unique_ptr until the end, so every early return below frees the unfinished sound
    // and leaves the caller's pointer null.
    std::unique_ptr<Sound> made(new Sound(this, mode));
    // OPENUSER wins over OPENMEMORY and CREATESTREAM: nameOrData is ignored and the sound is
    // always held in memory.
    if (mode & OPENUSER) {
        if (!exinfo || !IsFormatOfUserSound(*exinfo)) return ERR_INVALID_PARAM;
        made->mFormat = {exinfo->numchannels, exinfo->defaultfrequency, BitsOf(exinfo->format)};
        // Rounds down to whole frames: 10 bytes of 16-bit stereo, at 4 bytes a frame, give 2
        // frames and an 8-byte buffer. A length below one frame gives 0 and is refused.
        made->mLengthFrames = exinfo->length / made->mFormat.FrameBytes();
        if (made->mLengthFrames == 0) return ERR_INVALID_PARAM;
        made->mPcm.assign(made->mLengthFrames * made->mFormat.FrameBytes(), 0);
    } else {
        std::unique_ptr<Decoder> decoder;
        // This stays the answer when neither a memory image nor a name is given.
        Result result = ERR_INVALID_PARAM;
        if (mode & OPENMEMORY) {
            if (!nameOrData || !exinfo || exinfo->length == 0) return ERR_INVALID_PARAM;
            const auto* data = reinterpret_cast<const uint8_t*>(nameOrData);
            result = Decoder::OpenMemory(std::vector<uint8_t>(data, data + exinfo->length), decoder);
        } else if (nameOrData) {
            result = Decoder::OpenFile(nameOrData, decoder);
        }
        if (result != OK) return result;
        made->mFormat = decoder->Format();
        made->mLengthFrames = decoder->LengthFrames();
        if (mode & CREATESTREAM) {
            made->mStream = std::move(decoder);
        } else {
            made->mPcm.resize(made->mLengthFrames * made->mFormat.FrameBytes());
            const uint32_t read = decoder->Read(made->mPcm.data(), static_cast<uint32_t>(made->mPcm.size()));
            if (read == 0) return ERR_FILE_BAD;
            // The decoder may deliver less than the length it announced, so buffer and length
            // follow what was read. With 1000 frames announced and 3600 bytes read at 4 bytes a
            // frame, the sound has 900 frames.
            made->mPcm.resize(read);
            made->mLengthFrames = read / made->mFormat.FrameBytes();
        }
    }
    // Decoding is finished by now, so the lock is held just for the list and the mixer never waits
    // for a file.
    std::lock_guard lock(mMutex);
    *sound = made.get();
    mSounds.push_back(std::move(made));
    return OK;
}

// Paused voices count too, so they use up mMaxChannels. Called under the lock.
int32_t System::PlayingChannels() const {
    int32_t count = 0;
    for (const VoiceSlot& slot : mVoices) count += slot.voice && slot.voice->mPlaying ? 1 : 0;
    return count;
}

Voice* System::PlayingVoice(const Channel& channel) {
    if (channel.mSystem != this || channel.mSlot >= mVoices.size()) return nullptr;
    VoiceSlot& slot = mVoices[channel.mSlot];
    // A handle from an earlier playing fails on the generation. If slot 2 was handed out with
    // generation 0 and then freed, its next handle carries 1, and the old one finds null.
    if (slot.generation != channel.mGeneration || !slot.voice || !slot.voice->mPlaying) return nullptr;
    return slot.voice.get();
}

void System::FreeVoice(VoiceSlot& slot) {
    if (!slot.voice) return;
    slot.voice.reset();
    // The slot itself stays in mVoices, since handles refer to it by index; removing it would
    // shift the others.
    ++slot.generation;
}

void System::ReapVoices() {
    for (VoiceSlot& slot : mVoices) {
        if (slot.voice && !slot.voice->mPlaying) FreeVoice(slot);
    }
}

Result System::playSound(int32_t /*channelId*/, Sound* sound, bool paused, Channel* channel) {
    // Cleared first, so a failed play leaves the caller an empty handle.
    if (channel) *channel = Channel();
    if (!mInitialised) return ERR_UNINITIALIZED;
    if (!sound || sound->mSystem != this) return ERR_INVALID_HANDLE;
    if (sound->mMode & OPENONLY) return ERR_FORMAT;
    // Opened before the lock is taken, as the device's callback needs that lock.
    if (!OpenOutput()) return ERR_OUTPUT_INIT;
    std::lock_guard lock(mMutex);
    if (sound->IsStream()) {
        // A stream has one read position: a new playing replaces the old one.
        for (VoiceSlot& slot : mVoices) {
            if (slot.voice && slot.voice->mSound == sound) slot.voice->mPlaying = false;
        }
    }
    // Also frees the stream voice stopped above, so its slot no longer counts against the limit
    // and can be reused right away.
    ReapVoices();
    if (PlayingChannels() >= mMaxChannels) return ERR_CHANNEL_ALLOC;
    auto made = std::make_unique<Voice>(sound);
    made->mPaused = paused;
    // The voice is started before it gets a slot, so a failure here leaves the slots unchanged.
    const Result result = made->Begin();
    if (result != OK) return result;
    auto free = std::find_if(mVoices.begin(), mVoices.end(), [](const VoiceSlot& slot) { return !slot.voice; });
    // Growing the vector may move the slots, but the voices live on the heap and keep their
    // addresses.
    if (free == mVoices.end()) free = mVoices.emplace(mVoices.end());
    free->voice = std::move(made);
    if (channel) *channel = Channel(this, static_cast<uint32_t>(free - mVoices.begin()), free->generation);
    return OK;
}

void System::Render(int16_t* out, uint32_t frames) {
    std::lock_guard lock(mMutex);
    const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(kOutputFormat.channels);
    // The sums are 32 bits wide, so loud voices do not wrap: 30000 + 10000 gives 40000, which the
    // loop below limits to 32767. Clearing the buffer also yields silence when nothing plays.
    mMix.assign(samples, 0);
    for (VoiceSlot& slot : mVoices) {
        Voice* voice = slot.voice.get();
        if (voice && voice->mPlaying && !voice->mPaused && !voice->Render(mMix.data(), frames)) {
            // The last samples are already in the mix. Only the flag is set here; freeing the
            // voice is left to ReapVoices, off the callback.
            voice->mPlaying = false;
        }
    }
    for (size_t i = 0; i < samples; ++i) {
        out[i] = static_cast<int16_t>(std::clamp<int32_t>(mMix[i], std::numeric_limits<int16_t>::min(),
                                                          std::numeric_limits<int16_t>::max()));
    }
}

Result System::recordStart(Sound* sound, bool loop) {
    if (!mInitialised) return ERR_UNINITIALIZED;
    if (!sound || sound->mSystem != this) return ERR_INVALID_HANDLE;
    // Capture copies 16-bit samples as raw bytes, and OPENUSER guarantees a full-length buffer in
    // memory to copy them into.
    if (!(sound->mMode & OPENUSER) || sound->mFormat.bits != 16) return ERR_FORMAT;
    recordStop();
    {
        // The state is set before the capture starts, because Capture drops the frames it gets
        // while mRecordSound is null.
        std::lock_guard lock(mMutex);
        mRecordSound = sound;
        mRecordLoop = loop;
        mRecordPosition = 0;
    }
    if (!mDevice->StartCapture(sound->mFormat, [this](const int16_t* in, uint32_t frames) { Capture(in, frames); })) {
        std::lock_guard lock(mMutex);
        mRecordSound = nullptr;
        return ERR_RECORD;
    }
    return OK;
}

Result System::recordStop() {
    if (!mRecordSound) return OK;
    mDevice->StopCapture();
    std::lock_guard lock(mMutex);
    mRecordSound = nullptr;
    return OK;
}

Result System::getRecordNumDrivers(int32_t* count) {
    if (!count) return ERR_INVALID_PARAM;
    if (!mInitialised) return ERR_UNINITIALIZED;
    *count = mDevice->CaptureDeviceCount();
    return OK;
}

// Stopping does not clear the position, so it can still be read until the next recordStart. It is
// 0 after a recording has exactly filled the sound.
Result System::getRecordPosition(uint32_t* position) {
    if (!position) return ERR_INVALID_PARAM;
    std::lock_guard lock(mMutex);
    *position = static_cast<uint32_t>(mRecordPosition);
    return OK;
}

Result System::isRecording(bool* recording) {
    if (!recording) return ERR_INVALID_PARAM;
    std::lock_guard lock(mMutex);
    *recording = mRecordSound != nullptr;
    return OK;
}

void System::Capture(const int16_t* in, uint32_t frames) {
    std::lock_guard lock(mMutex);
    if (!mRecordSound) return;
    const uint32_t frameBytes = mRecordSound->mFormat.FrameBytes();
    const auto* source = reinterpret_cast<const uint8_t*>(in);
    while (frames > 0 && mRecordSound) {
        // At least 1, since the position stays below the length and createSound refuses empty user
        // sounds. In a 1000-frame sound at position 900, a block of 300 frames copies 100, wraps
        // to 0 and, when looping, copies 200 more; otherwise those 200 are dropped.
        const uint64_t room = mRecordSound->mLengthFrames - mRecordPosition;
        const auto count = static_cast<uint32_t>(std::min<uint64_t>(room, frames));
        std::memcpy(mRecordSound->mPcm.data() + mRecordPosition * frameBytes, source,
                    static_cast<size_t>(count) * frameBytes);
        source += static_cast<size_t>(count) * frameBytes;
        frames -= count;
        mRecordPosition += count;
        if (mRecordPosition == mRecordSound->mLengthFrames) {
            mRecordPosition = 0;
            if (!mRecordLoop) mRecordSound = nullptr;
        }
    }
}

void System::ForgetSound(Sound* sound) {
    bool recording = false;
    {
        std::lock_guard lock(mMutex);
        recording = mRecordSound == sound;
    }
    // Outside the lock: closing the capture waits for its callback, which takes the lock.
    if (recording) recordStop();
    std::lock_guard lock(mMutex);
    for (VoiceSlot& slot : mVoices) {
        if (slot.voice && slot.voice->mSound == sound) FreeVoice(slot);
    }
    // Erasing the entry destroys the sound, so its voices and the recording had to let go of it
    // first.
    mSounds.remove_if([sound](const std::unique_ptr<Sound>& held) { return held.get() == sound; });
}

}  // namespace snd
