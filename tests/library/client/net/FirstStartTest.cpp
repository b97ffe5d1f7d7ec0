/*
 * Checks the report a client makes until its user has signed in once. FirstOpen keeps an install
 * id in a file under the user folder, posts it through TvThreadManager, and stops once a mark is
 * set in the per-user registry. The fixture moves that registry into the test's folder, so marks
 * never touch the real user's settings. Uploads finish in the background, so the tests poll the
 * host for them while delivering results.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "library/client/net/FirstOpen.h"
#include "library/client/net/TvThreadManager.h"
#include "platform/sys/Registry.h"
#include "tests/library/client/net/TransferTestHost.h"
#include "tests/library/common/TestApplication.h"

namespace tavlin::test {
namespace {

// Points the per-user registry at the test's folder for the test's duration.
class FirstStartTest : public TransferTestHost {
protected:
    void SetUp() override {
        TransferTestHost::SetUp();
        // The value is copied into a string because the setenv call below may invalidate the
        // pointer getenv returned. If the variable is unset, mPreviousConfig stays empty, and
        // TearDown takes that as the sign to unset it again.
        if (const char* previous = std::getenv("XDG_CONFIG_HOME")) {
            mPreviousConfig = previous;
        }
        ::setenv("XDG_CONFIG_HOME", (mRoot.File("config")).c_str(), 1);
    }

    void TearDown() override {
        if (mPreviousConfig.empty()) {
            ::unsetenv("XDG_CONFIG_HOME");
        } else {
            ::setenv("XDG_CONFIG_HOME", mPreviousConfig.c_str(), 1);
        }
        TransferTestHost::TearDown();
    }

    TransferSettings Settings() {
        TransferSettings settings;
        settings.webHost = [this] { return mHost->GetHostOption(); };
        settings.nextRandom = [] { return 0; };
        settings.localFolder = Local();
        return settings;
    }

    // Waits until the host has recorded count uploads in total since the test began, not count new
    // ones. It gives up after 5000 rounds of at least a millisecond each and returns whatever
    // arrived, so callers must check the size themselves.
    std::vector<testservice::RecordedUpload> WaitForUploads(TvThreadManager& manager, size_t count) {
        for (int frame = 0; frame < 5000 && mHost->GetUploads().size() < count; ++frame) {
            manager.DeliverResults();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return mHost->GetUploads();
    }

    std::string mPreviousConfig;
};

TEST_F(FirstStartTest, ReportsTheKeptInstallIdUntilASignInIsMarked) {
    TvThreadManager manager(Settings());
    FirstOpen firstOpen(manager, mRoot.File("user"));
    EXPECT_TRUE(firstOpen.IsFirstOpen());
    // Reporting does not set the mark, so two calls give two uploads, both carrying the same id.
    firstOpen.Report();
    firstOpen.Report();
    const auto uploads = WaitForUploads(manager, 2);
    ASSERT_EQ(uploads.size(), 2u);
    const std::string id = ReadFile(mRoot.File("user/install_id"));
    EXPECT_EQ(id.size(), 32u);
    for (const auto& upload : uploads) {
        EXPECT_EQ(upload.path, "/client/user/first_open");
        ASSERT_EQ(upload.parts.size(), 1u);
        EXPECT_EQ(upload.parts[0].name, "id");
        EXPECT_EQ(upload.parts[0].content, id);
    }
    // A second FirstOpen on the same folder stands for the next start of the client: it has to
    // read the stored id, not make a new one.
    EXPECT_EQ(FirstOpen(manager, mRoot.File("user")).GetInstallId(), id);

    firstOpen.Mark();
    EXPECT_FALSE(firstOpen.IsFirstOpen());
    EXPECT_EQ(sys::Registry::GetDword("Software\\Tavlin\\Client", "FirstOpen"), 1u);
}

TEST_F(FirstStartTest, MarkedUserMakesNoRequest) {
    // The mark is written before FirstOpen exists, as if an earlier run had left it.
    ASSERT_TRUE(sys::Registry::SetDword("Software\\Tavlin\\Client", "FirstOpen", 1));
    TvThreadManager manager(Settings());
    FirstOpen firstOpen(manager, mRoot.File("user"));
    firstOpen.Report();
    EXPECT_EQ(manager.GetPool().GetFreeCount(), 5u);  // no worker was started
    // With no id file on disk, the mark must have been honoured before any id was made.
    EXPECT_FALSE(std::filesystem::exists(mRoot.File("user/install_id")));
}

TEST_F(FirstStartTest, AMalformedKeptIdIsReplaced) {
    TvThreadManager manager(Settings());
    // This text has neither the length nor the characters of an id. The replacement must be
    // written back as well, or each start would report a different one.
    WriteFile(mRoot.File("user/install_id"), "../../not an id");
    const std::string id = FirstOpen(manager, mRoot.File("user")).GetInstallId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(ReadFile(mRoot.File("user/install_id")), id);
}

// An application whose first-start report is the test's.
class FirstOpenApplication : public TestApplication {
public:
    explicit FirstOpenApplication(FirstOpen& firstOpen) : mFirstOpen(firstOpen) {}
    // The static entry points get their FirstOpen from here while an application exists.
    FirstOpen* GetFirstOpen() override { return &mFirstOpen; }

private:
    // Held by reference, so the FirstOpen must outlive the application.
    FirstOpen& mFirstOpen;
};

TEST_F(FirstStartTest, EntryPointsReachTheApplicationsReportAndAGivenIdIgnoresTheMark) {
    FirstOpen::ReportFirstOpen();  // no application: nothing
    FirstOpen::MarkOpened();
    TvThreadManager manager(Settings());
    FirstOpen firstOpen(manager, mRoot.File("user"));
    {
        // The application lives only inside this block. The mark it sets stays in the registry, so
        // IsFirstOpen is still false after it is gone.
        FirstOpenApplication application(firstOpen);
        FirstOpen::ReportFirstOpen();
        ASSERT_EQ(WaitForUploads(manager, 1).size(), 1u);
        FirstOpen::MarkOpened();
    }
    EXPECT_FALSE(firstOpen.IsFirstOpen());
    // Unlike Report, ReportId sends although the mark is set. The wait below asks for two uploads
    // because the first one is still counted, which puts this one at index 1.
    firstOpen.ReportId("given");
    const auto uploads = WaitForUploads(manager, 2);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[1].parts.at(0).content, "given");
}

}  // namespace
}  // namespace tavlin::test
