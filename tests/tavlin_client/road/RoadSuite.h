// The road suite's screen, launcher and steps, shared by its test files.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "library/client/chat/ChatInputWnd.h"
#include "library/client/desktop/DesktopLogic.h"
#include "library/client/net/PresenceRequests.h"
#include "library/common/CommandLine.h"
#include "library/common/ConfigInstance.h"
#include "library/common/SingleInstance.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/sys/Process.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/Tray.h"
#include "platform/ui/Wnd.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tavlin_client/resources/ProgramResources.h"
#include "tests/platform/win/Xvfb.h"
#include "tests/support/BuildPaths.h"
#include "tests/tavlin_client/Road.h"
#include "tests/tavlin_client/TestHome.h"
#include "tests/tavlin_client/road/ReferencePictures.h"
#include "tools/testservice/ChatServer.h"
#include "tools/testservice/DemoChat.h"
#include "tools/testservice/DemoPresence.h"
#include "tools/testservice/web/WebHost.h"

namespace tavlin::test {

inline constexpr win::SIZE kScreen{1024, 768};

// ---- the virtual screen as a member sees it ----

struct Shown {
    win::HWND hwnd = nullptr;
    std::string title;
    win::RECT rect{};
};

// The visible top-level windows, the topmost first.
inline std::vector<Shown> ShownWindows() {
    std::vector<Shown> shown;
    for (win::HWND hwnd : win::GetTopLevelWindows()) {
        if (!win::IsWindowVisible(hwnd)) continue;
        Shown window{hwnd, win::GetWindowText(hwnd), {}};
        win::GetWindowRect(hwnd, &window.rect);
        shown.push_back(window);
    }
    return shown;
}

// The topmost visible window of the title at least `minWidth` wide.
inline std::optional<Shown> Titled(const std::string& title, int32_t minWidth = 0) {
    for (const Shown& window : ShownWindows()) {
        if (window.title == title && window.rect.right - window.rect.left >= minWidth) return window;
    }
    return std::nullopt;
}

inline std::string Describe(const win::RECT& rect) {
    std::ostringstream text;
    text << "(" << rect.left << "," << rect.top << ")-(" << rect.right << "," << rect.bottom << ")";
    return text.str();
}

inline void DescribeChildren(win::HWND parent, int depth, std::string& text) {
    for (win::HWND child = win::GetWindow(parent, win::GW_CHILD); child;
         child = win::GetWindow(child, win::GW_HWNDNEXT)) {
        if (!win::IsWindowVisible(child)) continue;
        const std::string caption = win::GetWindowText(child);
        if (!caption.empty()) text += std::string(static_cast<size_t>(depth) * 2, ' ') + "\"" + caption + "\" " +
                                      Describe(RectOf(child)) + "\n";
        DescribeChildren(child, depth + 1, text);
    }
}

// The shown windows with their titles, places and captioned children.
inline std::string DescribeScreen() {
    std::string text = "shown windows:\n";
    for (const Shown& window : ShownWindows()) {
        text += "\"" + window.title + "\" " + Describe(window.rect) + "\n";
        DescribeChildren(window.hwnd, 1, text);
    }
    for (const ui::TrayIconState& icon : ui::HeadlessTrayIcons()) text += "tray tip: \"" + icon.tip + "\"\n";
    const auto name = [](win::HWND hwnd) {
        return hwnd ? win::GetClassName(hwnd) + " \"" + win::GetWindowText(hwnd) + "\"" : std::string("none");
    };
    win::POINT cursor{};
    win::GetCursorPos(&cursor);
    text += "focus: " + name(win::GetFocus()) + "; active: " + name(win::GetActiveWindow()) + "; pointer: (" +
            std::to_string(cursor.x) + "," + std::to_string(cursor.y) + ")\n";
    return text;
}

// The pixels of a part of the virtual screen.
inline std::vector<uint32_t> Grab(const win::RECT& part) {
    const std::vector<uint32_t> screen = win::ComposeScreen(kScreen);
    std::vector<uint32_t> pixels;
    for (int32_t y = std::max(part.top, 0); y < std::min(part.bottom, kScreen.cy); ++y)
        for (int32_t x = std::max(part.left, 0); x < std::min(part.right, kScreen.cx); ++x)
            pixels.push_back(screen[static_cast<size_t>(y * kScreen.cx + x)] & 0xFFFFFF);
    return pixels;
}

inline size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    size_t count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) count += !Near(a[i], b[i], 8);
    return count;
}

