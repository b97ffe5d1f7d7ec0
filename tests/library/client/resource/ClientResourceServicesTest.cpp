/*
 * Checks the resource services against a test application, a temporary program folder and captured
 * prompts. SetUp points TAVLIN_HOME at the folder and drops the configuration singleton, so each
 * test starts with settings read from there. The tests then cover loads driven by application
 * ticks, the reporting of checksum errors, and the results given when no application exists.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "library/client/resource/ClientResourceServices.h"
#include "library/client/resource/LoadQueue.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/common/LogCapture.h"
#include "tests/library/common/TestApplication.h"

namespace tavlin::test {
namespace {

// The client's services over a test Application whose program folder is a private one.
class ClientResourceServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ConfigInstance::DestroyInstance();
        ::setenv("TAVLIN_HOME", home.Path().c_str(), 1);
        // The hook captures this fixture, so TearDown has to clear it before the fixture is
        // destroyed.
        Helper::Hooks().promptBox = [this](const std::string& text, win::HWND, bool, uint32_t milliseconds) {
            prompts.push_back(text + " " + std::to_string(milliseconds));
        };
    }
    void TearDown() override {
        Helper::Hooks().promptBox = nullptr;
        ConfigInstance::DestroyInstance();
        ::unsetenv("TAVLIN_HOME");
    }

    // services is constructed before SetUp sets TAVLIN_HOME, so the folder has to be looked up
    // later than in its constructor.
    TempFolder home;
    std::vector<std::string> prompts;
    ClientResourceServices services;
};

TEST_F(ClientResourceServicesTest, LoadsRunOnTheApplicationsTicksUnderTheProgramFolder) {
    home.Write("res/cfg/hat.ini", "[Mesh]\nhat.x=1\n");
    TestApplication app;
    app.clock.Start();
    auto manager = ResourceManager::Create(services, ResourceSettings{});
    manager->Init();
    RecordingListener listener(manager.get());
    // The checksum is computed from the same text that was written, so the local file matches and
    // is accepted.
    manager->LoadConfig("hat.ini", Helper::GetMD5String("[Mesh]\nhat.x=1\n"), "", &listener);
    manager->LoadConfig("cap.ini", "", "", &listener);  // missing: would be fetched
    // The load calls only queue; results arrive with the first tick.
    EXPECT_TRUE(listener.loaded.empty());
    app.Tick(33);
    EXPECT_EQ(listener.loaded, std::vector<std::string>{"hat.ini"});
    EXPECT_EQ(listener.failed, std::vector<std::string>{"cap.ini"});  // no transfer manager
    // With the queue empty, one more tick removes its task from the scheduler.
    app.Tick(33);
    EXPECT_EQ(app.scheduler.GetTaskInfo(&manager->GetLoadQueue()), nullptr);
}

// Under the debug switch a checksum error is a log line: no modal box inside the tick.
TEST_F(ClientResourceServicesTest, TheChecksumErrorIsLoggedUnderTheDebugSwitch) {
    LogCapture log(LogLevel::Debug);
    services.ShowChecksumError("quiet");
    home.Write("common/system.ini", "[DebugOption]\nShowChecksumError=1\n");
    // Dropping the singleton makes the next access read the system.ini just written; otherwise the
    // earlier settings would still apply.
    ConfigInstance::DestroyInstance();
    services.ShowChecksumError("shown");
    EXPECT_TRUE(prompts.empty());
    EXPECT_FALSE(log.Has(LogLevel::Error, "quiet"));
    EXPECT_TRUE(log.Has(LogLevel::Error, "shown"));
    EXPECT_EQ(services.GetAppDirectory(), home.Path());
}

// No TestApplication is created here, so there is no scheduler to take the task: the call returns
// 0, and the download is refused with false.
TEST_F(ClientResourceServicesTest, WithoutApplicationNothingIsScheduledOrFetched) {
    struct IdleTask : ITask {
        int32_t Execute(int32_t, uint32_t, uint32_t, int32_t) override { return 0; }
    } task;
    struct Silent : DownloadCallbackListener {
        void OnBeforeDownload(int32_t) override {}
        void OnDownloading(int32_t) override {}
        void OnSucceed(const std::string&) override {}
        void OnFailed(const std::string&) override {}
    } listener;
    EXPECT_EQ(services.ScheduleFrameTask(task), 0);
    EXPECT_FALSE(services.DownloadResource("a", "a", listener));
}

}  // namespace
}  // namespace tavlin::test
