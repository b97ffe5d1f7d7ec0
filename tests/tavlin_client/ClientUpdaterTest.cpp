#include "tavlin_client/app/ClientUpdater.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "library/common/Event.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "library/common/SingleInstance.h"
#include "platform/sys/NamedMutex.h"
#include "platform/sys/TempFile.h"
#include "tests/library/common/LogCapture.h"
#include "tests/library/common/TestApplication.h"
#include "tests/tavlin_client/TestHome.h"

namespace tavlin {
namespace {

// MD5 of the bytes "update program".
constexpr const char* kProgramBytes = "update program";
constexpr const char* kProgramMd5 = "d5d2df5143c26f60710a46fc096375fa";

class RecordingUpdater : public ClientUpdater {
public:
    RecordingUpdater() : ClientUpdater(nullptr) {}
    std::vector<std::vector<std::string>> started;
    int downloads = 0;
    bool startWorks = true;

protected:
    void Download() override { ++downloads; }
    bool StartProgram(const std::vector<std::string>& argv) override {
        started.push_back(argv);
        return startWorks;
    }
};

void Receive(ClientUpdater& updater, std::vector<std::string> list) {
    Event* event = Event::Acquire();
    event->SetType(EventType::Network);
    event->SetCode(NEC::UpdateList);
    event->SetUserData(&list);
    updater.Handle(event);
    event->Release();
}

class ClientUpdaterTest : public ::testing::Test {
protected:
    ClientUpdaterTest() {
        test::TestHome();
        std::ofstream(test::TestHome() + "updater.exe", std::ios::binary) << kProgramBytes;
        Helper::Hooks().messageBox = [this](const std::string& text, const std::string& caption) {
            boxes.push_back(caption + ": " + text);
        };
    }
    ~ClientUpdaterTest() override { Helper::Hooks().messageBox = nullptr; }

    void ReceiveList(std::vector<std::string> list) { Receive(updater, std::move(list)); }