// The share of the part's pixels that are not the black desktop.
inline double Drawn(const win::RECT& part) {
    const std::vector<uint32_t> pixels = Grab(part);
    size_t drawn = 0;
    for (uint32_t pixel : pixels) drawn += !Near(pixel, 0, 8);
    return pixels.empty() ? 0 : static_cast<double>(drawn) / static_cast<double>(pixels.size());
}

// ---- the launcher ----

// The launcher control's folder: a copy of the control library and, as the client program beside it,
// a relay that hands the command line the control starts it with to this test, whose client then
// starts with it in this process (where the test's mouse and keys reach it).
class Launcher {
public:
    explicit Launcher(const std::string& folder) : mFolder(folder) {
        std::filesystem::create_directories(mFolder + "config");
        std::filesystem::copy_file(tavlin::build::kTavlinLibFile, mFolder + "libTavlinLib.so",
                                   std::filesystem::copy_options::overwrite_existing);
        std::ofstream(mFolder + "tavlin")
            << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"${0%/*}/args.part\" && mv \"${0%/*}/args.part\" \"${0%/*}/args\"\n";
        std::filesystem::permissions(mFolder + "tavlin", std::filesystem::perms::owner_all);
    }

    // The launcher's tool calls ClientAct as a page of the service does; the command line the client
    // program got (its name first), empty when none came.
    std::vector<std::string> ClientAct(uint16_t port, int32_t account, const std::string& session,
                                       const std::string& action, const std::string& params) {
        std::filesystem::remove(mFolder + "args");
        const pid_t tool =
            sys::StartProcess({"sh", "-c", "exec \"$0\" \"$@\" >\"$OUT\" 2>&1", tavlin::build::kWebadapterCli,
                               "--page", "http://127.0.0.1/", "ClientAct", "127.0.0.1", std::to_string(port),
                               std::to_string(account), session, action, "0", params},
                              {"LD_LIBRARY_PATH=" + mFolder, "XDG_CONFIG_HOME=" + mFolder + "config",
                               "OUT=" + mFolder + "said"});
        mStatus = sys::WaitProcess(tool, 120000);
        if (mStatus != 0 || !WaitForFile(mFolder + "args")) return {};
        std::vector<std::string> line{"tavlin"};
        std::istringstream args(ReadFile(mFolder + "args"));
        for (std::string arg; std::getline(args, arg);) line.push_back(arg);
        return line;
    }
    int Status() const { return mStatus; }
    std::string Said() const { return ReadFile(mFolder + "said"); }

private:
    static bool WaitForFile(const std::string& path) {
        for (int i = 0; i < 6000 && !std::filesystem::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::filesystem::exists(path);
    }

    std::string mFolder;
    int mStatus = -1;
};

// ---- the suite ----

inline const std::string kMasterTitle = "TAVLIN";
// The launcher's actions: the movie studio opens with the first; the second, a chat page's without
// anybody chosen, opens nothing but the master window.
inline const std::string kMovieAction = "0";
inline const std::string kChatAction = "2";
inline constexpr int32_t kMasterWidth = 282;  // the master window's layout width
inline constexpr int32_t kStudioWidth = 767;  // the studio's layout width

inline std::optional<Shown> Master() {
    std::optional<Shown> master = Titled(kMasterTitle);
    if (master && master->rect.right - master->rect.left != kMasterWidth) return std::nullopt;
    return master;
}

// The studio: the shown window of its layout width.
inline std::optional<Shown> Studio() {
    for (const Shown& window : ShownWindows()) {
        if (window.rect.right - window.rect.left == kStudioWidth) return window;
    }
    return std::nullopt;
}

// The signed-in member's tray tip: the program's name and the points.
inline bool SignedIn() {
    const std::vector<ui::TrayIconState> icons = ui::HeadlessTrayIcons();
    return icons.size() == 1 && icons[0].tip.rfind("塔维林\n当前获得", 0) == 0;
}

inline bool SignedOut() {
    const std::vector<ui::TrayIconState> icons = ui::HeadlessTrayIcons();
    return icons.size() == 1 && icons[0].tip.empty();
}

inline void ClickTray(win::UINT mouseMessage) {
    const std::vector<ui::TrayIconState> icons = ui::HeadlessTrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    ASSERT_TRUE(ui::ClickHeadlessTrayIcon(icons[0].owner, icons[0].id, mouseMessage));
}

// The button above a caption of the master window's feature bar (a 47-pixel square 53 pixels higher).
inline void ClickFeature(const std::string& caption) {
    const std::optional<Shown> master = Master();
    ASSERT_TRUE(master);
    const win::HWND label = ChildWithText(master->hwnd, caption);
    ASSERT_NE(label, nullptr) << caption;
    const win::RECT place = RectOf(label);
    Click({place.left + 23, place.top - 53 + 23});
}

// Another member's invitation: the shown window of the program's name with the inviter's name and
// the button that accepts.
inline std::optional<Shown> Invitation(const std::string& inviter) {
    for (const Shown& window : ShownWindows()) {
        if (window.title == "塔维林" && ChildWithText(window.hwnd, inviter) && ChildWithText(window.hwnd, "好啊"))
            return window;
    }
    return std::nullopt;
}

// A direct child by its control id.
inline win::HWND ChildWithId(win::HWND parent, int id) {
    const ui::Wnd* window = ui::Wnd::FromHandlePermanent(parent);
    return window ? window->GetDlgItem(id) : nullptr;
}

// The chat room's input window: the shown untitled window with the line's edit and the send button.
inline std::optional<Shown> ChatInput() {
    for (const Shown& window : ShownWindows()) {
        if (window.title.empty() && ChildWithId(window.hwnd, ChatInputWnd::kEditId) &&
            ChildWithId(window.hwnd, ChatInputWnd::kSendId))
            return window;
    }
    return std::nullopt;
}

// A child of the chat input window by its control id and window class (the line's edit and the
// hide-all button share their id).
inline win::HWND ChatInputChild(int id, const std::string& className) {
    const std::optional<Shown> input = ChatInput();
    if (!input) return nullptr;
    for (win::HWND child = win::GetWindow(input->hwnd, win::GW_CHILD); child;
         child = win::GetWindow(child, win::GW_HWNDNEXT)) {
        if (win::GetWindowLongPtr(child, win::GWLP_ID) == id && win::GetClassName(child) == className) return child;
    }
    return nullptr;
}
inline win::HWND ChatEdit() { return ChatInputChild(ChatInputWnd::kEditId, "RichEdit20A"); }
// The line in the chat input's edit (the rich edit keeps its text itself).
inline std::string ChatEditText() {
    const auto* edit = dynamic_cast<const ui::RichEditCtrl*>(ui::Wnd::FromHandlePermanent(ChatEdit()));
    return edit ? edit->GetText() : std::string();
}
inline win::HWND ChatSendButton() { return ChatInputChild(ChatInputWnd::kSendId, "Button"); }

// The desktop figures' windows.
inline std::vector<Shown> FigureWindows() {
    std::vector<Shown> figures;
    for (const Shown& window : ShownWindows()) {
        if (window.title == "PiercedWnd") figures.push_back(window);
    }
    return figures;
}

// The member's own figure: the figure window at its start, the bottom right of the screen.
inline std::optional<Shown> OwnFigure() {
    const win::POINT start{kScreen.cx - 200 + 40, kScreen.cy - 300 + 80};
    for (const Shown& window : FigureWindows()) {
        if (window.rect.left <= start.x && start.x < window.rect.right && window.rect.top <= start.y &&
            start.y < window.rect.bottom)
            return window;
    }
    return std::nullopt;
}

// The demo's member on the stand-in service with the sample assets, as a member meets the client:
// started by the launcher with a session, then only the mouse and keys on the virtual screen. Each
// step looks at the screen against a reference picture and at what the service received. On the
// virtual screen, or on an X server where a typing tool's keys reach the client.
class RoadTest : public ::testing::Test {
protected:
    explicit RoadTest(bool onX = false) : mOnX(onX) {}

