#include "platform/snd/SdlDevice.h"

#include <SDL2/SDL.h>
#include <alsa/asoundlib.h>

#include <mutex>

// Supported: 16-bit PCM output and capture at the caller's rate and channels on SDL's default
// devices, SDL's dummy driver when the machine has no sound card or the output cannot open.
// Missing: choosing a device by name, other sample formats, volume (mixed by the caller), a device
// unplugged while open (SDL keeps calling back silence).

namespace snd {

namespace {

std::mutex gFactoryMutex;
DeviceFactory gFactory;

SDL_AudioSpec SpecOf(const PcmFormat& format, SDL_AudioCallback callback, void* self) {
    SDL_AudioSpec wanted{};
    wanted.freq = format.rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<uint8_t>(format.channels);
    wanted.samples = 1024;
    wanted.callback = callback;
    wanted.userdata = self;
    return wanted;
}

}  // namespace

void SetDefaultDeviceFactory(DeviceFactory factory) {
    std::lock_guard lock(gFactoryMutex);
    gFactory = std::move(factory);
}

std::unique_ptr<Device> CreateDefaultDevice() {
    {
        std::lock_guard lock(gFactoryMutex);
        if (gFactory) return gFactory();
    }
    return std::make_unique<SdlDevice>();
}

// Whether the machine has a sound card, asked quietly; without one SDL's probe of ALSA prints its
// failures to the error output.
bool HasSoundCard() {
    int card = -1;
    return snd_card_next(&card) == 0 && card >= 0;
}

SdlDevice::SdlDevice() {
    const char* chosen = SDL_getenv("SDL_AUDIODRIVER");
    if ((!chosen || !*chosen) && !HasSoundCard() && !SDL_getenv("PULSE_SERVER")) {
        mAudioInit = UseDummyDriver();
        return;
    }
    mAudioInit = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 || UseDummyDriver();
}

bool SdlDevice::UseDummyDriver() {
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

SdlDevice::~SdlDevice() {
    StopCapture();
    CloseOutput();
    if (mAudioInit) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlDevice::OpenOutput(const PcmFormat& format, Render render) {
    if (!mAudioInit) return false;
    mRender = std::move(render);
    mOutputChannels = format.channels;
    const SDL_AudioSpec wanted = SpecOf(format, &SdlDevice::OutputCallback, this);
    mOutput = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (mOutput == 0 && (mAudioInit = UseDummyDriver())) {
        mOutput = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    }
    if (mOutput == 0) return false;
    SDL_PauseAudioDevice(mOutput, 0);
    return true;
}

void SdlDevice::CloseOutput() {
    if (mOutput != 0) SDL_CloseAudioDevice(mOutput);
    mOutput = 0;
}

int32_t SdlDevice::CaptureDeviceCount() {
    if (!mAudioInit) return 0;
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || SDL_strcmp(driver, "dummy") == 0) return 0;
    // -1: the driver cannot list them, but its default device may still record.
    const int count = SDL_GetNumAudioDevices(1);
    return count < 0 ? 1 : count;
}

bool SdlDevice::StartCapture(const PcmFormat& format, Capture capture) {
    if (CaptureDeviceCount() == 0) return false;
    StopCapture();
    mCapture = std::move(capture);
    mCaptureChannels = format.channels;
    const SDL_AudioSpec wanted = SpecOf(format, &SdlDevice::CaptureCallback, this);
    mCaptureDevice = SDL_OpenAudioDevice(nullptr, 1, &wanted, nullptr, 0);
    if (mCaptureDevice == 0) return false;
    SDL_PauseAudioDevice(mCaptureDevice, 0);
    return true;
}

void SdlDevice::StopCapture() {
    if (mCaptureDevice != 0) SDL_CloseAudioDevice(mCaptureDevice);
    mCaptureDevice = 0;
}

void SdlDevice::OutputCallback(void* self, uint8_t* stream, int length) {
    auto* device = static_cast<SdlDevice*>(self);
    const auto frames = static_cast<uint32_t>(length) / (2u * static_cast<uint32_t>(device->mOutputChannels));
    device->mRender(reinterpret_cast<int16_t*>(stream), frames);
}

void SdlDevice::CaptureCallback(void* self, uint8_t* stream, int length) {
    auto* device = static_cast<SdlDevice*>(self);
    const auto frames = static_cast<uint32_t>(length) / (2u * static_cast<uint32_t>(device->mCaptureChannels));
    device->mCapture(reinterpret_cast<const int16_t*>(stream), frames);
}

}  // namespace snd
