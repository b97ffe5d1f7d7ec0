#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sys/Process.h"
#include "platform/sys/Registry.h"
#include "tests/ScopedEnv.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TempFolder.h"
#include "webadapter/LauncherSettings.h"

namespace {

namespace fs = std::filesystem;
using tavlin::test::TempFolder;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The link handler beside a client that only notes its arguments, with the launcher's settings in
// the folder's registry.
class LinkProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(mFolder.Path().empty());
        fs::copy_file(tavlin::build::kLinkProgram, mFolder.File("tavlin-link"));
        mFolder.Write("tavlin", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.started\"\n");
        for (const char* program : {"tavlin-link", "tavlin"})
            fs::permissions(mFolder.File(program), fs::perms::owner_all);
        ASSERT_TRUE(sys::Registry::SetString(tavlin::kLauncherKey, tavlin::kWebHostValue, "www.tavlin.example:8080"));
        ASSERT_TRUE(sys::Registry::SetString(tavlin::kLauncherKey, tavlin::kPresenceHostsValue,
                                             "presence.tavlin.example, 127.0.0.1:9000"));
    }

    // The handler's exit status for the link; its complaint in `complaint`.
    int Open(const std::string& link, std::string* complaint) {
        const int status = sys::WaitProcess(
            sys::StartProcess({"/bin/sh", "-c", "exec \"$0\" \"$1\" 2>\"$0.err\"", mFolder.File("tavlin-link"), link}),
            60000);
        *complaint = ReadText(mFolder.File("tavlin-link.err"));
        return status;
    }

    bool Started() const { return fs::exists(mFolder.File("tavlin.started")); }

    TempFolder mFolder{"tavlin-link"};
    ScopedEnv mConfig{"XDG_CONFIG_HOME", mFolder.File("config")};
};

TEST_F(LinkProgramTest, AHostileLinkIsRefusedWithOneLineAndStartsNothing) {
    for (const char* link : {
             "tavlin:?host=attacker.example&port=9000&account_id=42&session_id=s",
             "tavlin:?host=169.254.169.254&port=80&account_id=42&session_id=s",
             "tavlin:?host=127.0.0.1&port=22&account_id=42&session_id=s",
             "tavlin:?host=127.0.0.1:22&port=9000&account_id=42&session_id=s",
             "tavlin:?host=127.0.0.1&port=9000&params=a%E0%80%AFb",
             "tavlin:?host=127.0.0.1&port=9000&params=%ED%A0%80",
             "tavlin:?host=127.0.0.1&port=9000&params=%F4%90%80%80",
             "tavlin:?host=127.0.0.1&port=9000&params=%F5%80%80%80",
             "tavlin:?host=127.0.0.1&port=9000&params=a%C2%9Bb",
             "tavlin:?host=127.0.0.1&port=9000&session_id=%E2%80%AEs",
         }) {
        std::string complaint;
        EXPECT_EQ(Open(link, &complaint), 2) << link;
        EXPECT_TRUE(complaint.starts_with("tavlin-link: the link is refused: ")) << link << ": " << complaint;
        EXPECT_EQ(std::count(complaint.begin(), complaint.end(), '\n'), 1) << link << ": " << complaint;
        EXPECT_FALSE(Started()) << link;
    }
}

TEST_F(LinkProgramTest, ALinkToAServiceHostStartsTheClient) {
    std::string complaint;
    ASSERT_EQ(Open("tavlin://start?host=127.0.0.1&port=9000&account_id=42&session_id=s3ss10n&params=x%3D%E5%BC%A0",
                   &complaint),
              0)
        << complaint;
    EXPECT_EQ(ReadText(mFolder.File("tavlin.started")),
              "--host\n127.0.0.1\n--port\n9000\n--account_id\n42\n--session_id\ns3ss10n\n--action\n0\n--reserved\n0\n"
              "--params\n\"x=\xE5\xBC\xA0\"\n");
    fs::remove(mFolder.File("tavlin.started"));
    ASSERT_EQ(Open("tavlin:?host=WWW.tavlin.example&port=7000", &complaint), 0) << complaint;
    EXPECT_TRUE(Started());
}

}  // namespace