    void SetUp() override {
        mRoad.describe = [this] {
            gdi::WriteScreenPng(PicturePath("road_failed.png"));
            return mLastPicture + "\n" + DescribeScreen();
        };
        if (mOnX) {
            mXvfb = std::make_unique<Xvfb>("1024x768x24");
            if (mXvfb->Name().empty()) GTEST_SKIP() << "Xvfb is not available";
            if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
            ASSERT_TRUE(win::UseDisplayBackend(win::CreateX11Backend(mXvfb->Name())));
        } else {
            ASSERT_TRUE(win::UseDisplayBackend(win::CreateHeadlessBackend(kScreen.cx, kScreen.cy)));
        }
        mHome = MakeProgramFolder("road", "");
        ASSERT_FALSE(mHome.empty());
        CopySampleAssets(mHome);
        mWeb = StartDemoWebHost(mHome);
        ASSERT_TRUE(mWeb);
        testservice::PresenceScript script = testservice::DemoPresence(mHome);
        script.idleAnimations.extras.clear();  // the figures idle in their places, for the pictures
        script.pets.clear();  // three of the pets, chosen at random, would stand over the windows
        mPresence = std::make_unique<testservice::PresenceServer>(script);
        ASSERT_TRUE(mPresence->Start());
        mChat = std::make_unique<testservice::ChatServer>(testservice::DemoChat());
        mChat->SetMemberName("demo");
        ASSERT_TRUE(mChat->Start());
        ::setenv("TAVLIN_HOME", mHome.c_str(), 1);
        ConfigInstance::DestroyInstance();
        DesktopLogic::ResetFirstLoadForTests();  // the master window opens at every first sign-in
        ChatInputWnd::ResetSendGuardForTests();  // the program's one send guard, not one for each client started here
        resources::RegisterProgramResources();
        mLanguage = ui::GetStringLanguage();
        ui::SetStringLanguage(ui::kLanguageChinese);  // the service's members see the program in Chinese
        mLauncher = std::make_unique<Launcher>(mHome + "launcher/");
    }
    void TearDown() override {
        for (const pid_t typist : mTypists) sys::WaitProcess(typist, 60000);
        if (mLanguage) ui::SetStringLanguage(mLanguage);
        if (mChat) mChat->Stop();
        if (mPresence) mPresence->Stop();
        if (mWeb) mWeb->Stop();
        SingleInstance::CloseMutex();
        SingleInstance::ResetForTests();
        ::setenv("TAVLIN_HOME", TestHome().c_str(), 1);
        ConfigInstance::DestroyInstance();
        if (mOnX) win::UseDisplayBackend(win::CreateHeadlessBackend());
    }

