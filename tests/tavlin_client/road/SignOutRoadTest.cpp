#include "tests/tavlin_client/road/RoadSuite.h"

#include "library/client/net/Linkman.h"

namespace tavlin::test {
namespace {

inline constexpr int32_t kMenuWidth = 115;  // the tray menu's button width

// The tray menu: the shown untitled window of the menu's width with its column of buttons.
std::optional<Shown> TrayMenu() {
    for (const Shown& window : ShownWindows()) {
        const int32_t width = window.rect.right - window.rect.left;
        if (width >= kMenuWidth && width <= kMenuWidth + 10 && win::GetWindow(window.hwnd, win::GW_CHILD))
            return window;
    }
    return std::nullopt;
}

// The menu's bottom item: "退出".
win::HWND LastMenuItem() {
    const std::optional<Shown> menu = TrayMenu();
    if (!menu) return nullptr;
    win::HWND last = nullptr;
    for (win::HWND child = win::GetWindow(menu->hwnd, win::GW_CHILD); child;
         child = win::GetWindow(child, win::GW_HWNDNEXT)) {
        if (win::IsWindowVisible(child) && (!last || RectOf(child).top > RectOf(last).top)) last = child;
    }
    return last;
}

// The question before leaving, with its OK button.
std::optional<Shown> QuitBox() {
    std::optional<Shown> box = Titled("退出塔维林");
    if (box && ChildWithId(box->hwnd, 1)) return box;
    return std::nullopt;
}

// Every file under the folder whose bytes hold the text.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        if (ReadFile(entry.path().string()).find(text) != std::string::npos) found.push_back(entry.path().string());
    }
    return found;
}

// The member signs out as members do, from the tray menu's "退出" and the question after it: the
// client tells the service and ends. Then the service's page starts it again with the member's
// session: signed in a second time, with the signed-in tray tip.
TEST_F(RoadTest, AMemberSignsOutFromTheTrayAndStartsAgain) {
    SignInFromTheLauncher(kChatAction);
    mRoad.Add(
        "the tray icon's menu", [] { return Master().has_value(); }, [] { ClickTray(win::WM_RBUTTONDOWN); });
    mRoad.Add("the tray menu", [] { return LastMenuItem() != nullptr; });
    AddPicture(
        "tray_menu", [] { return TrayMenu() ? std::optional<win::RECT>(TrayMenu()->rect) : std::nullopt; }, 0.03);
    mRoad.Add(
        "the exit item", [] { return LastMenuItem() != nullptr; }, [] { Click(Centre(RectOf(LastMenuItem()))); });
    mRoad.Add("the question before leaving", [] { return QuitBox().has_value(); });
    AddPicture(
        "quit_box", [] { return QuitBox() ? std::optional<win::RECT>(QuitBox()->rect) : std::nullopt; }, 0.03);
    mRoad.Add(
        "the OK button", [] { return QuitBox().has_value(); },
        [] { Click(Centre(RectOf(ChildWithId(QuitBox()->hwnd, 1)))); });
    // The client ends by itself; the road would wait on.
    mRoad.Add("the client's end", [] { return false; });
    RunClient(mLine);
    ASSERT_TRUE(mRoad.Stopped().empty()) << mRoad.Stopped();
    ASSERT_EQ(mRoad.Waiting(), "the client's end");
    const auto logouts = mPresence->Received<CLogoutInf>(BaseProtocol::C_INF_LOGOUT);
    ASSERT_EQ(logouts.size(), 1u);
    EXPECT_EQ(logouts[0].userId, testservice::kDemoAccount);
    EXPECT_EQ(logouts[0].sessionId, testservice::kDemoSession);

    // Started again by the service's page, as a new process: the master window opens again.
    DesktopLogic::ResetFirstLoadForTests();
    auto describe = mRoad.describe;
    mRoad = Road();
    mRoad.describe = describe;
    SignInFromTheLauncher(kChatAction);
    RunClient(mLine);
    ASSERT_TRUE(mRoad.Finished()) << mRoad.Stopped();
    const auto logins = mPresence->Received<LoginPresenceReq>(PresenceProtocol::C_REQ_LOGIN_PRESENCE);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[1].sessionId, testservice::kDemoSession);
    // Nothing the client wrote keeps the session in the clear (the launcher's folder holds the
    // command line the test read).
    std::vector<std::string> holding = FilesHolding(mHome, testservice::kDemoSession);
    std::erase_if(holding, [this](const std::string& path) { return path.rfind(mHome + "launcher/", 0) == 0; });
    EXPECT_TRUE(holding.empty()) << holding.front();
}

}  // namespace
}  // namespace tavlin::test
