/*
 * Runs the movie or expression tab over a desktop figure, with a null sound device in place of
 * real output, and records what the tab sends. The constructor points program-wide hooks and
 * singletons at the test object, and the destructor undoes this only after the tabs are gone.
 * Helpers send events through the dispatcher; the journal stores the tab's requests and answers as
 * the studio would. A test has to call Open before it uses the tab, because the pointer to it is
 * empty until then.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/client/audio/SoundEngine.h"
#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/movie/UnsavedScriptKeeper.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/scene/TextSprite.h"
#include "library/client/session/MainWnd.h"
#include "library/client/studio/logic/TabLogicFactory.h"
#include "library/client/studio/logic/TavlinWndLogic.h"
#include "library/client/studio/tabs/MovieLogic.h"
#include "library/client/studio/window/ConfirmBox.h"
#include "library/client/ui/DialogManager.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"
#include "platform/snd/NullDevice.h"
#include "platform/snd/PlaySound.h"
#include "platform/ui/StringTable.h"
#include "tavlin_client/resources/ProgramResources.h"
#include "tests/library/client/studio/tabs/TabTestSupport.h"

namespace tavlin::test {

// What the movie tab logic sends and the studio's answers to it.
class MovieJournal : public IEventHandler {
public:
    void Handle(Event* event) override {
        const UserData& p1 = event->GetUserData();
        switch (event->GetCode()) {
            case LEC::GetUsingType:
                // The answer goes back through the sender's pointer. With tab at 0 nothing is
                // written, so the answer of another handler stands.
                if (tab != 0) *PointerParam<UsingType::Enum>(p1) = tab;
                break;
            case LEC::UseScriptReq:
                scripts.push_back(PointerParam<ScriptItemInfo>(p1)->mediaId);
                break;
            case LEC::ScriptDownloadDone:
                downloaded.push_back(*PointerParam<std::string>(p1));
                break;
            case LEC::EndLoadingScript:
                ended.push_back(*PointerParam<bool>(p1));
                break;
            case LEC::SelectTab:
                // Runs inside the handling of the event. The check is needed because calling an
                // empty std::function throws.
                if (onSelectTab) onSelectTab(*PointerParam<int32_t>(p1));
                break;
            default:
                break;
        }
    }
    UsingType::Enum tab = UsingType::Movie;  // the studio's answer; 0 for none
    std::vector<int32_t> scripts;            // LEC::UseScriptReq media ids
    std::vector<std::string> downloaded;     // LEC::ScriptDownloadDone files
    std::vector<bool> ended;                 // LEC::EndLoadingScript
    std::function<void(int32_t)> onSelectTab;
};

// The movie or expression tab over the desktop figure, with the null sound device, the program's
// Chinese strings, the confirm box, recorded prompts and a kept unsaved movie on disk.
class MovieLogicTest : public TabLogicTest {
protected:
    MovieLogicTest() {
        // Set before sound.Init, so a default device made from here on is the null one and takes
        // its time from the test's clock. The factory captures this, which is why the destructor
        // has to replace it.
        snd::SetDefaultDeviceFactory(
            [this] { return std::make_unique<snd::NullDevice>([this] { return app.clock.systemTime; }); });
        EXPECT_EQ(0, sound.Init());
        app.sound = &sound;
        resources::RegisterProgramResources();
        ui::SetStringLanguage(ui::kLanguageChinese);
        Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
        Helper::Hooks().promptBox = [this](const std::string& text, win::HWND, bool, uint32_t) {
            prompts.push_back(text);
        };
        ConfirmBox::InstallHooks();
        app.dispatcher.Register(EventType::Logic, &movie);
        // The pending id is static and outlives a test, so it is zeroed here and again in the
        // destructor.
        MainWnd::SetPendingMediaId(0);
        MakeUserFolder(kMember, UserInfo::GetInstance().mUserFolder);
        UnsavedScriptKeeper::GetInstance()->GetPath(kept);
        // KeepMovie opens the file with ofstream, which creates no folders, so the parent has to
        // exist beforehand.
        std::filesystem::create_directories(std::filesystem::path(kept).parent_path());
    }
    // The tabs go first, while the dispatcher, hooks and sound engine they may use are still in
    // place.
    ~MovieLogicTest() override {
        logic.reset();
        studio.reset();
        ConfirmBox::DestroyInstance();
        DialogManager::GetInstance().DestroyAllDialogs();
        // Gives events queued by the destruction a chance to be delivered before the journal is
        // unregistered and the hooks are emptied.
        for (int i = 0; i < 3; ++i) app.Tick(33);
        app.dispatcher.UnregisterAll(&movie);
        UnsavedScriptKeeper::DestroyInstance();
        MainWnd::SetPendingMediaId(0);
        UserInfo::GetInstance().mUserFolder.clear();
        Helper::Hooks().promptBox = nullptr;
        Helper::SetStringResourceSource(nullptr);
        TabLogicFactory::Clear();
        // Cleared before Release, so nothing reaches a released engine through app.
        app.sound = nullptr;
        sound.Release();
        snd::ClosePlaySound();
        snd::SetDefaultDeviceFactory({});
    }

    template <class Logic = MovieLogic>
    std::unique_ptr<MovieLogic> Make() {
        auto made = std::make_unique<Logic>();
        // Has to happen before Enter, so that the figure is loaded from the test's resources.
        made->GetSceneLogic()->SetFigureResources(&resources);
        return made;
    }
    // The tab entered and activated, its figure loaded.
    template <class Logic = MovieLogic>
    void Open(bool dressed = true) {
        // Passing false leaves the desktop without a figure. The assignment below builds the new
        // tab before the old one is destroyed, so a test that opens twice resets logic in between.
        if (dressed) DressDesktop();
        logic = Make<Logic>();
        logic->Enter();
        logic->Activate();
        Settle();
    }
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // when this returns.
    void KeepMovie() { std::ofstream(kept) << "kept"; }
    void Logic2(int32_t code, const UserData& p1 = {}) { Helper::SendEvent(EventType::Logic, code, p1); }
    bool Ask(int32_t code) {
        // Starts as true, so a false result proves that a handler wrote it, while true can also
        // mean that nobody answered.
        bool answer = true;
        Helper::SendEvent(EventType::UserInterface, code, &answer);
        return answer;
    }
    void AddScript(int32_t mediaId) {
        ScriptItemInfo item;
        item.mediaId = mediaId;
        Helper::SendEvent(EventType::UserInterface, UEC::AddScriptItem, &item);
    }
    void UseScriptReply(const std::string& file, int32_t result) {
        std::string text;
        std::string address = file;
        // The event carries pointers to these locals, so it is sent at once and not posted.
        app.dispatcher.Send(MakeNetworkEvent(NEC::UseScript, &address, &text, &result));
    }
    std::string SubtitleBg() {
        SubtittleSprite* subtitle = logic->GetSceneLogic()->GetSubtitleSprite();
        return subtitle ? subtitle->GetBgImage() : "";
    }

    SoundEngine sound;
    MovieJournal movie;
    std::string kept;
    std::vector<std::string> prompts;
    std::unique_ptr<MovieLogic> logic;
    // Set only by tests that let the window logic pick the tab. The tab then belongs to it and
    // logic stays empty.
    std::unique_ptr<TavlinWndLogic> studio;
};

}  // namespace tavlin::test
