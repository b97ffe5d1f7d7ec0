/*
 * Runs the movie tab against a local presence server and web host, so a script use travels over
 * real connections. The tab's request goes through the link to the server, the reply names a file,
 * the transfers fetch it from the web host, and the tab loads it into the preview. A test signs in
 * first, then opens the tab and adds a script. Nothing arrives by itself: RunUntil has to keep
 * pumping the link, the transfers and the figure loads.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/net/PresenceLinkman.h"
#include "library/client/net/ProactorTask.h"
#include "library/client/net/TvThreadManager.h"
#include "library/client/scene/Scene.h"
#include "library/client/studio/tabs/MovieLogic.h"
#include "library/client/studio/window/ConfirmBox.h"
#include "library/common/IniConfig.h"
#include "platform/win/Window.h"
#include "tests/library/client/net/LinkTestSupport.h"
#include "tests/library/client/studio/tabs/MovieLogicFixture.h"
#include "tests/support/Wait.h"
#include "tools/samplegen/SampleItems.h"
#include "tools/samplegen/SampleSet.h"
#include "tools/testservice/PresenceServer.h"
#include "tools/testservice/web/WebHost.h"

namespace tavlin::test {
namespace {

// Upper bound in milliseconds for one delivery on the link and for the proactor to finish in the
// destructor.
constexpr uint32_t kWaitMs = 5000;

// The movie tab against the stand-in service: the presence server answers script uses with the
// sample script on the web host and the script's item records from the sample items.
class MovieScriptServiceTest : public MovieLogicTest {
protected:
    MovieScriptServiceTest() {
        EXPECT_EQ(ProactorTask::Instance()->Start(1), 0);
        ProactorTask::Instance()->ReleaseThreads();
        web.Start();
        TransferSettings settings;
        // Asks the web host for its address when called, so the settings hold no copy of it. The
        // host has to outlive the transfers for that reason.
        settings.webHost = [this] { return web.GetHostOption(); };
        // A constant in place of a random number keeps the transfers repeatable.
        settings.nextRandom = [] { return 0; };
        settings.localFolder = home.Path();
        transfers = std::make_unique<TvThreadManager>(settings);
        app.transfers = transfers.get();
        testservice::PresenceScript script;
        script.accountId = kMember;
        script.sessionId = "s";
        for (const auto& [id, item] : samplegen::ReadSampleItems(IniConfig(webFolder + "sample/items.ini"))) {
            script.items.push_back(item);
            if (item.name == "hat01") hat = item.templateId;
            // Names are collected in the order the items are read. The preview's sequence is later
            // compared with this list, order included.
            if (item.name == "wave" || item.name == "dance") animations.push_back(item.resName);
        }
        script.scriptFile = "sample/movie01.tvs";
        server = std::make_unique<testservice::PresenceServer>(script);
        EXPECT_TRUE(server->Start());
    }
    // Runs before the fixture's own destructor, so the tab is reset here, while the link and
    // transfers still exist. Users go before what they use: the link before the server, the
    // transfers before the web host, and the proactor last.
    ~MovieScriptServiceTest() override {
        logic.reset();
        link.Fini();
        server->Stop();
        // Cleared first, so that app never points to a destroyed manager.
        app.transfers = nullptr;
        transfers.reset();
        web.Stop();
        ProactorTask::Instance()->Stop();
        ProactorTask::Instance()->Wait(kWaitMs);
        ProactorTask::DeleteInstance();
    }
    // Connecting and logging in are separate round trips, and the login is sent only after the
    // connection's answer has been delivered. The account and session match those given to the
    // server. A failed ASSERT leaves only this function, not the calling test.
    void SignIn() {
        int32_t port = server->Port();
        std::string host = "127.0.0.1";
        SendLogic(app.dispatcher, LEC::ConnectPresenceServer, &port, {}, &host);
        ASSERT_TRUE(TickWhenDelivered(link, kWaitMs));
        LoginPresenceReq login{kMember, "s"};
        SendLogic(app.dispatcher, LEC::LoginPresence, &login);
        ASSERT_TRUE(TickWhenDelivered(link, kWaitMs));
    }
    // Runs the link, the transfers and the figure's loads until done (bounded).
    ::testing::AssertionResult RunUntil(const std::function<bool()>& done) {
        return tavlin::test::WaitUntil(
            done,
            [&] {
                // Waits very briefly, so a silent link does not hold up the other two. The order
                // follows the data: a reply starts a transfer, and a finished transfer leads to
                // loads.
                TickWhenDelivered(link, 1);
                transfers->DeliverResults();
                Settle();
            },
            tavlin::test::kWaitLimit, std::chrono::milliseconds(0));
    }

    std::string Errors() const {
        std::string errors;
        for (const auto& line : log.Lines()) {
            // Keeps lines whose level value is at or below Notice. The result is only printed when
            // a check fails.
            if (line.level <= LogLevel::Notice) errors += line.function + ": " + line.text + "\n";
        }
        return errors;
    }

    // The sample set under its web paths, written before the web host mounts the folder.
    static std::string WriteWebFolder(const std::string& folder) {
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(samplegen::WriteSampleSet(folder, true));
        return folder;
    }

    // Members are initialised in the order they are declared, so the sample files are on disk
    // before web is built from the folder. The home folder belongs to a base class and exists by
    // then.
    std::string webFolder = WriteWebFolder(home.Path() + "www/");
    testservice::WebHost web{webFolder};
    std::unique_ptr<TvThreadManager> transfers;
    std::unique_ptr<testservice::PresenceServer> server;
    PresenceLinkman link{app.dispatcher};
    int32_t hat = 0;
    std::vector<std::string> animations;
};

TEST_F(MovieScriptServiceTest, TheSampleScriptOfTheServiceLoadsIntoThePreview) {
    SignIn();
    Open();
    AddScript(501);
    // Waits for the end of the load, whether it succeeded or not, so a failure shows up in the
    // check of ended with its log lines and not as a timeout.
    ASSERT_TRUE(RunUntil([&] { return !movie.ended.empty(); }));
    EXPECT_EQ(movie.scripts, (std::vector<int32_t>{501}));
    EXPECT_EQ(movie.ended, (std::vector<bool>{true})) << ::testing::PrintToString(prompts) << Errors();
    EXPECT_TRUE(logic->CanAddScript());
    Scene* scene = logic->GetSceneLogic()->GetScene();
    ASSERT_TRUE(scene && scene->GetFirstRole());
    // The hat is one of the item records sent by the server, so wearing it shows that the records
    // reached the figure along with the script.
    EXPECT_TRUE(scene->GetFirstRole()->HasItem(hat));
    EXPECT_EQ(logic->GetSceneLogic()->GetSequence(), animations);
    EXPECT_EQ(logic->GetSceneLogic()->GetSubtitles(), (std::vector<std::string>{"你好!", "一起跳舞吧"}));
}

TEST_F(MovieScriptServiceTest, ARefusedScriptOpensTheNotEnoughPointsBox) {
    SignIn();
    Open();
    // Set before the script is added, so the server's reply to this request is already the
    // refusal. The refusal also ends the load, which is what lets RunUntil finish.
    server->SetScriptResult(4);
    AddScript(501);
    ASSERT_TRUE(RunUntil([&] { return !movie.ended.empty(); }));
    EXPECT_EQ(movie.ended, (std::vector<bool>{false}));
    ASSERT_TRUE(ConfirmBox::IsShown());
    EXPECT_EQ(win::GetWindowText(ConfirmBox::GetInstance()->GetSafeHwnd()), "使用模板");
    EXPECT_TRUE(logic->CanAddScript());
}

}  // namespace
}  // namespace tavlin::test
