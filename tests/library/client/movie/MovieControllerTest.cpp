/*
 * Drives MovieControllerLogic through plays, recordings, exports, timeline edits and script loads,
 * and checks the events, prompts and state that follow. Each test sends a UEC event through Send,
 * advances time with Tick, then reads Journal, the prompt list or the controller's fields. The
 * controller's time source and the application clock are separate, and Tick moves both. Sprite
 * requests wait in the scripted resources until AnswerAll, so an edit that needs a load completes
 * after that call. A stop or cancel takes effect on a later tick, which is why many tests tick
 * once or twice before checking.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "library/client/audio/MusicChannel.h"
#include "library/client/audio/MusicWrappers.h"
#include "library/client/audio/SoundEngine.h"
#include "library/client/audio/VoiceChannel.h"
#include "library/client/audio/VoiceWrappers.h"
#include "library/client/export/MovieTransfer.h"
#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/movie/MovieControllerLogic.h"
#include "library/client/movie/MovieScripter.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/net/ItemInfoMap.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/scene/AnimationSequence.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneLogic.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/TextSprite.h"
#include "library/common/ClientOptions.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/IniConfig.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "library/common/TrackUiData.h"
#include "library/common/UEC.h"
#include "platform/snd/NullDevice.h"
#include "platform/snd/PlaySound.h"
#include "tests/library/client/export/AudioJournal.h"
#include "tests/library/client/render/RenderTestSupport.h"
#include "tests/library/client/resource/ScriptedFigureResources.h"
#include "tests/library/client/scene/SceneTestSupport.h"
#include "tests/library/common/LogCapture.h"
#include "tests/platform/snd/TestWav.h"
#include "tests/support/TempFolder.h"

namespace tavlin::test {
namespace {

// Holds the engine by reference, so the SoundEngine has to be constructed before this object and
// outlive it. The fixture declares engine ahead of app for that reason.
class ControllerApp : public SceneApplication {
public:
    explicit ControllerApp(SoundEngine& soundEngine) : engine(soundEngine) {}
    SoundEngine* GetSoundEngine() override { return &engine; }
    SoundEngine& engine;
};

// The channel-2 events, with the values the tests look at, and the studio's tab answer.
class Journal : public IEventHandler {
public:
    // What a and b hold depends on code, as the cases in Handle show. A code without a case of its
    // own leaves both at 0. Values are copied out during Handle, so a record stays usable after
    // the sender's objects are gone.
    struct Received {
        int32_t code = 0;
        int32_t a = 0, b = 0;
    };
    // PointerParam cases read an object of the sender through its address, while Get cases read a
    // value held in the payload itself. An event with one of these codes must carry the payloads
    // its case dereferences.
    void Handle(Event* event) override {
        Received r;
        r.code = event->GetCode();
        const UserData& p1 = event->GetUserData();
        const UserData& p2 = event->GetPayload2();
        const UserData& p3 = event->GetPayload3();
        switch (r.code) {
            // A question to the studio, not a notification: the answer is written through the
            // sender's pointer, and the early return keeps the question out of events. Tests that
            // expect an empty or exact event list depend on that.
            case LEC::GetUsingType:
                if (auto* type = PointerParam<UsingType::Enum>(p1)) *type = tab;
                return;
            case LEC::StartPlaying:
                // The selected index, which may be -1, and not the index at which the play starts.
                r.a = *PointerParam<int32_t>(p1);
                r.b = *p3.Get<PlayStatus::Enum>();
                break;
            case LEC::StopPlaying:
                r.a = *p2.Get<StopStatus::Enum>();
                r.b = *p3.Get<PlayStatus::Enum>();
                break;
            case LEC::Outputing:
                r.a = PointerParam<MovieControlInfo>(p1)->outputTime;
                break;
            case LEC::StopOutputing:
                r.a = *p1.Get<RenderFormat::Enum>();
                // True when the export was cancelled and false when it ended by itself or failed
                // to start; a holds the formats that were written whole, as a bit set.
                r.b = *PointerParam<bool>(p2);
                break;
            case LEC::AnimationAdded:
                r.a = PointerParam<std::pair<int32_t, ItemInfo*>>(p1)->first;
                break;
            case LEC::AnimationDeleted:
            case LEC::SpriteLoaded:
                r.a = *p1.Get<int32_t>();
                break;
            case LEC::UpdateAnimationTrack:
                r.a = PointerParam<TrackUiData<int32_t>>(p1)->length;
                break;
            case LEC::GetItemInfoList:
                // Kept outside events because the script test must send this id back in its reply,
                // so that the answer belongs to the scripter's request.
                itemRequest = PointerParam<ItemInfoListReq>(p1)->seqId;
                break;
            default:
                break;
        }
        events.push_back(r);
    }
    std::vector<int32_t> Codes() const {
        std::vector<int32_t> codes;
        for (const Received& r : events) codes.push_back(r.code);
        return codes;
    }
    std::vector<Received> Of(int32_t code) const {
        std::vector<Received> found;
        for (const Received& r : events)
            if (r.code == code) found.push_back(r);
        return found;
    }
    std::vector<Received> events;
    UsingType::Enum tab = UsingType::Movie;
    int32_t itemRequest = 0;
};

// The controller over the compose scene of a scripted figure "me" whose animations a0 to a4 and
// "one" last 1 s, "two" 2 s, "half" 0.5 s and "m999" 999 ms; the null sound device; a test clock.
class MovieControllerTest : public ::testing::Test {
protected:
    // The order of the steps matters: the device factory goes in before engine.Init, the figure is
    // dressed before BuildScene, and the controller comes last, when the scene it is given already
    // exists. The initialisers read temp, so temp has to be declared before folder and resources.
    MovieControllerTest() : folder(temp.Dir()), resources(temp.Path()) {
        // The caller of the factory owns the device, and the fixture keeps a plain pointer to
        // switch the microphone on and off. The device takes its time from the application clock,
        // so sound advances with Tick and not with real time.
        snd::SetDefaultDeviceFactory([this] {
            auto made = std::make_unique<ListingDevice>([this] { return app.clock.systemTime; });
            device = made.get();
            return made;
        });
        app.clock.SetPeriod(33);
        app.clock.Start();
        EXPECT_EQ(0, engine.Init());
        resources.skeletons["body.x"] = {"Bip01", "Bip01_Head"};
        resources.configs["001_body"] = "[Bone]\nbody.x=\n";
        Role role(7);
        role.mBodyType = 1;
        role.mName = "me";
        role.Wear(MakeItem(1, 1, 10, "body"));
        // Lengths are in animation ticks at 4800 a second: 2400 is 500 ms, 9600 is 2000 ms, and
        // 4796 is 4796 / 4800 * 1000 = 999.17 ms, just under the one second that a movie needs.
        const std::vector<std::pair<std::string, uint32_t>> animations = {
            {"a0", 4800},  {"a1", 4800},  {"a2", 4800},   {"a3", 4800},  {"a4", 4800},
            {"one", 4800}, {"two", 9600}, {"half", 2400}, {"m999", 4796}};
        int32_t id = 100;
        for (const auto& [name, ticks] : animations) {
            resources.configs["001_" + name] = "[Animation]\n" + name + ".x=\n";
            resources.animationLengths[name + ".x"] = ticks;
            items[name] = MakeItem(id++, 3, 0, name);
            role.Wear(items[name]);
        }
        logic.SetFigureResources(&resources);
        logic.BuildScene(role, 1);
        resources.AnswerAll();
        // Registered after the first figure's loads have been answered, so the events of the setup
        // do not reach the journal and a test starts with an empty list.
        app.dispatcher.Register(EventType::Logic, &journal);
        // Stands in for the message box: text and display time are stored, and nothing waits for a
        // user.
        Helper::Hooks().promptBox = [this](const std::string& text, win::HWND, bool, uint32_t milliseconds) {
            prompts.push_back(text);
            promptMilliseconds.push_back(milliseconds);
        };
        // A text becomes its resource id, so a prompt of "#980" shows that string 980 was asked
        // for. Id 223 keeps a %d because the test of the animation limit checks the number put
        // into it.
        Helper::SetStringResourceSource([](int32_t id) {
            return id == 223 ? std::string("max %d") : "#" + std::to_string(id);
        });
        // Each reading of this clock first adds autoStep. With autoStep at 0, time stands still
        // within a tick; with 40, every reading finds 40 ms gone, which is how the export tests
        // use up a tick's budget without waiting.
        controller = std::make_unique<MovieControllerLogic>([this] { return now += autoStep; });
        controller->mComposeSceneLogic = &logic;
    }
    ~MovieControllerTest() override {
        // The controller goes first, while the scene, the engine and the scheduler it works with
        // still exist. The ticks after it let the scheduler delete ended steps. The hooks are
        // cleared because their lambdas capture this fixture and would otherwise outlive it.
        controller.reset();
        for (int i = 0; i < 3; ++i) app.Tick(33);  // steps ended in the last tick are deleted
        app.dispatcher.UnregisterAll(&journal);
        Helper::Hooks().promptBox = nullptr;
        Helper::SetStringResourceSource({});
        engine.Release();
        snd::ClosePlaySound();
        snd::SetDefaultDeviceFactory({});
    }
    AnimationSequence& Sequence() { return *logic.GetScene()->GetSequence(); }
    // Writes to the scene's sequence directly and not through the controller's add event, so the
    // selection stays as it was and the limit of 80 is not consulted. Each entry gets the subtitle
    // "say " plus its name.
    void SetSequence(const std::vector<std::string>& names) {
        Sequence().Clear();
        for (const std::string& name : names) Sequence().Add(name, "say " + name);
    }
    // Payloads are often addresses of a test's locals, and those objects must stay alive while the
    // event is handled. Several handlers also write their answer through such a pointer.
    void Send(int32_t code, const UserData& p1 = {}, const UserData& p3 = {}) {
        Helper::SendEvent(EventType::UserInterface, code, p1, p3);
    }
    // One loop tick of ms: the test clock and the scheduler (controller, sound engine, deletions).
    void Tick(uint32_t ms) {
        // Advanced before app.Tick, so the controller, which runs inside it, already sees the new
        // time.
        now += ms;
        app.Tick(ms);
    }
    // Ticks until the controller is idle again (at most limit ticks); the ticks made.
    int TickUntilIdle(uint32_t ms, int limit = 400) {
        // Status 0 is idle; the tests meet 1 for playing, 2 for recording and 3 for exporting. The
        // limit keeps a controller that never becomes idle from hanging the run, and a result
        // equal to limit means that idle may not have been reached.
        int ticks = 0;
        while (controller->mCtrlStatus != 0 && ticks < limit) {
            Tick(ms);
            ++ticks;
        }
        return ticks;
    }
    std::string WriteRamp(const std::string& name, uint32_t frames) {
        std::vector<uint8_t> pcm;
        for (uint32_t f = 0; f < frames; ++f) {
            // Each frame carries its own number, so the first sample of any block tells where in
            // the file it was taken. The wrap at 30000 keeps the number inside a signed 16-bit
            // sample.
            const auto value = static_cast<int16_t>(f % 30000);
            for (int c = 0; c < 2; ++c) {
                // Low byte first, as WAV stores 16-bit samples. Both channels get the same value,
                // which makes a frame 4 bytes long.
                pcm.push_back(static_cast<uint8_t>(value));
                pcm.push_back(static_cast<uint8_t>(value >> 8));
            }
        }
        return snd::test::WriteFile((folder / name).string(), snd::test::WavImage(2, 44100, 16, pcm));
    }
    void UseJournalEncoders() {
        // Every export gets a MovieTransfer of its own, but all of them write through the same
        // encoders. What reached them can therefore still be read from audio after the controller
        // has released the transfer.
        controller->SetTransferFactory([this] { return std::make_unique<MovieTransfer>(encoders, options); });
    }

    SystemIni home;  // a program folder of its own: an export's record is kept there
    SoundEngine engine;
    ControllerApp app{engine};
    LogCapture log{LogLevel::Debug};
    TempFolder temp{"tavlin_controller"};
    std::filesystem::path folder;
    ScriptedFigureResources resources;
    ComposeSceneLogic logic;
    Journal journal;
    // Map nodes keep their addresses, so &items["one"] can be sent as a payload whatever is
    // inserted later.
    std::map<std::string, ItemInfo> items;
    std::vector<std::string> prompts;
    std::vector<uint32_t> promptMilliseconds;
    // A device that may list a microphone it cannot open.
    class ListingDevice : public snd::NullDevice {
    public:
        using NullDevice::NullDevice;
        // Reports one capture device even when the base class has none, so a recording passes a
        // check of the device count and fails only when the microphone is started.
        int32_t CaptureDeviceCount() override { return listsMicrophone ? 1 : NullDevice::CaptureDeviceCount(); }
        bool listsMicrophone = false;
    };
    ListingDevice* device = nullptr;  // the engine's
    // Starts above 0 because 0 is what mLastTickTime holds after a start, before any time has been
    // taken.
    uint32_t now = 1000;
    uint32_t autoStep = 0;
    IniConfig ini{"/nonexistent/system.ini"};
    ClientOptions options{ini};
    AudioJournal audio;
    JournalFactory encoders{audio};
    std::unique_ptr<MovieControllerLogic> controller;
};

// ---- states ----

TEST_F(MovieControllerTest, TheFirstTickAfterAStartOnlyTakesTheTime) {
    SetSequence({"a0", "a1"});
    Tick(50);
    EXPECT_EQ(controller->mCurrTime, 0);
    Tick(50);
    EXPECT_EQ(controller->mCurrTime, 50);
    Send(UEC::PlayAnimation);
    // The start resets the stored time to 0, so the next tick has nothing to measure from and just
    // stores the clock. Without this, the first step would include the time spent idle: here the
    // two ticks of 100 ms give a position of 0 and then 100, not 200.
    EXPECT_EQ(controller->mLastTickTime, 0u);
    Tick(100);
    EXPECT_EQ(controller->mCurrTime, 0);
    Tick(100);
    EXPECT_EQ(controller->mCurrTime, 100);
}

TEST_F(MovieControllerTest, PlayStartsAtTheSelectedAnimation) {
    const struct {
        int32_t selected, start;
    } cases[] = {{-1, 0}, {3, 3}};
    // No stop is sent between the cases, so the second start meets a running play. The events are
    // cleared after the selection, which leaves the one StartPlaying of that start to be counted.
    SetSequence({"a0", "a1", "a2", "a3", "a4"});
    for (const auto& c : cases) {
        Send(UEC::ItemEditCtrlSelected, c.selected);
        journal.events.clear();
        Send(UEC::PlayAnimation);
        EXPECT_EQ(logic.mStartIndex, c.start);
        ASSERT_EQ(journal.Of(LEC::StartPlaying).size(), 1u);
        EXPECT_EQ(journal.Of(LEC::StartPlaying)[0].a, c.selected);
        EXPECT_EQ(journal.Of(LEC::StartPlaying)[0].b, PlayStatus::Normal);
        EXPECT_EQ(controller->mCtrlStatus, 1);
    }
}

TEST_F(MovieControllerTest, PlayWhilePlayingStopsTheRunningPlayFirst) {
    SetSequence({"a0", "a1"});
    Send(UEC::PlayAnimation);
    Tick(100);
    journal.events.clear();
    Send(UEC::PlayAnimation);
    const std::vector<int32_t> codes{LEC::StopPlaying, LEC::StartPlaying};
    // Other events may arrive between these two, so the list is reduced to them before the order
    // is compared.
    std::vector<int32_t> seen;
    for (int32_t code : journal.Codes())
        if (code == LEC::StopPlaying || code == LEC::StartPlaying) seen.push_back(code);
    EXPECT_EQ(seen, codes);
    EXPECT_EQ(journal.Of(LEC::StopPlaying)[0].a, StopStatus::Forced);
}

TEST_F(MovieControllerTest, StopWhileIdleSendsNothing) {
    Tick(33);
    Send(UEC::StopAnimation);
    // The event just raises a flag, and the next tick that looks at it lowers it again. The tick
    // before it has already taken the time. A flag left standing would end the next play as soon
    // as it began.
    EXPECT_TRUE(controller->mStopFlag);
    Tick(33);
    EXPECT_FALSE(controller->mStopFlag);
    EXPECT_TRUE(journal.events.empty());
}

TEST_F(MovieControllerTest, TheEndOfTheRangeStopsInTheSameTick) {
    SetSequence({"a0"});
    Send(UEC::PlayAnimation);
    const int ticks = TickUntilIdle(100);
    // The animation needs about ten steps of 100 ms plus the tick that takes the time. A count
    // under 40 shows that the play ended by itself, well before the limit of TickUntilIdle.
    EXPECT_LT(ticks, 40);
    const auto codes = journal.Codes();
    const auto stop = std::find(codes.begin(), codes.end(), LEC::StopPlaying);
    ASSERT_NE(stop, codes.end());
    ASSERT_GE(stop - codes.begin(), 2);
    // The scene's end, that tick's report and the stop: one tick.
    EXPECT_EQ(*(stop - 2), LEC::ComposeLogicStop);
    EXPECT_EQ(*(stop - 1), LEC::Playing);
    EXPECT_EQ(journal.Of(LEC::StopPlaying)[0].a, StopStatus::End);
}

TEST_F(MovieControllerTest, RecordWithNothingSelectedStartsAtTheFirstAnimation) {
    SetSequence({"a0", "a1"});
    Send(UEC::StartRecord);
    EXPECT_EQ(controller->mCtrlStatus, 2);
    EXPECT_EQ(logic.mStartIndex, 0);
    // The missing selection is logged as an error, yet the recording goes on from index 0 and does
    // not fail.
    EXPECT_TRUE(log.Has(LogLevel::Error, "mCurrSelectedIndex=-1"));
    EXPECT_EQ(journal.Of(LEC::StartRecording).size(), 1u);
    EXPECT_EQ(journal.Of(LEC::UserAction).size(), 1u);
    // The wrapper's type is what shows that the voice channel has been switched from playback to
    // recording.
    EXPECT_NE(dynamic_cast<VoiceRecordWrapper*>(controller->mVoiceChannel->mSoundWrapper.get()), nullptr);
    EXPECT_EQ(controller->mVoiceChannel->mRecordTotalTime, 2500);
    Send(UEC::StopRecord);
    Tick(33);  // the first tick after the start only takes the time
    Tick(33);
    EXPECT_EQ(journal.Of(LEC::StopRecording).size(), 1u);
}

TEST_F(MovieControllerTest, WithoutAMicrophoneARecordingTellsTheMemberOnceAndChangesNothing) {
    SetSequence({"a0", "a1"});
    ASSERT_NE(device, nullptr);
    device->SetHasMicrophone(false);
    Send(UEC::StartRecord);
    EXPECT_EQ(controller->mCtrlStatus, 0);
    EXPECT_EQ(prompts, std::vector<std::string>{"#980"});
    EXPECT_GE(promptMilliseconds.at(0), 3000u);  // long enough to read
    EXPECT_TRUE(journal.Of(LEC::StartRecording).empty());
    // Neither a wrapper nor a length may be left behind, as either would make the voice track look
    // as if something had been recorded.
    EXPECT_EQ(controller->mVoiceChannel->mSoundWrapper, nullptr);
    EXPECT_EQ(controller->mVoiceChannel->mRecordTotalTime, 0);
    device->SetHasMicrophone(true);
    Send(UEC::StartRecord);
    EXPECT_EQ(controller->mCtrlStatus, 2);
    // Still the single prompt of the refused attempt: the second recording starts without one.
    EXPECT_EQ(prompts.size(), 1u);
    Send(UEC::StopRecord);
    Tick(33);
    Tick(33);
}

TEST_F(MovieControllerTest, AMicrophoneThatCannotStartEndsTheRecordingWithThePromptAndRecordsNoLength) {
    SetSequence({"a0", "a1"});
    ASSERT_NE(device, nullptr);
    device->SetHasMicrophone(false);
    // With the microphone absent but listed, the start gets past the count and fails at the
    // device. This is a different path from the test above, and it must lead to the same prompt.
    device->listsMicrophone = true;
    Send(UEC::StartRecord);
    EXPECT_EQ(controller->mCtrlStatus, 0);
    EXPECT_EQ(prompts, std::vector<std::string>{"#980"});
    EXPECT_GE(promptMilliseconds.at(0), 3000u);
    EXPECT_TRUE(journal.Of(LEC::StartRecording).empty());
    EXPECT_EQ(controller->mVoiceChannel->RecordedLength(), 0);
    // The refusal mark must be lowered again once it has been dealt with. The two ticks below then
    // check that neither a second prompt nor a length follows from it.
    EXPECT_FALSE(controller->mVoiceChannel->mRecordRefused);
    Tick(33);
    Tick(33);
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(controller->mVoiceChannel->RecordedLength(), 0);
}

TEST_F(MovieControllerTest, APreviewLeavesBothTracksAlone) {
    SetSequence({"a0"});
    const std::vector<std::string> names{"two"};
    // Called directly with its own list of names, so "two" is played although the sequence holds
    // "a0". A preview hides the subtitle, and the normal play at the end has to show it again.
    controller->StartPlay(0, 1, PlayStatus::MaterialPreview, &names);
    EXPECT_TRUE(controller->mIsPreview);
    EXPECT_TRUE(logic.GetSubtitleSprite()->mHidden);
    for (int i = 0; i < 5; ++i) Tick(100);
    for (SoundChannel* channel : {static_cast<SoundChannel*>(controller->mVoiceChannel.get()),
                                  static_cast<SoundChannel*>(controller->mMusicChannel.get())}) {
        EXPECT_EQ(channel->mSoundWrapper, nullptr);
        // A channel that has not been started is at -1. A value of 0 or more would mean that the
        // preview had moved the track.
        EXPECT_EQ(channel->mCurrTime, -1);
    }
    EXPECT_EQ(controller->mVoiceChannel->mRecordTotalTime, 0);
    Send(UEC::PlayAnimation);
    EXPECT_FALSE(logic.GetSubtitleSprite()->mHidden);
}

TEST_F(MovieControllerTest, UnreadableMusicShowsItsPrompt) {
    // A run of 0x21 bytes holds no MPEG frame sync, which needs eleven set bits in a row, so the
    // file has an mp3 name but nothing to decode.
    const std::string bad = snd::test::WriteFile((folder / "bad.mp3").string(), std::vector<uint8_t>(3000, 0x21));
    Send(UEC::SelectMusic, &const_cast<std::string&>(bad));
    EXPECT_EQ(prompts, std::vector<std::string>{"#171"});
    EXPECT_EQ(journal.Of(LEC::UserAction).size(), 1u);
}

// ---- the export clock ----

TEST_F(MovieControllerTest, ExportStepsAreExactFrameTimesWithTheirSound) {
    // Frame times are rounded from the exact position, so errors do not add up. At 25 frames a
    // second each step is 40 ms, or 44100 / 25 = 1764 sound frames. With Gif the rate is 6: the
    // times 166.7, 333.3, 500, 666.7, 833.3 and 1000 round to steps of 167, 166, 167, 167, 166 and
    // 167, while the sound stays at an even 44100 / 6 = 7350 frames.
    const struct {
        RenderFormat::Enum formats;
        std::vector<int32_t> steps;
        uint32_t frames;
    } cases[] = {{RenderFormat::Mpg, {40, 40, 40, 40, 40, 40}, 1764},
                 {static_cast<RenderFormat::Enum>(RenderFormat::Mpg | RenderFormat::Gif),
                  {167, 166, 167, 167, 166, 167}, 7350}};
    SetSequence({"a0", "a1"});
    UseJournalEncoders();
    autoStep = 40;  // every frame overruns the tick's budget: one frame a tick
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formats);
        // Loaded anew for each case so that the music begins at frame 0 again, which the ramp
        // check below relies on. Four seconds are more than the six steps use, at most 44100
        // frames.
        controller->mMusicChannel->Load(WriteRamp("ramp.wav", 44100 * 4), false);
        audio.audioBlocks.clear();
        journal.events.clear();
        std::string name = (folder / "out").string();
        Send(UEC::SaveAnimation, &name, c.formats);
        EXPECT_EQ(controller->mCtrlStatus, 3);
        std::vector<int32_t> steps;
        std::vector<uint32_t> voiceFrames;
        int32_t last = 0;
        // The read position counts bytes from the start of a WAV image, whose header takes the
        // first 44. Starting there keeps the header out of the first difference.
        uint32_t lastRead = 44;
        Tick(33);  // takes the time
        for (size_t k = 0; k < c.steps.size(); ++k) {
            Tick(33);
            const auto outputs = journal.Of(LEC::Outputing);
            // A tick without a report adds no step, so a missing frame shows as a shorter list in
            // the comparison below and not as a read from an empty vector.
            if (outputs.empty()) continue;
            // Outputing carries the total output time, so a step is the difference from the report
            // before it.
            steps.push_back(outputs.back().a - last);
            last = outputs.back().a;
            const uint32_t read = controller->mVoiceChannel->mRecordBuff.mReadPos;
            voiceFrames.push_back((read - lastRead) / 4);
            lastRead = read;
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(voiceFrames, std::vector<uint32_t>(c.steps.size(), c.frames));
        // The music's frames follow on without gap: block k begins at the frames of the steps before.
        ASSERT_GE(audio.audioBlocks.size(), 4u);
        for (size_t k = 0; k < 4; ++k) {
            ASSERT_EQ(audio.audioBlocks[k].size(), c.frames * 4);
            int16_t first = 0;
            // Copied because the block is a byte buffer, which need not be aligned for a 16-bit
            // read. In the Gif case block 3 must begin with 3 * 7350 = 22050.
            std::memcpy(&first, audio.audioBlocks[k].data(), 2);
            EXPECT_EQ(first, static_cast<int16_t>(k * c.frames % 30000)) << k;
        }
        Send(UEC::CancelOutput);
        Tick(33);
        EXPECT_EQ(controller->mCtrlStatus, 0);
    }
}

TEST_F(MovieControllerTest, TheTickBudgetBoundsTheFramesButOneIsAlwaysMade) {
    // The clock gains clockStep at each reading. At 40 or 100 ms the budget is gone after one
    // frame, and at 10 ms there is room for four, so the reported time is 4 * 40 = 160 ms.
    const struct {
        uint32_t clockStep;
        int32_t framesPerTick;
    } cases[] = {{40, 1}, {100, 1}, {10, 4}};
    SetSequence({"a0", "a1", "a2"});
    UseJournalEncoders();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clockStep);
        journal.events.clear();
        std::string name = (folder / "out").string();
        Send(UEC::SaveAnimation, &name, RenderFormat::Mpg);
        // Set after the export has started, so that only the ticks run on the moving clock, and
        // put back to 0 before the cancel.
        autoStep = c.clockStep;
        Tick(33);
        Tick(33);
        autoStep = 0;
        // One report a tick, however many frames the tick made; it carries the time of the last
        // one.
        ASSERT_EQ(journal.Of(LEC::Outputing).size(), 1u);
        EXPECT_EQ(journal.Of(LEC::Outputing)[0].a, 40 * c.framesPerTick);
        Send(UEC::CancelOutput);
        Tick(33);
    }
}

TEST_F(MovieControllerTest, TheFrameInWhichTheSceneEndsIsNeitherDrawnNorHeard) {
    SetSequence({"a0"});
    UseJournalEncoders();
    std::string name = (folder / "out").string();
    Send(UEC::SaveAnimation, &name, RenderFormat::Mpg);
    Tick(33);
    Tick(33);  // the whole export in one tick on a clock that stands still
    EXPECT_EQ(controller->mCtrlStatus, 0);
    const auto codes = journal.Codes();
    const auto stop = std::find(codes.begin(), codes.end(), LEC::StopOutputing);
    ASSERT_NE(stop, codes.end());
    ASSERT_GE(stop - codes.begin(), 2);
    EXPECT_EQ(*(stop - 2), LEC::ComposeLogicStop);
    EXPECT_EQ(*(stop - 1), LEC::Outputing);
    // mOutputStep also counts the step in which the scene ended. That step hands no sound to the
    // encoder, so there is one block fewer than there are steps.
    EXPECT_EQ(audio.audioBlocks.size(), controller->mOutputStep - 1);
    EXPECT_EQ(journal.Of(LEC::StopOutputing)[0].a, RenderFormat::Mpg);
    EXPECT_FALSE(journal.Of(LEC::StopOutputing)[0].b);
}

// ---- timeline edits ----

TEST_F(MovieControllerTest, AnAddedAnimationGoesAfterTheSelection) {
    // The new item goes to selected + 1: -1, no selection, gives 0, the front, and 2 gives 3.
    const struct {
        int32_t selected, at;
    } cases[] = {{-1, 0}, {2, 3}};
    for (const auto& c : cases) {
        SetSequence({"a0", "a1", "a2", "a3"});
        Send(UEC::ItemEditCtrlSelected, c.selected);
        journal.events.clear();
        Send(UEC::AddAnimationItem, &items["one"]);
        resources.AnswerAll();
        ASSERT_EQ(Sequence().GetAnimations().size(), 5u);
        EXPECT_EQ(Sequence().GetAnimations()[static_cast<size_t>(c.at)], "one");
        ASSERT_EQ(journal.Of(LEC::AnimationAdded).size(), 1u);
        EXPECT_EQ(journal.Of(LEC::AnimationAdded)[0].a, c.at);
        EXPECT_FALSE(journal.Of(LEC::UpdateAnimationTrack).empty());
    }
}

TEST_F(MovieControllerTest, TheEightyFirstAnimationIsRefused) {
    // The list is filled directly to exactly the limit, so the refused add is the first one beyond
    // it. The 80 in the prompt comes from the %d of string 223.
    SetSequence(std::vector<std::string>(80, "a0"));
    Send(UEC::AddAnimationItem, &items["one"]);
    resources.AnswerAll();
    EXPECT_EQ(prompts, std::vector<std::string>{"max 80"});
    EXPECT_EQ(Sequence().GetAnimations().size(), 80u);
    EXPECT_TRUE(journal.Of(LEC::AnimationAdded).empty());
}

TEST_F(MovieControllerTest, InTheExpressionTabAnAddReplacesAndPlays) {
    journal.tab = UsingType::Expression;
    for (const std::vector<std::string>& before : {std::vector<std::string>{}, std::vector<std::string>{"a0"}}) {
        SetSequence(before);
        journal.events.clear();
        Send(UEC::AddAnimationItem, &items["one"]);
        // A replacement is a chain in which the removal's load must be answered before the add
        // asks for its own. Each pass answers one round, and the bound stops a chain that keeps
        // asking.
        for (int i = 0; i < 5 && !resources.requests.empty(); ++i) resources.AnswerAll();
        EXPECT_EQ(Sequence().GetAnimations(), std::vector<std::string>{"one"});
        // One deletion when there was an animation to replace and none when the sequence was
        // empty; the add and the play follow in both cases.
        EXPECT_EQ(journal.Of(LEC::AnimationDeleted).size(), before.size());
        ASSERT_EQ(journal.Of(LEC::StartPlaying).size(), 1u);
        EXPECT_EQ(journal.Of(LEC::StartPlaying)[0].b, PlayStatus::Normal);
        EXPECT_EQ(logic.GetPlayCount(), 1);
        controller->Stop();
        Tick(33);
    }
}

TEST_F(MovieControllerTest, APreviewChangesNeitherSequenceNorSelection) {
    SetSequence({"a0", "a1"});
    Send(UEC::ItemEditCtrlSelected, 1);
    journal.events.clear();
    Send(UEC::PreviewAnimationItem, &items["two"]);
    resources.AnswerAll();
    EXPECT_EQ(Sequence().GetAnimations(), (std::vector<std::string>{"a0", "a1"}));
    EXPECT_EQ(controller->mCurrSelectedIndex, 1);
    ASSERT_EQ(journal.Of(LEC::StartPlaying).size(), 1u);
    EXPECT_EQ(journal.Of(LEC::StartPlaying)[0].b, PlayStatus::MaterialPreview);
    // The track display is not refreshed either, since the previewed item never becomes part of
    // the sequence.
    EXPECT_TRUE(journal.Of(LEC::UpdateAnimationTrack).empty());
}

TEST_F(MovieControllerTest, RemovingTheLastAnimationClearsTheSelection) {
    SetSequence({"a0"});
    Send(UEC::ItemEditCtrlSelected, 0);
    Send(UEC::ItemEditCtrlDeleted, 0);
    resources.AnswerAll();
    EXPECT_TRUE(Sequence().GetAnimations().empty());
    // The selected index 0 no longer names an entry, so it must go back to -1. Otherwise the next
    // play or add would use it as a position.
    EXPECT_EQ(controller->mCurrSelectedIndex, -1);
    ASSERT_EQ(journal.Of(LEC::AnimationDeleted).size(), 1u);
    EXPECT_EQ(journal.Of(LEC::AnimationDeleted)[0].a, 0);
}

TEST_F(MovieControllerTest, AFailedLoadAbortsARemoveChain) {
    journal.tab = UsingType::Expression;
    SetSequence({"a0"});
    // The scene's first role has no sprite: the removal's load fails at once.
    Role ghost(9);
    ghost.mName = "ghost";
    // GetRoles gives read access, so the const is cast away to place the ghost first. It is a
    // local object, and the pop_front below takes it out before the scene could use it after the
    // test.
    auto& roles = const_cast<std::list<Role*>&>(logic.GetScene()->GetRoles());
    roles.push_front(&ghost);
    // Read before the event is sent: this is the id the next request takes, and the first request
    // of a replacement is the removal's load.
    const int32_t removal = app.nextSeqId;
    Send(UEC::AddAnimationItem, &items["one"]);
    roles.pop_front();
    EXPECT_EQ(journal.Of(LEC::SceneLoadFailed).size(), 1u);
    // A late answer to the failed removal finds no step to carry the chain on (and a step left
    // waiting would leak).
    Helper::SendEvent(EventType::Logic, LEC::SpriteLoaded, removal);
    resources.AnswerAll();
    EXPECT_TRUE(journal.Of(LEC::AnimationAdded).empty());
    EXPECT_TRUE(journal.Of(LEC::StartPlaying).empty());
}

TEST_F(MovieControllerTest, ClearingTheMovieEmptiesTheTracksClearingTheRowKeepsThem) {
    SetSequence({"a0", "a1"});
    ASSERT_TRUE(controller->mMusicChannel->Load(WriteRamp("ramp.wav", 44100), false));
    // Gives the voice track content by its length alone, without making a recording.
    controller->mVoiceChannel->SetRecordLength(2500);
    // This event clears the animation row and leaves music and voice in place. ClearAnimaiton,
    // sent further down, empties all three and also sends AnimationCleared and RevertUserAction.
    Send(UEC::ClearAnimationTrack);
    EXPECT_TRUE(Sequence().GetAnimations().empty());
    EXPECT_TRUE(controller->mMusicChannel->HasContent());
    EXPECT_TRUE(controller->mVoiceChannel->HasContent());
    SetSequence({"a0"});
    journal.events.clear();
    Send(UEC::ClearAnimaiton);
    EXPECT_TRUE(Sequence().GetAnimations().empty());
    EXPECT_FALSE(controller->mMusicChannel->HasContent());
    EXPECT_EQ(controller->mVoiceChannel->mRecordTotalTime, 0);
    EXPECT_EQ(journal.Of(LEC::AnimationCleared).size(), 1u);
    EXPECT_EQ(journal.Of(LEC::RevertUserAction).size(), 1u);
}

// ---- saving and export start ----

TEST_F(MovieControllerTest, AScriptIsSavedUnderThePathWithItsExtension) {
    SetSequence({"a0"});
    // The name already contains a dot, so the check tells adding from replacing: the result must
    // be movie.v1.tvs and not movie.tvs.
    std::string path = (folder / "movie.v1").string();
    bool saved = false;
    Send(UEC::SaveScript, &path, &saved);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(std::filesystem::exists(path + ".tvs"));
}

TEST_F(MovieControllerTest, AMovieOfOneSecondCanBeExported) {
    const struct {
        std::vector<std::string> sequence;
        bool expression;
        // The refusal is the id of the prompt, with 0 for none. An empty movie gives 138, one
        // under 1000 ms gives 189, and an empty expression gives 317. An expression has no
        // shortest length, so 500 ms passes.
        bool can;
        uint32_t refusal;
    } cases[] = {{{"one"}, false, true, 0},      {{"m999"}, false, false, 189}, {{}, false, false, 138},
                 {{"half"}, true, true, 0},      {{}, true, false, 317}};
    for (const auto& c : cases) {
        SetSequence(c.sequence);
        uint32_t refusal = 0;
        // Preset to the opposite of the expected answer, so a handler that writes nothing fails
        // the test.
        bool can = !c.can;
        Send(c.expression ? UEC::CanSaveExpression : UEC::CanSaveAnimation, &refusal, &can);
        EXPECT_EQ(can, c.can) << c.expression << " " << c.sequence.size();
        EXPECT_EQ(refusal, c.refusal);
    }
}

// The save rule holds at the click: an empty and a 999 ms movie are refused with their prompts and
// nothing is exported.
TEST_F(MovieControllerTest, AMovieTheRuleRefusesIsNotExportedAtTheClick) {
    const struct {
        std::vector<std::string> sequence;
        // The same ids as in the query above, 138 for empty and 189 for too short, here seen as
        // prompts.
        const char* prompt;
    } cases[] = {{{}, "#138"}, {{"m999"}, "#189"}};
    UseJournalEncoders();
    for (const auto& c : cases) {
        SetSequence(c.sequence);
        prompts.clear();
        journal.events.clear();
        std::string name = (folder / "movie").string();
        Send(UEC::SaveAnimation, &name, RenderFormat::Mpg);
        EXPECT_EQ(prompts, std::vector<std::string>{c.prompt});
        EXPECT_EQ(journal.Of(LEC::StartOutputing).size(), 0u);
        EXPECT_EQ(controller->mCtrlStatus, 0);
    }
}

TEST_F(MovieControllerTest, AShortExpressionIsExportedAllTheSame) {
    journal.tab = UsingType::Expression;
    SetSequence({"half"});
    UseJournalEncoders();
    std::string name = (folder / "face").string();
    Send(UEC::SaveAnimation, &name, RenderFormat::Gif);
    // The one-second rule is still evaluated and logged for an expression, but it does not stop
    // the export.
    EXPECT_TRUE(log.Has(LogLevel::Error, "cant export"));
    EXPECT_EQ(journal.Of(LEC::StartOutputing).size(), 1u);
    EXPECT_EQ(controller->mCtrlStatus, 3);
    TickUntilIdle(33);
    EXPECT_EQ(journal.Of(LEC::StopOutputing).size(), 1u);
}

TEST_F(MovieControllerTest, AnExportNamesTheFormatsWrittenWhole) {
    // Formats are bits, so a set can lose one member. With Flv and Gp3 asked for and Gp3 failing,
    // the export runs on and reports Flv. When the sole format fails, nothing is left to write,
    // and the stop comes during the Send with 0 as its formats.
    const struct {
        int32_t formats, failing, written;
        bool stoppedAtOnce;
    } cases[] = {{RenderFormat::Mpg, RenderFormat::Mpg, 0, true},
                 {RenderFormat::Flv | RenderFormat::Gp3, RenderFormat::Gp3, RenderFormat::Flv, false},
                 {RenderFormat::Flv | RenderFormat::Gp3, 0, RenderFormat::Flv | RenderFormat::Gp3, false}};
    SetSequence({"a0"});
    UseJournalEncoders();
    for (const auto& c : cases) {
        audio.failingStarts = c.failing;
        journal.events.clear();
        std::string name = (folder / "out").string();
        Send(UEC::SaveAnimation, &name, static_cast<RenderFormat::Enum>(c.formats));
        EXPECT_EQ(journal.Of(LEC::StopOutputing).size(), c.stoppedAtOnce ? 1u : 0u) << c.formats;
        TickUntilIdle(33);
        ASSERT_EQ(journal.Of(LEC::StopOutputing).size(), 1u);
        EXPECT_EQ(journal.Of(LEC::StopOutputing)[0].a, c.written);
        EXPECT_FALSE(journal.Of(LEC::StopOutputing)[0].b);
    }
}

// A script saved from the scene and downloaded again: its item records come from the presence
// server, the figure is built anew and the animations added; the load ends with the last
// animation's load, or, when the script has a background, with the background's.
TEST_F(MovieControllerTest, AScriptLoadEndsWithItsLastAnimationOrItsBackground) {
    ItemInfoMap map;
    // The hook refers to a local map, so it has to be cleared before the test returns, as the last
    // lines do.
    Helper::Hooks().itemInfoMap = [&map] { return &map; };
    SceneLogic::SetSelfRoleNameSource([] { return std::string("me"); });
    for (bool background : {false, true}) {
        SCOPED_TRACE(background);
        SetSequence({"a0", "a1"});
        ItemInfo bg = MakeItem(300, 4, 0, "bg1");
        if (background) logic.GetScene()->SetBg(bg);
        const std::string file = (folder / "script.tvs").string();
        ASSERT_TRUE(MovieScripter().SaveSceneToFile(file, &logic));
        // Removed after saving, so a background found later can have come only from the loaded
        // script.
        logic.GetScene()->ClearBg();
        journal.events.clear();
        std::string downloaded = file;
        Helper::SendEvent(EventType::Logic, LEC::ScriptDownloadDone, &downloaded);
        ASSERT_NE(controller->mMovieScripter, nullptr);
        // The presence server's answer to the scripter's request for the records.
        ItemInfoListRsp reply;
        // The reply covers each item the script refers to: the body, both animations and, if there
        // is one, the background.
        reply.itemInfos = {MakeItem(1, 1, 10, "body"), items["a0"], items["a1"]};
        if (background) reply.itemInfos.push_back(bg);
        int32_t requestId = journal.itemRequest;
        // Built by hand because the reply needs its request id in the second payload, which Send
        // does not fill.
        Event* event = Event::Acquire();
        event->SetType(EventType::Network);
        event->SetCode(NEC::ItemInfoList);
        event->SetUserData(&reply);
        event->SetPayload2(&requestId);
        app.dispatcher.Send(event);
        // An answered load can lead to the next request, first for the figure and then for its
        // animations, so answering is repeated until no request is left, at most ten times.
        for (int i = 0; i < 10 && !resources.requests.empty(); ++i) resources.AnswerAll();
        EXPECT_EQ(Sequence().GetAnimations(), (std::vector<std::string>{"a0", "a1"}));
        if (background) {
            // The animations have loaded; the background is asked for and the load goes on.
            EXPECT_TRUE(journal.Of(LEC::EndLoadingScript).empty());
            ASSERT_NE(logic.GetScene()->GetBg(), nullptr);
            EXPECT_EQ(logic.GetScene()->GetBg()->GetResName(), "bg1");
            // The background sprite's answer (the scene sends it when the picture has loaded).
            Helper::SendEvent(EventType::Logic, LEC::SpriteLoaded, controller->mBgSeqId);
        }
        // The load ends once, right after the load of the last animation or of the background.
        ASSERT_EQ(journal.Of(LEC::EndLoadingScript).size(), 1u);
        // Finds the id of the last load before the end event. That id shows which load closed the
        // script: the background's if there is one, otherwise the last animation's.
        int32_t lastLoad = 0;
        for (const Journal::Received& r : journal.events) {
            if (r.code == LEC::SpriteLoaded) lastLoad = r.a;
            if (r.code == LEC::EndLoadingScript) break;
        }
        EXPECT_EQ(lastLoad, background ? controller->mBgSeqId : controller->mScriptSeqId);
        EXPECT_EQ(controller->mMovieScripter, nullptr);
    }
    SceneLogic::SetSelfRoleNameSource({});
    Helper::Hooks().itemInfoMap = nullptr;
}

TEST_F(MovieControllerTest, TwoCancelsGiveOneStop) {
    SetSequence({"a0", "a1", "a2"});
    UseJournalEncoders();
    std::string name = (folder / "out").string();
    Send(UEC::SaveAnimation, &name, RenderFormat::Mpg);
    Send(UEC::CancelOutput);
    Send(UEC::CancelOutput);
    Tick(33);
    Tick(33);
    ASSERT_EQ(journal.Of(LEC::StopOutputing).size(), 1u);
    // Both cancels arrive before a tick can act on the first, so they end in a single stop. It is
    // marked as cancelled, and the transfer is released with it.
    EXPECT_TRUE(journal.Of(LEC::StopOutputing)[0].b);
    EXPECT_EQ(controller->mMovieTransfer, nullptr);
}

}  // namespace
}  // namespace tavlin::test
