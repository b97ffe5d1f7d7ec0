/*
 * Runs the main window together with the keeper of unsaved movies, using hooks in place of the
 * studio and the quit dialog. SetUp puts a kept movie on disk where the keeper looks for it. The
 * tests then send the first-load or exit event and check the message boxes, the file, the tab
 * events and the keeper's flag.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "library/client/movie/UnsavedScriptKeeper.h"
#include "library/client/session/MainMenu.h"
#include "library/client/session/MainWnd.h"
#include "library/common/LEC.h"
#include "library/common/UEC.h"
#include "library/common/UsingType.h"
#include "tests/library/client/session/SessionTestSupport.h"
#include "tests/library/client/ui/ProgramHome.h"

namespace tavlin::test {
namespace {

// The main window with the keeper's hooks, a studio that can be opened and a kept movie on disk.
class KeeperMainWndTest : public SessionTest<> {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        UnsavedScriptKeeper::InstallSessionHooks();
        GetSessionHooks().isDefaultLoaded = [] { return true; };
        // Reads mWnd when called, not now, so the hook may be installed before the window exists.
        GetSessionHooks().createStudio = [this] { return mWnd->GetSafeHwnd(); };
        GetSessionHooks().setStudioTabParam = [](const std::string&) {};
        mApp.presence = &mPresence;
        mPresence.RegisterEvents();
        mWnd = new MainWnd();
        ASSERT_TRUE(mWnd->CreateHidden());
        mApp.mainWnd = mWnd;
        MainWnd::SetPendingMediaId(0);
        MakeUserFolder(456, UserInfo::GetInstance().mUserFolder);
        UnsavedScriptKeeper::GetInstance()->GetPath(mKept);
        // An ofstream doesn't create missing folders, so the parent has to exist before the file
        // is written.
        std::filesystem::create_directories(std::filesystem::path(mKept).parent_path());
        std::ofstream(mKept) << "kept";
    }
    void TearDown() override {
        // The window may already be gone if a test led to its closing, so the handle is checked
        // first.
        if (win::IsWindow(mWnd->GetSafeHwnd())) mWnd->DestroyWindow();
        mApp.mainWnd = nullptr;
        mPresence.UnregisterEvents();
        // The keeper is a singleton; destroying it stops a changed mKeep from reaching the next
        // test.
        UnsavedScriptKeeper::DestroyInstance();
        SessionTest::TearDown();
    }

    ProgramHome home;
    PresenceHandler mPresence;
    MainWnd* mWnd = nullptr;
    std::string mKept;
    // Gives the tab number as the detail for SelectTab and an empty text for other codes, whose
    // parameter may not be an int32_t.
    EventLog tabs{mApp.dispatcher, {EventType::Logic}, [](Event* event) -> std::string {
                      if (event->GetCode() != LEC::SelectTab) return {};
                      return std::to_string(*PointerParam<int32_t>(event->GetUserData()));
                  }};
};

TEST_F(KeeperMainWndTest, TheFirstLoadedFigureOffersTheKeptMovie) {
    for (const bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "OK" : "Cancel");
        // Written again in each round, because the Cancel round deletes the file and the OK round
        // needs it.
        std::ofstream(mKept) << "kept";
        boxes = 0;
        tabs.Clear();
        boxAnswer = restore ? 1 : 2;  // IDOK, IDCANCEL
        Send(EventType::Logic, LEC::FirstUserLoaded);
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(std::filesystem::exists(mKept), restore);
        // The logged text is channel, code and tab: OK must select the movie tab, Cancel must not.
        EXPECT_EQ(tabs.Has("2/63 " + std::to_string(UsingType::Movie)), restore);
    }
}

TEST_F(KeeperMainWndTest, WithoutAKeptMovieNothingIsAsked) {
    std::filesystem::remove(mKept);
    Send(EventType::Logic, LEC::FirstUserLoaded);
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(tabs.Count(EventType::Logic, LEC::SelectTab), 0);
}

TEST_F(KeeperMainWndTest, StoppingWhileNotSignedInKeepsTheMovie) {
    // Starts from false, so the final true can come only from the exit.
    UnsavedScriptKeeper::GetInstance()->mKeep = false;
    // Dispatches the held event at once, as if the quit had been confirmed, so no dialog waits for
    // input.
    GetSessionHooks().showQuit = [](Event* held) { Helper::DispatchEvent(held); };
    UserInfo::GetInstance().mAccountId = 456;
    uint32_t exit = MenuCommand::Exit;
    Send(EventType::UserInterface, UEC::MenuItemCommand, &exit);
    // Runs the events still queued before the flag is read.
    mApp.dispatcher.DispatchAll();
    EXPECT_TRUE(UnsavedScriptKeeper::GetInstance()->mKeep);
}

}  // namespace
}  // namespace tavlin::test
