/*
 * Checks which way the client goes after its start: a command line with host, port, account id and
 * session id connects at once, and one that lacks any of them asks for the login. The fixture
 * hands the task two callbacks that only record the call, so no window or network is needed. The
 * domain and account name are also left in the shared UserInfo, where the tests read them.
 */
#include "tavlin_client/app/InitedTask.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "library/client/resource/DirectoryManager.h"
#include "library/common/CommandLine.h"
#include "library/common/ConfigInstance.h"
#include "library/common/UserInfo.h"
#include "tests/library/common/LogCapture.h"
#include "tests/tavlin_client/TestHome.h"

namespace tavlin {
namespace {

class InitedTaskTest : public ::testing::Test {
protected:
    InitedTaskTest()
        : task({[this] { ++logins; }, [this](const CommandLineSession& session) { connected = session; }}) {
        test::TestHome();
        // UserInfo outlives the single test, so a name left by an earlier one is cleared here.
        UserInfo::GetInstance().mAccountName.clear();
    }

    void Run(std::vector<const char*> args) {
        // The arguments start with the program's name, as in main. The list is a copy, so the
        // caller's stays unchanged.
        args.insert(args.begin(), "tavlin");
        task.OnCommandConnectPresence(CommandLine(static_cast<int>(args.size()), args.data(), false));
    }

    // Its callbacks write to the two fields below, which are constructed later, so they must not
    // be called while the task is being constructed.
    InitedTask task;
    int logins = 0;
    std::optional<CommandLineSession> connected;
};

TEST_F(InitedTaskTest, AFullSessionConnects) {
    test::LogCapture log;
    Run({"--host", "10.0.0.1", "--port", "8000", "--account_id", "42", "--session_id", "S3CR3T", "--params",
         "domain_id=7,account_name=bob"});
    ASSERT_TRUE(connected);
    EXPECT_EQ(logins, 0);
    EXPECT_EQ(connected->host, "10.0.0.1");
    EXPECT_EQ(connected->port, 8000);
    EXPECT_EQ(connected->accountId, 42);
    EXPECT_EQ(connected->sessionId, "S3CR3T");
    EXPECT_EQ(connected->domainId, 7);
    EXPECT_EQ(UserInfo::GetInstance().mLoginDomainId, 7);
    EXPECT_EQ(UserInfo::GetInstance().mAccountName, "bob");
    EXPECT_TRUE(log.Has(LogLevel::Debug, "host=10.0.0.1 port=8000 account_id=42 session_id=*** "));
    // The session id must not show up in any captured line, not just in the one checked above.
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("S3CR3T"), std::string::npos);
}

TEST_F(InitedTaskTest, WithoutDomainTheDomainIsZero) {
    Run({"--host", "h", "--port", "1", "--account_id", "2", "--session_id", "s"});
    ASSERT_TRUE(connected);
    EXPECT_EQ(connected->domainId, 0);
}

TEST_F(InitedTaskTest, AnIncompleteSessionShowsTheLogin) {
    const std::vector<std::vector<const char*>> cases = {
        {},
        {"--host", "h", "--port", "1", "--account_id", "2"},
        {"--port", "1", "--account_id", "2", "--session_id", "s"},
        {"--host", "h", "--account_id", "2", "--session_id", "s"},
        {"--host", "h", "--port", "1", "--session_id", "s"},
    };
    // The runs share one fixture, so the logins add up to the number of cases, and a single
    // connection in any of them would leave its session behind.
    for (const auto& args : cases) Run(args);
    EXPECT_EQ(logins, static_cast<int>(cases.size()));
    EXPECT_FALSE(connected);
}

TEST_F(InitedTaskTest, UnparsableParamsAreLoggedAndWhatWasParsedIsUsed) {
    test::LogCapture log;
    // The empty entry between the two commas spoils the parse, but domain_id=3 stands before it
    // and is kept.
    Run({"--host", "h", "--port", "1", "--account_id", "2", "--session_id", "s", "--params",
         "domain_id=3,,x=1"});
    EXPECT_TRUE(log.Has(LogLevel::Error, "parse params fail domain_id=3,,x=1"));
    ASSERT_TRUE(connected);
    EXPECT_EQ(connected->domainId, 3);
}

TEST_F(InitedTaskTest, UnderClientTestOnlyTheFoldersAreMade) {
    IniConfig* store = gSysCfg;
    // The option lives in the shared configuration, so it is switched off again before the checks,
    // lest later tests run under it.
    store->SetBool("DebugOption", "ClientTest", true);
    DirectoryManager::Create();
    task.Execute(0, 0, 1, 0);
    DirectoryManager::Destroy();
    store->SetBool("DebugOption", "ClientTest", false);
    EXPECT_EQ(logins, 0);
    EXPECT_FALSE(connected);
    EXPECT_TRUE(std::filesystem::is_directory(test::TestHome() + "res/music"));
}

}  // namespace
}  // namespace tavlin
