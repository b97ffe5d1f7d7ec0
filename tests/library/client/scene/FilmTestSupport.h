#pragma once


#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "library/client/audio/SoundEngine.h"
#include "library/client/net/ItemInfoMap.h"
#include "library/client/scene/DesktopFigureLookup.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/SceneLogic.h"
#include "library/client/scene/SceneSprite.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Event.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "platform/snd/NullDevice.h"
#include "platform/snd/System.h"
#include "tests/library/client/resource/ScriptedFigureResources.h"
#include "tests/library/client/scene/SceneTestSupport.h"
#include "tests/platform/snd/TestWav.h"
#include "tests/support/TempFolder.h"

namespace tavlin::test {

// The scene frame with a sound engine on the null device.
class FilmApplication : public SceneApplication {
public:
    FilmApplication() {
        snd::SetDefaultDeviceFactory([this] { return std::make_unique<snd::NullDevice>([this] { return clock.systemTime; }); });
        sound.Init();
        clock.SetPeriod(33);
        clock.Start();
    }
    ~FilmApplication() override {
        sound.Release();
        snd::SetDefaultDeviceFactory({});
    }
    SoundEngine* GetSoundEngine() override { return &sound; }

    SoundEngine sound;
};

// The film events (channel 2, 187 and 188) in arrival order: code, request id, user id.
class FilmEvents : public IEventHandler {
public:
    struct Seen {
        int32_t code;
        int32_t requestId;
        int32_t userId;
        bool operator==(const Seen&) const = default;
    };
    void Handle(Event* event) override {
        if (event->GetCode() != LEC::FilmStarted && event->GetCode() != LEC::FilmEnded) return;
        Seen seen{event->GetCode(), 0, 0};
        event->GetUserData().Get(seen.requestId);
        event->GetPayload2().Get(seen.userId);
        events.push_back(seen);
    }
    std::vector<Seen> Take() {
        std::vector<Seen> taken;
        taken.swap(events);
        return taken;
    }
    std::vector<Seen> events;
};

// A desktop figure of user 7 ("me", body type 1) built through a scene logic that the desktop
// lookup finds, items in an item map of the test's own, and a program folder for sounds.
class FilmFixture : public ::testing::Test {
protected:
    static constexpr int32_t kUser = 7;

    FilmFixture()
        : home(temp.File("home")),
          resources((std::filesystem::create_directories(home / "cfg"), (home / "cfg").string() + "/")) {
        ConfigInstance::DestroyInstance();
        ::setenv("TAVLIN_HOME", home.c_str(), 1);
        Helper::Hooks().itemInfoMap = [this] { return &items; };
        DesktopFigureLookup::Set([this](int32_t userId) { return userId == kUser ? &logic : nullptr; });
        app.dispatcher.Register(EventType::Logic, &films);
        logic.SetFigureResources(&resources);
        Role role(kUser);
        role.mBodyType = 1;
        role.mName = "me";
        logic.BuildScene(role, 100);
        resources.AnswerAll();
    }
    ~FilmFixture() override {
        app.dispatcher.UnregisterAll(&films);
        DesktopFigureLookup::Set(nullptr);
        Helper::Hooks().itemInfoMap = nullptr;
        ::unsetenv("TAVLIN_HOME");
        ConfigInstance::DestroyInstance();
    }

    void AddItem(const ItemInfo& item) { items[item.GetTemplateId()] = item; }
    // Ticks of ms each, delivering the queued events after each.
    void Tick(uint32_t ms, int count = 1) {
        for (int i = 0; i < count; ++i) {
            app.Tick(ms);
            app.dispatcher.DispatchAll();
        }
    }
    RoleSprite* Figure() { return logic.GetSprite()->GetFirstRoleSprite(); }
    // The figure reports the end of an animation.
    void EndAnimation(const std::string& name) {
        std::string ended = name;
        Figure()->NotifyListener(SpriteEvent::AnimEnd, &ended);
    }
    // Writes a short tone under the program folder.
    void WriteSound(const std::string& relativePath) {
        std::filesystem::create_directories((home / relativePath).parent_path());
        snd::test::WriteFile((home / relativePath).string(),
                             snd::test::WavImage(1, 8000, 16, snd::test::SinePcm16(1, 8000, 800, 441.0, 8000)));
    }

    FilmApplication app;
    TempFolder temp{"tavlin_film"};
    std::filesystem::path home;
    ScriptedFigureResources resources;
    ItemInfoMap items;
    FilmEvents films;
    SceneLogic logic;
};

}  // namespace tavlin::test
