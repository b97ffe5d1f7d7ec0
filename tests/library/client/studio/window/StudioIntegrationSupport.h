/*
 * Runs the studio against a local presence server and web host, with a skin unpacked for the test.
 * SetUp starts the proactor, then the server, and after that loads the skin and connects transfers
 * and presence to the application; TearDown takes them apart again. A test calls SignIn itself
 * when it needs a member, and a derived fixture changes the server's answers by overriding Script.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "library/client/net/PresenceLinkman.h"
#include "library/client/net/ProactorTask.h"
#include "library/client/session/PresenceHandler.h"
#include "library/client/ui/SkinArchive.h"
#include "platform/gdi/WindowDc.h"
#include "platform/skin/SkinLibrary.h"
#include "tests/library/client/net/LinkTestSupport.h"
#include "tests/library/client/studio/window/StudioWindowTestSupport.h"
#include "tools/testservice/PresenceServer.h"
#include "tests/support/Pictures.h"

namespace tavlin::test {

inline constexpr uint32_t kWaitMs = 5000;

// The account and session are the ones SignIn connects with, and the nickname "demo" is what it
// waits for, so a change here must be matched there. The coins and token, 120 and 30, appear both
// in the role and in the separate update and should agree.
inline testservice::PresenceScript MemberScript() {
    testservice::PresenceScript script;
    script.accountId = kMemberId;
    script.sessionId = kMemberSession;
    script.domain = DomainRsp{1, "skin/default", ""};
    script.role.nickName = "demo";
    script.role.coins = 120;
    script.role.token = 30;
    script.role.bodyType = 1;
    script.onlineParam = OnlineParamInf{10, 5, 0, 0};
    script.coinsToken = UpdateCoinsTokenInf{120, 30};
    return script;
}

// The studio over the sample skin for a member signed in to the stand-in presence server through
// the real link; the pages come from the stand-in web host.
class StudioIntegrationTest : public StudioTest {
protected:
    // A failed ASSERT leaves only this function, so a derived SetUp has to check HasFatalFailure
    // before it goes on.
    void SetUp() override {
        StudioTest::SetUp();
        ASSERT_EQ(ProactorTask::Instance()->Start(1), 0);
        ProactorTask::Instance()->ReleaseThreads();
        // Script is called here and not in a constructor, where a derived fixture's override would
        // not yet be reached.
        mServer = std::make_unique<testservice::PresenceServer>(Script());
        ASSERT_TRUE(mServer->Start());
        const char* sources = std::getenv("TAVLIN_SOURCE_DIR");
        // Must come before the path is built, since a std::string cannot be made from a null
        // pointer.
        ASSERT_NE(sources, nullptr);
        mSkinFolder = mSkinTemp.File("skin");
        std::string error;
        ASSERT_TRUE(UnpackSkinArchive(std::string(sources) + "/assets/res/skin/domains/1/tavlin.urf", mSkinFolder,
                                      error))
            << error;
        ASSERT_TRUE(skin::SkinLibrary::Instance().LoadSkin(mSkinFolder));
        gdi::InstallWindowDcHooks();
        TransferSettings settings;
        settings.webHost = [] { return TheStudioHosts().web.GetHostOption(); };
        // A constant in place of random numbers makes each run behave alike.
        settings.nextRandom = [] { return 1; };
        settings.localFolder = ConfigInstance::GetInstance()->GetAppDirectory();
        mApp.transfers = std::make_unique<TvThreadManager>(settings);
        mApp.presence = &mPresence;
        mPresence.RegisterEvents();
        Helper::Hooks().presenceLoginStatus = [](PresenceHandler& presence) {
            return static_cast<int32_t>(presence.GetLoginStatus());
        };
    }
    // GoogleTest calls this even when SetUp failed halfway, hence the null check on the server.
    // The windows go first, while the skin, transfers and presence they may use still exist.
    void TearDown() override {
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        Helper::Hooks().presenceLoginStatus = nullptr;
        mPresence.UnregisterEvents();
        mApp.transfers.reset();
        mLink.Fini();
        if (mServer) mServer->Stop();
        ProactorTask::Instance()->Stop();
        // Gives the threads up to 5000 ms to end before the instance is deleted.
        ProactorTask::Instance()->Wait(kWaitMs);
        ProactorTask::DeleteInstance();
        skin::SkinLibrary::Instance().ExitSkin();
        StudioTest::TearDown();
    }
    void SignIn() {
        UserInfo& user = UserInfo::GetInstance();
        // The user record is a singleton, so an earlier nickname could end the wait below before
        // this sign-in has happened.
        user.mServerHost.clear();
        user.mSessionId.clear();
        user.mNickName.clear();
        mPresence.SetAutoSignIn(true);
        mPresence.ConnectPresenceServer(kMemberId, kMemberSession, "127.0.0.1", mServer->Port(), 1);
        // At most 50 rounds; a wait that brings nothing ends the loop early, and the checks after
        // it then report the failure.
        for (int i = 0; i < 50 && user.mNickName != "demo"; ++i) {
            if (!TickWhenDelivered(mLink, kWaitMs)) break;
        }
        ASSERT_EQ(user.mNickName, "demo");
        ASSERT_EQ(mPresence.GetLoginStatus(), LoginStatus::Login);
    }
    // What the stand-in presence server answers.
    virtual testservice::PresenceScript Script() { return MemberScript(); }
    static web::HeadlessEngine& EngineOf(HtmlView& view) {
        // The cast to a reference throws std::bad_cast for another kind of engine, and the view
        // must already have one.
        return dynamic_cast<web::HeadlessEngine&>(*view.GetEngine());
    }

    PresenceLinkman mLink{mApp.dispatcher};
    PresenceHandler mPresence;
    std::unique_ptr<testservice::PresenceServer> mServer;
    TempFolder mSkinTemp{"tavlin-studio-skin"};
    std::string mSkinFolder;
};

}  // namespace tavlin::test
