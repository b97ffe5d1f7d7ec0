/*
 * Sets up and tears down what the audio tests share: a null sound device driven by the test clock,
 * an initialised engine, and a recorder for logic events. The device takes its time from the
 * application's clock, so sound moves on just when a test calls Tick.
 */
#include "tests/library/client/audio/AudioFixture.h"


#include "library/common/TrackUiData.h"
#include "platform/snd/PlaySound.h"

namespace tavlin::test {

void LogicEventRecorder::Handle(Event* event) {
    Received received;
    received.code = event->GetCode();
    // Events without this kind of user data are still recorded, with their code and zeroed fields.
    // The values are copied so that tests need not follow the event's pointers later.
    if (auto* const* track = event->GetUserData().Get<TrackUiData<unsigned char>*>(); track && *track) {
        received.length = (*track)->length;
        received.from = (*track)->from;
        received.to = (*track)->to;
        received.offset = (*track)->offset;
        if ((*track)->data) received.data = *(*track)->data;
    }
    events.push_back(std::move(received));
}

AudioTest::AudioTest() : mLog(LogLevel::Debug) {
    EXPECT_FALSE(mTemp.Path().empty());
    // The lambdas read the clock and mMicrophone at each call, so a test can set the microphone
    // after construction. They capture the fixture, so the destructor replaces this factory.
    snd::SetDefaultDeviceFactory([this] {
        return std::make_unique<snd::NullDevice>([this] { return mApp.clock.systemTime; },
                                                 [this](int16_t* in, uint32_t frames) {
                                                     if (mMicrophone) mMicrophone(in, frames);
                                                 });
    });
    mApp.clock.SetPeriod(33);
    mApp.clock.Start();
    mApp.dispatcher.Register(EventType::Logic, &mEvents);
    EXPECT_EQ(0, mApp.engine.Init());
}

AudioTest::~AudioTest() {
    // mEvents is declared after mApp and so is destroyed before it; the dispatcher must let go of
    // the recorder first.
    mApp.dispatcher.UnregisterAll(&mEvents);
    snd::ClosePlaySound();
    snd::SetDefaultDeviceFactory({});
}

void AudioTest::Tick(uint32_t ms) { mApp.Tick(ms); }

std::string AudioTest::WriteWav(const std::string& name, int32_t channels, int32_t rate, int32_t bits,
                                const std::vector<uint8_t>& pcm) {
    return snd::test::WriteFile((mFolder / name).string(), snd::test::WavImage(channels, rate, bits, pcm));
}

std::string AudioTest::WriteTone(const std::string& name, int32_t channels, int32_t rate, uint32_t frames) {
    return WriteWav(name, channels, rate, 16, snd::test::SinePcm16(channels, rate, frames, 441.0, 16384));
}

}  // namespace tavlin::test
