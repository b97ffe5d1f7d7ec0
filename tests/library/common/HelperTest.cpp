/*
 * Checks the static functions of Helper, which pass events, tasks and updates on to the running
 * application. The fixture supplies a test application with its clock started, and Tick moves time
 * and frames on so that due tasks run. Other tests work without an application, where the
 * functions must return neutral values, or check plain text functions that need none. State shared
 * by the process, such as the user data and the hooks, is put back at the end of the test that
 * changes it.
 */
#include "library/common/Helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/common/Event.h"
#include "library/common/IEventHandler.h"
#include "library/common/UserInfo.h"
#include "tests/library/common/TestApplication.h"

namespace tavlin {
namespace {

class Recorder : public IEventHandler {
public:
    void Handle(Event* event) override {
        const int* first = event->GetUserData().Get<int>();
        const int* second = event->GetPayload2().Get<int>();
        // An empty payload would read as the default 0, so it is recorded as -1 to tell it from a
        // sent zero. The pointers are null for a payload of another type, so these tests send int
        // values or none.
        events.push_back({event->GetType(), event->GetCode(), event->GetUserData().Empty() ? -1 : *first,
                          event->GetPayload2().Empty() ? -1 : *second, event->GetPayload3().Empty()});
    }
    struct Seen {
        int channel, code, first, second;
        bool thirdEmpty;
    };
    std::vector<Seen> events;
};

class CountingTask : public ITask {
public:
    int32_t Execute(int32_t, uint32_t, uint32_t frames, int32_t) override {
        // Keeps the frame number of the run, so a test can check both how often and when the task
        // ran.
        runs.push_back(frames);
        return 0;
    }
    std::vector<uint32_t> runs;
};

class HelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock must be started first, since a stopped one counts no frames. Using up frame 1
        // here makes frame 2 the next one in the tests.
        app.clock.Start();
        app.Tick(33);  // frame 1
    }
    test::TestApplication app;
};

TEST_F(HelperTest, SendEventPutsTheThirdArgumentIntoTheSecondPayload) {
    Recorder recorder;
    app.dispatcher.Register(5, &recorder);
    // The empty fourth argument is dropped: 22, the last one, arrives as the second payload and
    // the third stays empty.
    Helper::SendEvent(5, 7, 11, UserData(), 22);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].channel, 5);
    EXPECT_EQ(recorder.events[0].code, 7);
    EXPECT_EQ(recorder.events[0].first, 11);
    EXPECT_EQ(recorder.events[0].second, 22);
    EXPECT_TRUE(recorder.events[0].thirdEmpty);
}

TEST_F(HelperTest, PostEventWaitsForTheDelivery) {
    Recorder recorder;
    app.dispatcher.Register(2, &recorder);
    Helper::PostEvent(2, 9);
    EXPECT_TRUE(recorder.events.empty());
    app.dispatcher.DispatchAll();
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].code, 9);
}

TEST_F(HelperTest, FrameTaskOnceRunsInTheNextFrameOnly) {
    CountingTask task;
    EXPECT_NE(Helper::ScheduleFrameTaskOnce(&task, 0, 1), 0);
    // Runs frames 2 to 5, so a task that repeated would leave more than the single entry for frame
    // 2.
    for (int i = 0; i < 4; ++i) app.Tick(33);
    EXPECT_EQ(task.runs, (std::vector<uint32_t>{2}));
}

TEST_F(HelperTest, EndlessTimeTaskFirstRunsOnePeriodLater) {
    CountingTask task;
    int32_t id = Helper::ScheduleTimeTask(&task, 0, 100);
    ASSERT_NE(id, 0);
    // Period 100: nothing is due after 50 ms, the first run comes at 100 and the second at 200.
    app.Tick(50);
    EXPECT_TRUE(task.runs.empty());
    app.Tick(50);
    EXPECT_EQ(task.runs.size(), 1u);
    app.Tick(100);
    EXPECT_EQ(task.runs.size(), 2u);
    // Returns the task and sets the caller's id to 0, so the id can't be used to end it twice. The
    // task object stays with the caller.
    EXPECT_NE(Helper::TerminateTask(id), nullptr);
    EXPECT_EQ(id, 0);
    app.Tick(100);
    EXPECT_EQ(task.runs.size(), 2u);
}