    // Starts the typing tool on the X server with the arguments, as a person's keyboard; it reads its
    // text as UTF-8 only in a UTF-8 locale.
    void Xdotool(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{"/usr/bin/env", "DISPLAY=" + mXvfb->Name(), "LC_ALL=C.UTF-8", "/usr/bin/xdotool"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const pid_t typist = sys::StartProcess(argv);
        ASSERT_GT(typist, 0);
        mTypists.push_back(typist);
    }
    // Whether every typing tool started so far has ended, so that a person's keys and clicks come in
    // the order given; one that failed fails the test.
    bool TypistsDone() {
        for (auto typist = mTypists.begin(); typist != mTypists.end();) {
            int status = 0;
            const pid_t ended = ::waitpid(*typist, &status, WNOHANG);
            if (ended == 0) return false;
            EXPECT_TRUE(ended == *typist && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the typing tool failed";
            typist = mTypists.erase(typist);
        }
        return true;
    }

    // The client as the program's entry runs it, with the command line it was started with.
    void RunClient(const std::vector<std::string>& line) {
        std::vector<const char*> argv;
        for (const std::string& arg : line) argv.push_back(arg.c_str());
        static CommandLine commandLine;
        commandLine = CommandLine();
        ASSERT_TRUE(SingleInstance::Check(commandLine, static_cast<int>(argv.size()), argv.data(), gSysCfg,
                                          "tavlin client"));
        {
            RoadApplication app(mRoad);
            app.Start(static_cast<int>(argv.size()), argv.data());
        }
        SingleInstance::CloseMutex();
        SingleInstance::ResetForTests();
    }

    // Waits until the part matches its reference (when the references are being made: ten looks), then
    // keeps the picture. Looks every tenth frame.
    void AddPicture(const std::string& name, std::function<std::optional<win::RECT>()> part, double allowedShare) {
        if (mOnX) return;  // the references are the virtual screen's
        auto frames = std::make_shared<int>(0);
        auto looks = std::make_shared<int>(0);
        mRoad.Add(
            "the picture " + name,
            [=, this] {
                if (++*frames % 10 != 0) return false;
                const std::optional<win::RECT> rect = part();
                if (!rect) return false;
                if (UpdatingReferences()) return ++*looks >= 10;
                const double share = ShareDiffering(name, *rect);
                mLastPicture = name + ": " + std::to_string(share * 100) + " % differ";
                if (share <= allowedShare) return true;
                if (*frames % 300 == 0) CompareWithReference(name, *rect, allowedShare);  // for a look
                return false;
            },
            [=, this] {
                const std::optional<win::RECT> rect = part();
                ASSERT_TRUE(rect);
                const std::string differs = CompareWithReference(name, *rect, allowedShare);
                EXPECT_TRUE(differs.empty()) << differs;
                mLastPicture.clear();
            });
    }

    // ---- the road's steps ----

    // Started from the launcher with the member's session and an action: signed in, the master window
    // opens, and the figure stands on the desktop.
    void SignInFromTheLauncher(const std::string& action) {
        mLine = mLauncher->ClientAct(mPresence->Port(), testservice::kDemoAccount, testservice::kDemoSession, action,
                                     "domain_id=1");
        ASSERT_FALSE(mLine.empty()) << mLauncher->Status() << ": " << mLauncher->Said();
        mRoad.Add("the signed-in tray tip", [] { return SignedIn(); });
        mRoad.Add("the master window at sign-in", [] { return Master().has_value(); });
        mRoad.Add("the own figure drawn", [] { return OwnFigure() && Drawn(OwnFigure()->rect) > 0.05; });
    }

    // Started from the launcher for a movie: signed in, the master window opens, and the figure idles
    // on the desktop.
    void StartFromTheLauncher() {
        mLine = mLauncher->ClientAct(mPresence->Port(), testservice::kDemoAccount, testservice::kDemoSession,
                                     kMovieAction, "domain_id=1");
        ASSERT_FALSE(mLine.empty()) << mLauncher->Status() << ": " << mLauncher->Said();
        mRoad.Add("the signed-in tray tip", [] { return SignedIn(); });
        mRoad.Add("the master window at sign-in", [] { return Master().has_value(); });
        // Idling: the own figure's pixels change by themselves. They are read where the figure first
        // stood: its window's size follows its pose, and the first pose may never come again.
        auto first = std::make_shared<std::pair<win::RECT, std::vector<uint32_t>>>();
        mRoad.Add(
            "the own figure drawn", [] { return OwnFigure() && Drawn(OwnFigure()->rect) > 0.05; },
            [first] {
                first->first = OwnFigure()->rect;
                first->second = Grab(first->first);
            });
        mRoad.Add("the own figure idles", [first] { return Differing(Grab(first->first), first->second) > 50; });
        AddPicture(
            "own_figure", [] { return OwnFigure() ? std::optional<win::RECT>(OwnFigure()->rect) : std::nullopt; }, 0.10);
    }

    // The master window from the tray icon, then the studio from its bag button.
    void OpenTheStudio(const std::string& picture) {
        mRoad.Add(
            "the tray icon", [] { return true; }, [] { ClickTray(win::WM_LBUTTONUP); });
        mRoad.Add("the master window from the tray", [] { return Master().has_value(); });
        AddPicture(
            "master", [] { return Master() ? std::optional<win::RECT>(Master()->rect) : std::nullopt; }, 0.03);
        mRoad.Add(
            "the bag button", [] { return Master() && ChildWithText(Master()->hwnd, "背包"); },
            [] { ClickFeature("背包"); });
        mRoad.Add("the studio", [] { return Studio().has_value(); });
        AddPicture(
            picture, [] { return Studio() ? std::optional<win::RECT>(Studio()->rect) : std::nullopt; }, 0.04);
    }

    // ana, a scripted member, invites the member to the stand-in's chat room; the member accepts and
    // finds the room's figures and input window on the desktop.
    void AcceptAnInvitation() {
        mRoad.Add(
            "ana's invitation", [] { return true; },
            [this] {
                mPresence->SetInvitationRoom(
                    ChatHostInf{"127.0.0.1", mChat->Port(), "demo-chat-key", testservice::kDemoRoom});
                ASSERT_TRUE(mPresence->PushInvitation(
                    ServerQueryChatReq{testservice::kDemoOtherMember, 1, testservice::kDemoRoom, "ana"}));
            });
        mRoad.Add("the invitation shown", [] { return Invitation("ana").has_value(); });
        AddPicture(
            "invitation", [] { return Invitation("ana") ? std::optional<win::RECT>(Invitation("ana")->rect) : std::nullopt; },
            0.03);
        mRoad.Add(
            "the accepting button", [] { return Invitation("ana").has_value(); },
            [] { Click(Centre(RectOf(ChildWithText(Invitation("ana")->hwnd, "好啊")))); });
        // The own figure and ana's and bo's.
        mRoad.Add("in the room", [this] { return mChat->IsLoggedIn() && ChatInput() && FigureWindows().size() >= 3; });
    }

    bool mOnX;
    std::unique_ptr<Xvfb> mXvfb;
    std::vector<pid_t> mTypists;
    std::string mHome;
    uint16_t mLanguage = 0;
    std::unique_ptr<testservice::WebHost> mWeb;
    std::unique_ptr<testservice::PresenceServer> mPresence;
    std::unique_ptr<testservice::ChatServer> mChat;
    std::unique_ptr<Launcher> mLauncher;
    std::vector<std::string> mLine;
    std::string mLastPicture;
    Road mRoad;
};

}  // namespace tavlin::test
