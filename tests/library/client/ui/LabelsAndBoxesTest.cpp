/*
 * Drives the loading label, the message box, the movie information rows and the points box on a
 * headless 800 by 600 display and reads the results back through window handles. Each test runs
 * with a visible parent window at a known place, so expected positions can be worked out by hand.
 * Time moves through the application's Tick, track changes arrive as Helper events, and modal
 * boxes are answered by a timer or by an installed answerer. The display, modal settings, string
 * source and language sit outside the fixture object, so what one test changes has to be put back
 * for the next.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "library/client/ui/LoadingHtmlTask.h"
#include "library/client/ui/MessageDlg.h"
#include "library/client/ui/MovieInfoWnd.h"
#include "library/client/ui/SkinedMsgBox.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/ClientOptions.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/TrackUiData.h"
#include "platform/gdi/FontFace.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/client/ui/ToolkitStrings.h"
#include "tests/library/common/TestApplication.h"
#include "tests/platform/sys/PrivateEnv.h"
#include "tests/support/Pictures.h"

namespace {

class LabelsAndBoxesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The backend has to be in place before CreateEx makes the first window.
        win::UseDisplayBackend(win::CreateHeadlessBackend(800, 600));
        tavlin::test::UseToolkitStrings();
        mApp.clock.Start();
        // The rectangle is left, top, right, bottom, so the parent is 300 wide and 200 high. The
        // tests below count on its left and top of 100.
        ASSERT_TRUE(mParent.CreateEx(0, "", "", win::WS_POPUP | win::WS_VISIBLE, {100, 100, 400, 300}, nullptr, 0));
    }
    void TearDown() override {
        mParent.DestroyWindow();
        // These settings outlive the fixture; left on, they would change how modal boxes behave in
        // a later test.
        ui::SetHeadlessModalLoops(false);
        ui::SetModalAnswerer({});
        tavlin::Helper::SetStringResourceSource({});
    }

    tavlin::test::TestApplication mApp;
    ui::Wnd mParent;
};

TEST_F(LabelsAndBoxesTest, TheLoadingLabelWaitsOneIntervalThenCyclesItsDots) {
    tavlin::LoadingHtmlTask loading;
    loading.Start(&mParent);
    const win::HWND label = loading.GetLabel().GetSafeHwnd();
    ASSERT_TRUE(label);
    EXPECT_TRUE(win::IsWindowVisible(label));
    const win::RECT rect = tavlin::WndMethod::GetWindowRect(label);
    EXPECT_EQ(rect.Width(), 95);
    // The label is centred across the parent: (300 - 95) / 2 is 102 in whole pixels, which puts
    // its left edge at 202 on the screen.
    EXPECT_EQ(rect.left - 100, (300 - 95) / 2);

    // The label is visible but empty until a full interval of 200 has passed: nothing at 199, the
    // bare text one tick later.
    mApp.Tick(199);
    EXPECT_EQ(win::GetWindowText(label), "");
    mApp.Tick(1);
    EXPECT_EQ(win::GetWindowText(label), "正在加载数据");
    // Each further interval adds a dot up to four, and the fifth step wraps round to the text
    // without dots.
    for (const char* dots : {".", "..", "...", "....", ""}) {
        mApp.Tick(200);
        EXPECT_EQ(win::GetWindowText(label), std::string("正在加载数据") + dots);
    }
    loading.Stop();
    EXPECT_FALSE(win::IsWindow(label));
    EXPECT_FALSE(loading.IsRunning());
}

TEST_F(LabelsAndBoxesTest, TheMessageBoxIsTitledWithTheProgramNameAndShowsItsText) {
    // Static because the timer takes a plain function, so its lambda can capture nothing.
    static std::string title, text;
    static bool shown = false;
    // ShowModal now runs a real loop and returns only once the box is answered, so the timer has
    // to be set before the call.
    ui::SetHeadlessModalLoops(true);
    // Reads the box once its loop runs, then answers it.
    win::SetTimer(nullptr, 0, 0, [](win::HWND, win::UINT, uintptr_t id, win::DWORD) {
        // A timer repeats until it is killed, and this one must answer the box only once.
        win::KillTimer(nullptr, id);
        const win::HWND box = win::GetActiveWindow();
        title = win::GetWindowText(box);
        ui::Wnd* dialog = ui::Wnd::FromHandlePermanent(box);
        text = win::GetWindowText(dialog->GetDlgItem(tavlin::MessageDlg::kTextId));
        shown = win::IsWindowVisible(dialog->GetDlgItem(tavlin::MessageDlg::kTextId)) &&
                win::IsWindowVisible(dialog->GetDlgItem(ui::IDOK));
        // Forces any pending paint so that the picture shows the finished box.
        win::UpdateWindow(box);
        gdi::WriteScreenPng(tavlin::test::PicturePath("message_box.png"));
        // Posted rather than sent, so this callback returns before the box handles OK and closes.
        win::PostMessage(box, win::WM_COMMAND, ui::IDOK, 0);
    });
    tavlin::MessageDlg::ShowModal("密码错误");
    EXPECT_EQ(title, "塔维林");
    EXPECT_EQ(text, "密码错误");
    EXPECT_TRUE(shown);

    ui::SetHeadlessModalLoops(false);
    int asked = 0;
    ui::SetModalAnswerer([&](uint32_t id) -> std::optional<intptr_t> {
        // Adds one only when the id is that of the message box template, so a count of 1 means
        // exactly one such box was asked for.
        asked += id == tavlin::MessageDlg::kTemplateId;
        return ui::IDOK;
    });
    tavlin::MessageDlg::ShowModal("again");
    EXPECT_EQ(asked, 1);
}

TEST_F(LabelsAndBoxesTest, TheMovieInformationShowsTrackLengthsAsMinutesAndSeconds) {
    tavlin::MovieInfoWnd info;
    const win::RECT rect{10, 20, 180, 150};
    ASSERT_TRUE(info.Create(&rect, &mParent, 5));
    EXPECT_EQ(win::GetWindowText(info.GetAnimationLabel().GetSafeHwnd()), "动作: 00:00");
    // The rows are children of the window passed to Create, so their positions are measured from
    // the parent.
    EXPECT_EQ(win::GetParent(info.GetAnimationLabel().GetSafeHwnd()), mParent.GetSafeHwnd());
    // Parent top 100, rectangle top 20 and row offset 32 put the label at 152 on the screen.
    EXPECT_EQ(tavlin::WndMethod::GetWindowRect(info.GetAnimationLabel().GetSafeHwnd()).top, 100 + 20 + 32);

    tavlin::TrackUiData<int> animation;
    // Lengths are in milliseconds and the part second is dropped: 61500 is 61 whole seconds, shown
    // as 01:01.
    animation.length = 61500;
    tavlin::TrackUiData<unsigned char> music;
    music.length = 61500;
    tavlin::Helper::SendEvent(tavlin::EventType::Logic, tavlin::LEC::UpdateAnimationTrack, &animation);
    tavlin::Helper::SendEvent(tavlin::EventType::Logic, tavlin::LEC::UpdateMusicTrack, &music);
    EXPECT_EQ(win::GetWindowText(info.GetAnimationLabel().GetSafeHwnd()), "动作: 01:01");
    EXPECT_EQ(win::GetWindowText(info.GetMusicLabel().GetSafeHwnd()), "配乐: 01:01");

    const win::HWND record = info.GetRecordLabel().GetSafeHwnd();
    tavlin::TrackUiData<unsigned char> voice;
    // With recorded left at its default, the row shows the full length, 2000 as 00:02.
    voice.length = 2000;
    tavlin::Helper::SendEvent(tavlin::EventType::Logic, tavlin::LEC::UpdateVoiceTrack, &voice);
    EXPECT_EQ(win::GetWindowText(record), "录音: 00:02");
    // The marker reveals a rewrite: sending the same track again must leave the label's text
    // alone.
    win::SetWindowText(record, "marked");
    tavlin::Helper::SendEvent(tavlin::EventType::Logic, tavlin::LEC::UpdateVoiceTrack, &voice);
    EXPECT_EQ(win::GetWindowText(record), "marked");

    // A row the microphone filled only in part, or not at all, says what it holds.
    voice.length = 10000;
    // The length stays 10000 in both passes, so the recorded amount decides the text, and 0 counts
    // as a real amount.
    for (const auto& [recorded, text] : {std::pair{0, "录音: 00:00"}, std::pair{4000, "录音: 00:04"}}) {
        voice.recorded = recorded;
        tavlin::Helper::SendEvent(tavlin::EventType::Logic, tavlin::LEC::UpdateVoiceTrack, &voice);
        EXPECT_EQ(win::GetWindowText(record), text);
    }

    info.DestroyWindow();
    EXPECT_FALSE(win::IsWindow(record));
    // The object still exists but its windows are gone; the event must pass without touching them.
    tavlin::Helper::SendEvent(tavlin::EventType::Logic, tavlin::LEC::UpdateVoiceTrack, &voice);
}

TEST_F(LabelsAndBoxesTest, EveryLineOfTheMovieInformationHoldsItsWholeTextInBothLanguages) {
    for (const uint16_t language : {ui::kLanguageChinese, ui::kLanguageEnglish}) {
        // Chosen before Create, so the rows are built with this language's strings.
        ui::SetStringLanguage(language);
        tavlin::MovieInfoWnd info;
        const win::RECT rect{10, 20, 180, 150};
        ASSERT_TRUE(info.Create(&rect, &mParent, 5));
        for (const ui::Static* label : {&info.GetNoteLabel(), &info.GetAnimationLabel(), &info.GetRecordLabel(),
                                        &info.GetMusicLabel()}) {
            const std::string text = label->GetWindowText();
            gdi::WindowDc dc(label->GetSafeHwnd());
            // The text must be measured in the font the rows use, or the extent would say nothing
            // about whether it fits.
            dc.SelectFont(info.GetFont());
            const gdi::Size extent = dc.GetTextExtent(text);
            const win::RECT place = label->GetClientRect();
            EXPECT_LE(extent.cx, place.Width()) << language << " " << text;
            EXPECT_LE(info.GetFont().Face()->Height(), place.Height()) << language << " " << text;
        }
        info.DestroyWindow();
    }
    // Other tests here compare against Chinese text.
    ui::SetStringLanguage(ui::kLanguageChinese);
}

TEST_F(LabelsAndBoxesTest, ThePointsBoxLinkOpensTheArticleOnTheWebHost) {
    PrivateEnv env;
    const std::string bin = env.Root() + "/bin";
    const std::string record = env.Root() + "/opened";
    std::filesystem::create_directories(bin);
    // Stands in for the system opener and saves the address it is given. It writes to a .part file
    // and then renames it, so once the record exists its contents are complete.
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\necho \"$1\" > " << record << ".part && mv " << record << ".part "
                                     << record << "\n";
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin + ":" + oldPath).c_str(), 1);

    tavlin::SkinedMsgBox box(&mParent);
    ASSERT_TRUE(box.Create(tavlin::SkinedMsgBox::kTemplateId, &mParent));
    EXPECT_EQ(box.GetWindowRect().Width(), 400);
    EXPECT_EQ(win::GetWindowText(box.GetLink().GetSafeHwnd()), "上传动画可以获得积分!");
    EXPECT_FALSE(win::IsWindowVisible(box.GetDlgItem(ui::IDCANCEL)));
    EXPECT_TRUE(win::GetWindowLongPtr(box.GetDlgItem(ui::IDOK), win::GWL_STYLE) & win::WS_VISIBLE);
    box.GetLink().SendMessage(win::WM_LBUTTONDOWN, 0, 0);

    // The opener runs as a separate process, so the test polls for up to about five seconds. If no
    // file appears, opened stays empty and the comparison fails.
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(record);
    std::string opened;
    std::getline(in, opened);
    EXPECT_EQ(opened, "http://" + gClientConst.WebHost + "/article/show/32");
    ::setenv("PATH", oldPath.c_str(), 1);
    box.DestroyWindow();
}

}  // namespace