TEST_F(HelperTest, TimeTaskOnceWithDelayRunsOnceAtTheFirstTickAfterIt) {
    CountingTask task;
    Helper::ScheduleTimeTaskOnce(&task, 0, 60);
    // The ticks end at 33, 66 and 99 ms. A delay of 60 is first passed at 66, and the tick at 99
    // must not run the task again.
    app.Tick(33);
    EXPECT_TRUE(task.runs.empty());
    app.Tick(33);
    app.Tick(33);
    EXPECT_EQ(task.runs.size(), 1u);
}

TEST_F(HelperTest, EndlessFrameTaskRunsEveryPeriodFromTheNextFrame) {
    CountingTask task;
    Helper::ScheduleFrameTask(&task, 0, 2);
    // Five ticks cover frames 2 to 6, so a period of 2 starting in the next frame gives 2, 4 and
    // 6.
    for (int i = 0; i < 5; ++i) app.Tick(33);
    EXPECT_EQ(task.runs, (std::vector<uint32_t>{2, 4, 6}));
}

TEST_F(HelperTest, TerminateTaskWithIdZeroDoesNothing) {
    // TerminateTask changes the id it is given, so it needs a variable and not a literal.
    int32_t id = 0;
    EXPECT_EQ(Helper::TerminateTask(id), nullptr);
}

TEST_F(HelperTest, UpdatablesAreReachedThroughTheUpdateTask) {
    struct Counter : IUpdatable {
        void Update(uint32_t, uint32_t) override { ++updates; }
        int updates = 0;
    } counter;
    Helper::AddUpdatable(&counter);
    // Calls the update task directly instead of ticking, so the count depends on the list of
    // updatables alone and not on scheduling.
    app.updateTask.Execute(0, 0, 0, 0);
    Helper::RemoveUpdatable(&counter);
    app.updateTask.Execute(0, 0, 0, 0);
    EXPECT_EQ(counter.updates, 1);
}

TEST_F(HelperTest, SequenceIdsAndStopGoThroughTheApplication) {
    EXPECT_EQ(Helper::NewSeqId(), 1);
    EXPECT_EQ(Helper::NewSeqId(), 2);
    EXPECT_TRUE(Helper::IsAppRunning());
    Helper::StopApp();
    EXPECT_FALSE(Helper::IsAppRunning());
}

TEST(HelperWithoutApplication, AccessorsReturnNothing) {
    EXPECT_EQ(Helper::GetScheduler(), nullptr);
    EXPECT_EQ(Helper::GetEventDispatcher(), nullptr);
    EXPECT_EQ(Helper::GetSoundEngine(), nullptr);
    EXPECT_EQ(Helper::GetMainWindowHandle(), nullptr);
    // The value without an application is -1 and not 0, and with one the ids start at 1, so a
    // caller can recognise the failure.
    EXPECT_EQ(Helper::NewSeqId(), -1);
    EXPECT_FALSE(Helper::IsAppRunning());
    EXPECT_EQ(Helper::GetRoomId(), 0);
    EXPECT_EQ(Helper::GetPresenceLoginStatus(), 0);
    EXPECT_EQ(Helper::GetItemInfoMap(), nullptr);
    EXPECT_EQ(Helper::GetTavlinWndHandle(), nullptr);
    CountingTask task;
    EXPECT_EQ(Helper::ScheduleFrameTask(&task, 0, 1), 0);
    const int32_t freeBefore = Event::FreeCount();
    // With no dispatcher to take the event over, SendEvent has to release it itself, or the pool
    // would lose one with each call.
    Helper::SendEvent(1, 2, 3);
    EXPECT_EQ(Event::FreeCount(), freeBefore);  // the event went back to the pool
    Helper::StopApp();
}

