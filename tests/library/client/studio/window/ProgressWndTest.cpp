/*
 * Checks the progress box through its text, its bar and the events it sends, from opening to
 * closing. Each test starts with a created box; it is then driven either by direct calls or by the
 * logic events of an export or upload. The text has two lines, a status with moving dots and a
 * percentage, which the fixture splits at the line break. Closing runs through the message queue,
 * so a test must pump messages before it sees the window gone.
 */
#include "library/client/studio/window/ProgressWnd.h"

#include <string>

#include "library/client/export/MovieControlInfo.h"
#include "library/client/export/RenderFormat.h"
#include "library/common/LEC.h"
#include "library/common/UEC.h"
#include "platform/ui/Constants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"
#include "tests/library/client/studio/window/BoxTestSupport.h"
#include "tests/library/client/ui/PageTestSupport.h"

namespace tavlin {
namespace {

class ProgressWndTest : public test::BoxFixture {
protected:
    void SetUp() override {
        BoxFixture::SetUp();
        mBox = new ProgressWnd(nullptr);
        ASSERT_TRUE(mBox->Create(nullptr));
        // Kept apart from the object so that a test and TearDown can ask whether the window still
        // exists without touching a box that may have closed itself.
        mHwnd = mBox->GetSafeHwnd();
    }
    void TearDown() override {
        if (win::IsWindow(mHwnd)) mBox->DestroyWindow();
        BoxFixture::TearDown();
    }
    // The second line of the text: the percentage.
    std::string Percent() const {
        const std::string text = mBox->GetText();
        // Without a line break find gives npos, and adding 1 wraps to 0, so the whole text is
        // returned.
        return text.substr(text.find('\n') + 1);
    }
    std::string Status() const {
        const std::string text = mBox->GetText();
        return text.substr(0, text.find('\n'));
    }

