#include <gtest/gtest.h>

#include <memory>

#include "platform/snd/NullDevice.h"
#include "platform/snd/PlaySound.h"

namespace {

// Every sound system of this test process plays on a device without hardware.
class NullSoundDevice : public ::testing::Environment {
public:
    void SetUp() override {
        snd::SetDefaultDeviceFactory([] { return std::make_unique<snd::NullDevice>([] { return 0u; }); });
    }
    void TearDown() override {
        snd::ClosePlaySound();
        snd::SetDefaultDeviceFactory({});
    }
};

[[maybe_unused]] ::testing::Environment* const gNullSoundDevice =
    ::testing::AddGlobalTestEnvironment(new NullSoundDevice);

}  // namespace
