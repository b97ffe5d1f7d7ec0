#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/snd/Decoder.h"
#include "platform/snd/Device.h"
#include "platform/snd/PcmFormat.h"
#include "platform/snd/Types.h"
#include "platform/snd/Voice.h"

namespace snd {

class Channel;
class Sound;
class System;

// A new, uninitialised system on the default device (see SetDefaultDeviceFactory) or on the given one.
Result System_Create(System** system);
Result System_Create(System** system, std::unique_ptr<Device> device);

// The sound system: loads sounds, mixes the playing channels into the device's output and records
// from its input into a user sound. Calls come from the main thread; the device's callbacks may
// run on its own thread and are guarded.
class System {
public:
    static constexpr uint32_t kVersion = 0x00010000;

    System(const System&) = delete;
    System& operator=(const System&) = delete;

    Result getVersion(uint32_t* version);
    Result init(int32_t maxChannels, uint32_t flags, void* extraDriverData);
    // Lets the device do its periodic work; finished channels stop playing. After kQuietUpdates
    // updates in a row without a playing channel the output device is closed until the next play.
    Result update();
    // Whether update has work: output open, recording, or a voice to tend.
    bool NeedsUpdate();
    // Stops every channel, the recording and the device; sounds stay until release.
    Result close();
    // Closes and deletes the system with every sound it made.
    Result release();

    // From a file, from a file image in memory (OPENMEMORY, exinfo->length bytes, copied), or an
    // empty user sound (OPENUSER, shaped by exinfo). CREATESTREAM decodes while playing or reading;
    // otherwise the whole sound is decoded at once.
    Result createSound(const char* nameOrData, Mode mode, const CreateSoundExInfo* exinfo, Sound** sound);
    Result createStream(const char* nameOrData, Mode mode, const CreateSoundExInfo* exinfo, Sound** sound);
    // channel, when given, receives the handle of the new playing.
    Result playSound(int32_t channelId, Sound* sound, bool paused, Channel* channel);

    // Records the input device into a 16-bit user sound from its start, wrapping when loop is set.
    Result recordStart(Sound* sound, bool loop);
    Result recordStop();
    // The sample frame of the record sound that the next recorded frame goes to.
    Result getRecordPosition(uint32_t* position);
    // Input devices that can record; 0 when recording would capture nothing.
    Result getRecordNumDrivers(int32_t* count);
    Result isRecording(bool* recording);

    // The format in which the channels are mixed for the device.
    static constexpr PcmFormat kOutputFormat{2, 44100, 16};
    // About five seconds of the frame loop's updates.
    static constexpr int32_t kQuietUpdates = 150;

private:
    friend class Sound;
    friend class Channel;
    friend Result System_Create(System**, std::unique_ptr<Device>);

    explicit System(std::unique_ptr<Device> device);
    ~System();

    // A playing's voice and the generation of the handles that refer to it; the generation
    // moves on when the voice is freed, so older handles find nothing.
    struct VoiceSlot {
        uint32_t generation = 0;
        std::unique_ptr<Voice> voice;
    };

    void Render(int16_t* out, uint32_t frames);
    void Capture(const int16_t* in, uint32_t frames);
    void ForgetSound(Sound* sound);
    int32_t PlayingChannels() const;
    // The voice of a handle while it plays, else null; called under the lock.
    Voice* PlayingVoice(const Channel& channel);
    // Frees the voices whose playing has ended; called under the lock.
    void ReapVoices();
    void FreeVoice(VoiceSlot& slot);
    // Opens the output device on the first play (none is open while nothing plays); false when it
    // cannot be opened. Not under the lock: the device's thread takes it.
    bool OpenOutput();
    void CloseOutput();

    std::recursive_mutex mMutex;
    std::unique_ptr<Device> mDevice;
    bool mInitialised = false;
    bool mOutputOpen = false;
    int32_t mQuietUpdates = 0;
    int32_t mMaxChannels = 0;
    std::list<std::unique_ptr<Sound>> mSounds;
    std::vector<VoiceSlot> mVoices;
    std::vector<int32_t> mMix;
    Sound* mRecordSound = nullptr;
    bool mRecordLoop = false;
    uint64_t mRecordPosition = 0;
};

// A loaded sound. Lengths and positions are in whole sample frames.
class Sound {
public:
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;
    ~Sound();

    // Stops its channels and deletes the sound.
    Result release();
    // type and format may be null; channels and bits as decoded.
    Result getFormat(int32_t* type, int32_t* format, int32_t* channels, int32_t* bits);
    Result getDefaults(float* frequency, float* volume, float* pan, int32_t* priority);
    Result getLength(uint32_t* length, TimeUnit unit);
    // How often a LOOP_NORMAL sound repeats after its first pass; -1 for ever (the default).
    Result setLoopCount(int32_t loopCount);
    Result getLoopCount(int32_t* loopCount);
    Result getMode(Mode* mode);

    // Reads PCM bytes (whole frames) from the read position on; ERR_FILE_EOF when nothing is left.
    Result readData(void* buffer, uint32_t length, uint32_t* read);
    // Moves the read position to a sample frame.
    Result seekData(uint32_t pcm);

    // Byte access to the PCM of a sound held in memory, as one or two pieces wrapping at its end.
    Result lock(uint32_t offset, uint32_t length, void** ptr1, void** ptr2, uint32_t* len1, uint32_t* len2);
    Result unlock(void* ptr1, void* ptr2, uint32_t len1, uint32_t len2);

private:
    friend class System;
    friend class Channel;
    friend class Voice;

    Sound(System* system, Mode mode);
    // PCM frames from frame on into out (at most frames); for a stream the read position moves.
    uint32_t ReadFrames(uint64_t frame, uint8_t* out, uint32_t frames);
    bool IsStream() const { return mStream != nullptr; }

    System* mSystem;
    Mode mMode;
    PcmFormat mFormat;
    uint64_t mLengthFrames = 0;
    std::vector<uint8_t> mPcm;
    std::unique_ptr<Decoder> mStream;
    uint64_t mReadFrame = 0;
    int32_t mLoopCount = -1;
};

// The handle of one playing of a sound, a value to copy freely; valid while its system lives.
// Once the playing has ended, was stopped or its sound released, the calls answer
// ERR_INVALID_HANDLE and isPlaying answers false.
class Channel {
public:
    Channel() = default;
    // True for a handle that playSound gave, whether or not it still plays.
    explicit operator bool() const { return mSystem != nullptr; }

    Result setPaused(bool paused) const;
    Result getPaused(bool* paused) const;
    Result setPosition(uint32_t position, TimeUnit unit) const;
    Result getPosition(uint32_t* position, TimeUnit unit) const;
    Result stop() const;
    Result isPlaying(bool* playing) const;

private:
    friend class System;

    Channel(System* system, uint32_t slot, uint32_t generation)
        : mSystem(system), mSlot(slot), mGeneration(generation) {}

    System* mSystem = nullptr;
    uint32_t mSlot = 0;
    uint32_t mGeneration = 0;
};

}  // namespace snd