TEST(HelperTexts, GuestAccounts) {
    // The whole prefix "guest_" has to stand at the start in lower case. Nothing needs to follow
    // it, but "guest" without the underscore is not enough.
    const std::pair<const char*, bool> cases[] = {{"guest_", true},   {"guest_42", true}, {"guest", false},
                                                  {"Guest_1", false}, {"", false},        {"xguest_", false}};
    for (const auto& [name, guest] : cases) EXPECT_EQ(Helper::IsGuestAccount(name), guest) << name;
}

TEST(HelperTexts, ReplaceAllNeverSearchesAReplacementAgain) {
    // Replacing "a" by "aa" in "aaa" gives six letters. The search has to go on behind the
    // inserted text, as it would otherwise find its own "a" again and never end.
    const struct {
        const char *text, *from, *to, *result;
    } cases[] = {{"aaa", "a", "aa", "aaaaaa"},
                 {"a_b_c", "_", "/", "a/b/c"},
                 {"xyz", "q", "r", "xyz"},
                 {"", "a", "b", ""}};
    for (const auto& c : cases) {
        std::string text = c.text;
        Helper::ReplaceAll(text, c.from, c.to);
        EXPECT_EQ(text, c.result);
    }
}

TEST(HelperTexts, ANoteStaysAtLeastThreeSecondsAndLongerForLongTexts) {
    const std::string chinese40 = [] {
        std::string text;
        for (int i = 0; i < 40; ++i) text += "字";
        return text;
    }();
    // The time is 1500 ms plus 250 for a Chinese character or 70 for a Latin one, held between
    // 3000 and 15000. Nine Chinese characters give 3750, and a thousand letters would give 71500
    // and are cut to 15000. Characters count and not bytes, and text that is not valid UTF-8 gets
    // the minimum.
    const struct {
        std::string text;
        uint32_t milliseconds;
    } cases[] = {
        {"", 3000},
        {"你买了【蓝色长裤】", 1500 + 9 * 250},
        {"You bought [blue trousers].", 1500 + 27 * 70},
        {std::string(40, 'a'), 1500 + 40 * 70},
        {chinese40, 1500 + 40 * 250},
        {std::string(1000, 'a'), 15000},
        {"\xff\xfe", 3000},
    };
    for (const auto& c : cases) EXPECT_EQ(Helper::NoteMilliseconds(c.text), c.milliseconds) << c.text;
}

TEST(HelperTexts, Md5OfTextsIsLowerCaseHex) {
    EXPECT_EQ(Helper::GetMD5String(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Helper::GetMD5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(HelperTexts, WebSessionCookieNeedsASession) {
    UserInfo& user = UserInfo::GetInstance();
    // The user object is shared by the process, so its session is saved here and put back at the
    // end.
    const std::string saved = user.mSessionId;
    std::string cookie = "untouched";
    user.mSessionId.clear();
    EXPECT_FALSE(Helper::GetWebSessionCookie(cookie));
    EXPECT_EQ(cookie, "untouched");
    user.mSessionId = "s1";
    EXPECT_TRUE(Helper::GetWebSessionCookie(cookie));
    EXPECT_EQ(cookie, "_TavlinWeb_session=s1;");
    user.mSessionId = saved;
}

TEST(HelperHooks, LaterLibrariesAnswerThroughTheirHooks) {
    test::TestApplication app;
    std::string shown;
    Helper::SetStringResourceSource([](int32_t id) { return "text " + std::to_string(id); });
    Helper::Hooks().promptBox = [&shown](const std::string& text, win::HWND, bool, uint32_t) {
        shown = text;
    };
    // Passes through both hooks: the source turns 169 into "text 169", which the prompt box hook
    // then receives.
    Helper::ShowPromptBoxById(169, nullptr, true, 1);
    EXPECT_EQ(shown, "text 169");
    // The prompt hook refers to the local variable shown, so it must be gone before this test
    // returns.
    Helper::Hooks() = HelperHooks();
    Helper::SetStringResourceSource(nullptr);
    EXPECT_EQ(Helper::LoadResourceString(169), "");
}

}  // namespace
}  // namespace tavlin