    test::TestApplication app;
    RecordingUpdater updater;
    std::vector<std::string> boxes;
};

TEST(ClientUpdaterArguments, NameVersionsFilesAndWebHost) {
    EXPECT_EQ(ClientUpdater::BuildArguments("1.0.2", {"a.dll", "b.dat"}, "w"),
              (std::vector<std::string>{"client_version=1.0.2", "update_list=a.dll,b.dat,", "web_host=w"}));
    EXPECT_EQ(ClientUpdater::BuildArguments("1", {}, "w")[1], "update_list=");
}

TEST(ClientUpdaterArguments, OnlyPlainRelativeNamesAreAccepted) {
    const std::pair<const char*, bool> cases[] = {
        {"a.dll", true},
        {"res/skin/x_1.urf", true},
        {"updater.exe=d5d2df5143c26f60710a46fc096375fa", true},
        {"", false},
        {"../evil.dll", false},
        {"a/../../b", false},
        {"/etc/passwd", false},
        {"-rf", false},
        {"a b", false},
        {"a,b", false},
        {"a;rm", false},
        {"a.dll=123", false},
        {"a.dll=zz1fe6b1ae7d4c0d7d39a6b0fa62bcd", false},
    };
    for (const auto& [entry, valid] : cases) EXPECT_EQ(ClientUpdater::IsValidEntry(entry), valid) << entry;
    EXPECT_TRUE(ClientUpdater::IsValidVersion("1.0.2"));
    EXPECT_FALSE(ClientUpdater::IsValidVersion("1 --evil"));
    EXPECT_FALSE(ClientUpdater::IsValidVersion(""));
}

TEST_F(ClientUpdaterTest, StartUpdateAsksForTheList) {
    struct Spy : IEventHandler {
        void Handle(Event* event) override {
            code = event->GetCode();
            client = **event->GetPayload2().Get<std::string*>();
            server = **event->GetPayload3().Get<std::string*>();
        }
        int32_t code = 0;
        std::string client, server;
    } spy;
    app.dispatcher.Register(EventType::Logic, &spy);
    updater.StartUpdate("1.0.1", "1.0.2");
    EXPECT_EQ(spy.code, LEC::GetUpdateList);
    EXPECT_EQ(spy.client, "1.0.1");
    EXPECT_EQ(spy.server, "1.0.2");
}

TEST_F(ClientUpdaterTest, AVerifiedProgramStartsFromAPrivateFolderAndTheClientStops) {
    updater.StartUpdate("1.0.1", "1.0.2");
    ReceiveList({"a.dll", std::string("updater.exe=") + kProgramMd5});
    EXPECT_EQ(updater.downloads, 1);
    updater.OnSucceed("updater.exe");
    ASSERT_EQ(updater.started.size(), 1u);
    const std::vector<std::string>& argv = updater.started[0];
    ASSERT_EQ(argv.size(), 4u);
    EXPECT_EQ(argv[0].rfind(sys::GetTempPath(), 0), 0u);
    EXPECT_NE(argv[0], test::TestHome() + "updater.exe");
    struct stat info {};
    ASSERT_EQ(::stat(argv[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(argv[1], "client_version=1.0.1");
    EXPECT_EQ(argv[2], std::string("update_list=a.dll,updater.exe=") + kProgramMd5 + ",");
    EXPECT_EQ(app.stops, 1);
    std::filesystem::remove_all(std::filesystem::path(argv[0]).parent_path());
}

TEST_F(ClientUpdaterTest, ABadChecksumIsRefusedAndTheClientKeepsRunning) {
    test::LogCapture log;
    updater.StartUpdate("1.0.1", "1.0.2");
    ReceiveList({"updater.exe=00000000000000000000000000000000"});
    updater.OnSucceed("updater.exe");
    EXPECT_TRUE(updater.started.empty());
    EXPECT_EQ(app.stops, 0);
    EXPECT_TRUE(log.Has(LogLevel::Error, "checksum does not match"));
    ASSERT_EQ(boxes.size(), 1u);
}

TEST_F(ClientUpdaterTest, ListsRefusedBeforeTheDownload) {
    const std::string checked = std::string("updater.exe=") + kProgramMd5;
    std::vector<std::string> tooLong(2100, std::string(64, 'a'));  // 136,500 bytes as one argument
    tooLong.push_back(checked);
    struct Case {
        std::vector<std::string> list;
        const char* reason;
    } cases[] = {
        {{"a.dll", "../../bin/sh", checked}, "malformed"},
        {{"a.dll", "updater.exe"}, "no checksum"},
        {{}, "no checksum"},
        {tooLong, "too long"},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        RecordingUpdater local;
        local.StartUpdate("1.0.1", "1.0.2");
        Receive(local, c.list);
        EXPECT_EQ(local.downloads, 0) << c.reason;
        EXPECT_TRUE(log.Has(LogLevel::Error, c.reason)) << c.reason;
    }
    EXPECT_EQ(boxes.size(), std::size(cases));
    EXPECT_EQ(app.stops, 0);
}

TEST_F(ClientUpdaterTest, AFailedStartIsReportedAndTheClientTakesItsPlaceBack) {
    updater.startWorks = false;
    updater.StartUpdate("1.0.1", "1.0.2");
    ReceiveList({std::string("updater.exe=") + kProgramMd5});
    updater.OnSucceed("updater.exe");
    ASSERT_EQ(updater.started.size(), 1u);
    EXPECT_EQ(app.stops, 0);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(sys::NamedMutex::Exists("single.tavlin"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(updater.started[0][0]).parent_path()));
    SingleInstance::ResetForTests();  // the mutex taken back is this test's, not the process's
    EXPECT_FALSE(sys::NamedMutex::Exists("single.tavlin"));
}

TEST_F(ClientUpdaterTest, AFailedDownloadIsReportedAndStopsTheClient) {
    test::LogCapture log;
    updater.OnFailed("updater.exe");
    EXPECT_TRUE(log.Has(LogLevel::Error, "download failed filepath=updater.exe "));
    EXPECT_EQ(boxes, (std::vector<std::string>{"download failed: download failed filepath=updater.exe "}));
    EXPECT_EQ(app.stops, 1);
}

}  // namespace
}  // namespace tavlin