    ProgressWnd* mBox = nullptr;
    win::HWND mHwnd = nullptr;
};

TEST_F(ProgressWndTest, ThePercentageFollowsThePositionInTheRange) {
    struct Case {
        int32_t lower, upper, position;
        int32_t bar;
        const char* percent;
    };
    // The percentage is cut, not rounded: 199 of 200 is 99.5 and shows 99%. Position 150 is held
    // at the upper end. 29 of 100 is a trap for floating point, where 0.29 * 100 comes out just
    // below 29 and would be cut to 28. In the empty range, 49 puts the bar at 50 yet shows 0%, so
    // the percentage does not come from the corrected bar position.
    const Case cases[] = {
        {0, 100, 37, 37, "37%"}, {0, 200, 199, 199, "99%"}, {0, 100, 150, 100, "100%"}, {0, 100, 29, 29, "29%"},
        {50, 50, 50, 50, "100%"}, {50, 50, 49, 50, "0%"},  // an empty range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        mBox->SetRange(c.lower, c.upper);
        EXPECT_TRUE(win::IsWindowVisible(mHwnd));
        mBox->SetPos(c.position);
        EXPECT_EQ(mBox->GetBarPos(), c.bar);
        EXPECT_EQ(Percent(), c.percent);
    }
}

TEST_F(ProgressWndTest, TheDotsCycleWithEveryUpdateAndStartAgainWithANewStatus) {
    mBox->SetRange(0, 100);
    mBox->SetTextId(146);
    EXPECT_EQ(mBox->GetText(), "正在上传动画\n");
    // The dots fill a field of six places, padded with spaces, so the status keeps its length. The
    // cycle has six states from none to five dots; the seventh update starts over. Seven steps of
    // 5 make the 35% checked below.
    for (const char* dots : {"      ", ".     ", "..    ", "...   ", "....  ", "..... ", "      "}) {
        mBox->Step(5);
        EXPECT_EQ(Status(), std::string("正在上传动画") + dots);
    }
    EXPECT_EQ(Percent(), "35%");
    // Setting the same text again also restarts the dots, so the update made by SetFull shows the
    // blank state.
    mBox->SetTextId(146);
    mBox->SetFull();
    EXPECT_EQ(mBox->GetText(), "正在上传动画      \n100%");
}

TEST_F(ProgressWndTest, AnExportNamesItsJobByFormat) {
    EXPECT_EQ(win::GetWindowText(mHwnd), "保存动画");
    struct Case {
        RenderFormat::Enum format;
        const char* caption;
        const char* status;
    };
    for (const Case& c : {Case{RenderFormat::Gif, "保存表情", "正在生成表情文件..."},
                          Case{RenderFormat::Flv, "保存动画", "正在生成动画"}}) {
        // The step count becomes the upper end of the range: an output time of 10 out of 40 gives
        // 25%.
        int32_t steps = 40;
        Send(EventType::Logic, LEC::StartOutputing, c.format, &steps);
        EXPECT_EQ(win::GetWindowText(mHwnd), c.caption);
        // A start clears the percentage until the first progress arrives, also in the second pass,
        // where the same box still showed the first job's progress.
        EXPECT_EQ(mBox->GetText(), std::string(c.status) + "\n");
        MovieControlInfo info;
        info.outputTime = 10;
        Send(EventType::Logic, LEC::Outputing, &info);
        EXPECT_EQ(mBox->GetBarPos(), 10);
        EXPECT_EQ(Percent(), "25%");
    }
    // Missing records change nothing.
    Send(EventType::Logic, LEC::Outputing, static_cast<MovieControlInfo*>(nullptr));
    Send(EventType::Logic, LEC::Uploading, static_cast<int32_t*>(nullptr));
    EXPECT_EQ(mBox->GetBarPos(), 10);
    int32_t uploaded = 30;
    Send(EventType::Logic, LEC::Uploading, &uploaded);
    EXPECT_EQ(mBox->GetBarPos(), 30);
}

TEST_F(ProgressWndTest, CancelAsksOnlyItsOwnJobToStopAndTheBoxStays) {
    for (const bool upload : {true, false}) {
        // Cleared in each pass so that the counts below belong to one kind of job.
        mEvents.Clear();
        mBox->mCancelUpload = upload;
        mBox->mCancelOutput = !upload;
        win::SendMessage(mHwnd, win::WM_COMMAND, ui::IDCANCEL, 0);
        // OK must neither send a request nor close the box, so the counts stay those of the one
        // cancel.
        win::SendMessage(mHwnd, win::WM_COMMAND, ui::IDOK, 0);
        EXPECT_EQ(Count(EventType::UserInterface, UEC::CancelUpload), upload ? 1 : 0);
        EXPECT_EQ(Count(EventType::UserInterface, UEC::CancelOutput), upload ? 0 : 1);
        EXPECT_TRUE(win::IsWindow(mHwnd));
    }
}

TEST_F(ProgressWndTest, TheEndOfTheOutputFillsTheBarAndClosesTheBoxAfterwards) {
    EXPECT_EQ(Count(EventType::UserInterface, UEC::OpenProgressWnd), 1);
    int32_t steps = 8;
    Send(EventType::Logic, LEC::StartOutputing, RenderFormat::Mpg, &steps);
    Send(EventType::Logic, LEC::StopOutputing);
    // The end of the output fills the bar at once, but the window survives the delivery of the
    // event and closes when the queue is pumped.
    EXPECT_TRUE(win::IsWindow(mHwnd));
    EXPECT_EQ(mBox->GetBarPos(), 8);
    EXPECT_EQ(Percent(), "100%");
    EXPECT_EQ(Count(EventType::UserInterface, UEC::CloseProgressWnd), 0);
    test::PumpMessages();
    // From here on the test uses the handle alone, since the box has closed.
    EXPECT_FALSE(win::IsWindow(mHwnd));
    EXPECT_EQ(Count(EventType::UserInterface, UEC::CloseProgressWnd), 1);
    // Gone boxes hear nothing more.
    Send(EventType::Logic, LEC::StopOutputing);
}

TEST_F(ProgressWndTest, SeveralBoxesLiveSideBySide) {
    auto* second = new ProgressWnd(nullptr);
    ASSERT_TRUE(second->Create(nullptr));
    EXPECT_NE(second->GetSafeHwnd(), mHwnd);
    EXPECT_EQ(Count(EventType::UserInterface, UEC::OpenProgressWnd), 2);
    // TearDown looks after the first box only, so the second is destroyed here. One close event
    // shows that the first stayed open.
    second->DestroyWindow();
    EXPECT_EQ(Count(EventType::UserInterface, UEC::CloseProgressWnd), 1);
}

}  // namespace
}  // namespace tavlin
