/*
 * Drives RenderEngine against a scripted Direct3D: d3d::Script() holds the capabilities, adapters
 * and results that the device reports, and can log the calls made to it. A test therefore sets the
 * script before the engine call that reads it. In the lost-device tests TestCooperativeLevel only
 * raises a pending flag, and later mApp.Tick calls run the reset, which either rebuilds the device
 * or stops the application.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "library/client/render/BitmapWrapper.h"
#include "library/client/render/RenderEngine.h"
#include "library/client/render/WindowWrapper.h"
#include "tests/library/client/render/RenderTestSupport.h"

namespace tavlin::test {
namespace {

class EngineDeviceTest : public ::testing::Test {
protected:
    // rfind with position 0 can match only at the start of the call, so this is a starts-with
    // test. Calls are in the log only from the moment logCalls is set.
    size_t CountCalls(const std::string& prefix) const {
        const auto& log = d3d::Script().callLog;
        return static_cast<size_t>(std::count_if(log.begin(), log.end(), [&](const std::string& call) {
            return call.rfind(prefix, 0) == 0;
        }));
    }

    // Members are built in this order and destroyed in reverse: the script and ini settings are in
    // place before the application, outlive it, and mEngine binds to an mApp that already exists.
    ScriptGuard mScript;
    SystemIni mIni;
    LogCapture mLog;
    RenderApplication mApp;
    RenderEngine& mEngine = *mApp.engine;
};

TEST_F(EngineDeviceTest, VertexProcessingFlagsFollowTheTransformCapability) {
    struct Case {
        d3d::DWORD devCaps;
        const char* call;
    };
    for (const Case& c : {Case{d3d::D3DDEVCAPS_HWTRANSFORMANDLIGHT, "CreateDevice(0, 132)"}, Case{0, "CreateDevice(0, 36)"}}) {
        d3d::Script().caps.DevCaps = c.devCaps;
        d3d::Script().logCalls = true;
        // Clearing here and releasing at the end of the pass give each case its own device and its
        // own count of one.
        d3d::Script().callLog.clear();
        ASSERT_TRUE(mEngine.CreateDevice());
        EXPECT_EQ(CountCalls(c.call), 1u) << c.call;
        mEngine.Release();
    }
}

TEST_F(EngineDeviceTest, MissingBlendFactorOnlyLogs) {
    d3d::Script().caps.SrcBlendCaps = 0;
    EXPECT_TRUE(mEngine.CreateDevice());
    EXPECT_TRUE(mLog.Has(LogLevel::Error, "不能使用scrblend factor"));
}

TEST_F(EngineDeviceTest, NoMainWindowFailsWithoutDirect3D) {
    ApplicationBase::SetThreadMainWindow(nullptr);
    EXPECT_EQ(mEngine.InitD3D(), d3d::E_FAIL);
    EXPECT_TRUE(mLog.Has(LogLevel::Error, "No Main Wnd"));
    EXPECT_FALSE(mEngine.Device());
}

TEST_F(EngineDeviceTest, Pow2Ladder) {
    // The ladder starts at 32 and doubles until n fits, so 33 gives 64 and 100 gives 128. It ends
    // at 2048: 2049 still returns 2048, but logs an error.
    const std::pair<int, int> cases[] = {{-5, 32}, {0, 32}, {32, 32}, {33, 64}, {100, 128}, {2048, 2048}, {2049, 2048}};
    for (const auto& [n, expected] : cases) EXPECT_EQ(RenderEngine::GetPow2(n), expected) << n;
    EXPECT_TRUE(mLog.Has(LogLevel::Error, "there are too bit2049 "));
}

TEST_F(EngineDeviceTest, AnFx5200AdapterDisablesStretching) {
    // The lower-case name must not match, and in the second round a match on the second adapter is
    // enough. The names are looked at again by each CreateDevice.
    d3d::Script().adapterDescriptions = {"first", "GeForce fx 5200"};
    ASSERT_TRUE(mEngine.CreateDevice());
    EXPECT_TRUE(mEngine.CanStretch());
    mEngine.Release();
    d3d::Script().adapterDescriptions = {"first", "GeForce FX 5200"};
    ASSERT_TRUE(mEngine.CreateDevice());
    EXPECT_FALSE(mEngine.CanStretch());
}

TEST_F(EngineDeviceTest, LostDeviceIsAskedAgainNextPass) {
    ASSERT_TRUE(mEngine.CreateDevice());
    // Each question to the device uses up one entry of this list. Once it is empty the device
    // answers that it is fine.
    d3d::Script().cooperativeLevels = {d3d::D3DERR_DEVICELOST};
    EXPECT_FALSE(mEngine.TestCooperativeLevel());
    EXPECT_FALSE(mEngine.IsResetPending());
    EXPECT_TRUE(mEngine.TestCooperativeLevel());
}

TEST_F(EngineDeviceTest, DeviceReadyToResetSchedulesOneResetTask) {
    mApp.clock.Start();
    ASSERT_TRUE(mEngine.CreateDevice());
    // Only the first entry is used. The second is there so that a wrong second question would
    // still get the same answer and show up in the call count.
    d3d::Script().cooperativeLevels = {d3d::D3DERR_DEVICENOTRESET, d3d::D3DERR_DEVICENOTRESET};
    d3d::Script().logCalls = true;
    EXPECT_FALSE(mEngine.TestCooperativeLevel());
    EXPECT_TRUE(mEngine.IsResetPending());
    EXPECT_FALSE(mEngine.TestCooperativeLevel());  // the pending flag answers, the device is not asked
    EXPECT_EQ(CountCalls("TestCooperativeLevel"), 1u);
    // Without this the unused entry would answer the last TestCooperativeLevel and ask for another
    // reset.
    d3d::Script().cooperativeLevels.clear();
    mApp.Tick(33);
    mApp.Tick(33);
    EXPECT_EQ(CountCalls("CreateDevice"), 1u);  // one reset rebuilt the device
    EXPECT_FALSE(mEngine.IsResetPending());
    EXPECT_TRUE(mEngine.Device());
    EXPECT_TRUE(mEngine.TestCooperativeLevel());
}

TEST_F(EngineDeviceTest, FailedResetStopsTheApplication) {
    mApp.clock.Start();
    ASSERT_TRUE(mEngine.CreateDevice());
    d3d::Script().cooperativeLevels = {d3d::D3DERR_DEVICENOTRESET};
    EXPECT_FALSE(mEngine.TestCooperativeLevel());
    // Set after the first CreateDevice has succeeded, so that only the one made by the reset
    // fails. The pending flag then stays up and TestCooperativeLevel keeps returning false.
    d3d::Script().createDeviceResult = d3d::D3DERR_NOTAVAILABLE;
    mApp.Tick(33);
    mApp.Tick(33);
    EXPECT_TRUE(mLog.Has(LogLevel::Error, "CreateDeviece fail"));
    EXPECT_EQ(mApp.stops, 1);
    EXPECT_TRUE(mEngine.IsResetPending());
    EXPECT_FALSE(mEngine.TestCooperativeLevel());
}

TEST_F(EngineDeviceTest, AnyOtherResultStopsTheApplication) {
    ASSERT_TRUE(mEngine.CreateDevice());
    // Neither lost nor ready to reset: the application is stopped within the call itself, without
    // a tick.
    d3d::Script().cooperativeLevels = {d3d::D3DERR_DRIVERINTERNALERROR};
    EXPECT_FALSE(mEngine.TestCooperativeLevel());
    EXPECT_TRUE(mLog.Has(LogLevel::Error, "the device can not reset stop "));
    EXPECT_EQ(mApp.stops, 1);
}

TEST_F(EngineDeviceTest, ReleaseTwiceAndWithoutDeviceIsHarmless) {
    mEngine.Release();
    ASSERT_TRUE(mEngine.CreateDevice());
    mEngine.Release();
    mEngine.Release();
    EXPECT_FALSE(mEngine.Device());
    EXPECT_FALSE(mLog.Has(LogLevel::Error, "not release"));
}

TEST_F(EngineDeviceTest, WrapperFactoryKindsAndSizes) {
    ASSERT_TRUE(mEngine.CreateDevice());
    std::unique_ptr<RenderWrapper> bitmap(mEngine.CreateWrapper(RenderTargetKind::Bitmap, 0, 0));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(*bitmap->GetSize(), (SIZE{256, 256}));
    // The default size replaces 0 x 0 only. A single zero side is kept as given.
    std::unique_ptr<RenderWrapper> narrow(mEngine.CreateWrapper(RenderTargetKind::Bitmap, 0, 50));
    EXPECT_EQ(*narrow->GetSize(), (SIZE{0, 50}));
    std::unique_ptr<RenderWrapper> window(mEngine.CreateWrapper(RenderTargetKind::Window, 0, 0));
    EXPECT_EQ(*window->GetSize(), (SIZE{178, 178}));
    std::unique_ptr<RenderWrapper> movie(mEngine.CreateWrapper(RenderTargetKind::OutputMovie, 0, 0));
    EXPECT_EQ(*movie->GetSize(), (SIZE{178, 178}));
    EXPECT_EQ(mEngine.CreateWrapper(static_cast<RenderTargetKind::Enum>(4), 0, 0), nullptr);
}

}  // namespace
}  // namespace tavlin::test
