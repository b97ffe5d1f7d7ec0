#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/client/audio/SoundEngine.h"
#include "library/common/Event.h"
#include "library/common/EventType.h"
#include "library/common/IEventHandler.h"
#include "platform/snd/NullDevice.h"
#include "tests/library/common/LogCapture.h"
#include "tests/library/common/TestApplication.h"
#include "tests/platform/snd/TestWav.h"
#include "tests/support/TempFolder.h"

namespace tavlin::test {

// The test Application with a sound engine; the engine outlives it, as the scheduler's tasks may
// still hold sounds when it is dropped.
class AudioTestApplication : public TestApplication {
public:
    explicit AudioTestApplication(SoundEngine& soundEngine) : engine(soundEngine) {}
    SoundEngine* GetSoundEngine() override { return &engine; }
    SoundEngine& engine;
};

// Records the channel-2 events it receives.
class LogicEventRecorder : public IEventHandler {
public:
    struct Received {
        int32_t code = 0;
        int32_t length = 0, from = 0, to = 0, offset = 0;
        std::vector<unsigned char> data;
    };
    void Handle(Event* event) override;
    std::vector<Received> events;
};

class AudioTest : public ::testing::Test {
protected:
    AudioTest();
    ~AudioTest() override;

    // Moves the clock on by one tick of ms and runs the scheduler (the engine updates the device).
    void Tick(uint32_t ms);
    std::string WriteWav(const std::string& name, int32_t channels, int32_t rate, int32_t bits,
                         const std::vector<uint8_t>& pcm);
    // A 441 Hz sine, 16-bit, peak 16384, on every channel.
    std::string WriteTone(const std::string& name, int32_t channels, int32_t rate, uint32_t frames);

    LogCapture mLog;
    TempFolder mTemp{"audio-test"};
    std::filesystem::path mFolder = mTemp.Path();
    // The null device's microphone; silence while unset.
    snd::NullDevice::Microphone mMicrophone;
    SoundEngine mEngine;
    AudioTestApplication mApp{mEngine};
    LogicEventRecorder mEvents;
};

}  // namespace tavlin::test
