#include <gio/gio.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/Pictures.h"
#include "platform/ui/Tray.h"
#include "tests/platform/ui/TestWatcher.h"
#include "tests/platform/ui/TrayIcons.h"
#include "tests/support/PrivateBus.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

constexpr ui::UINT kCallback = 1152;
constexpr ui::UINT kIconId = 101;
constexpr ui::HICON kIcon = 4102;
const std::string kTip = "塔维林 tip\n12 points";  // of two lines, as the client's

std::vector<std::pair<ui::LPARAM, win::POINT>> gClicks;

win::LRESULT OwnerProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == kCallback && wParam == kIconId) {
        win::POINT at{};
        win::GetCursorPos(&at);
        gClicks.emplace_back(lParam, at);
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

// A private session bus for each test (the tray connects to the process's session bus once, so the
// bus stays the same for the whole test program).
class SniTrayTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        if (!Bus()) GTEST_SKIP() << "dbus-daemon is not available";
        ui::Picture picture;
        picture.size = {2, 1};
        picture.pixels = {0xFF2060C0u, 0x80102030u};
        ui::AddProgramIcon(kIcon, picture);
        win::WNDCLASS owner;
        owner.lpszClassName = "sni-owner";
        owner.lpfnWndProc = &OwnerProc;
        win::RegisterClass(owner);
        mOwner =
            win::CreateWindowEx(0, "sni-owner", "owner", win::WS_POPUP, 0, 0, 10, 10, nullptr, 0, nullptr);
        gClicks.clear();
    }
    void TearDown() override {
        ui::UseTrayBackend(nullptr);
        UiTest::TearDown();
    }

    // A private session bus named in DBUS_SESSION_BUS_ADDRESS; null when none can start.
    static const char* Bus() {
        const std::string& address = tavlin::test::PrivateBusAddress();
        if (address.empty()) return nullptr;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        return address.c_str();
    }

    bool Add(const std::string& tip) {
        return AddTrayIcon(mOwner, kIconId, kCallback, kIcon, tip);
    }

    win::HWND mOwner = nullptr;
};

// A watcher that starts after the program, and one that takes its place after it ended, each get the
// item; the tray hears of each coming and going.
TEST_F(SniTrayTest, TheItemRegistersWithEachWatcherThatAppears) {
    std::mutex mutex;
    std::vector<bool> heard;
    std::unique_ptr<ui::TrayBackend> tray = ui::CreateSniTray([&](bool watcher) {
        std::lock_guard<std::mutex> lock(mutex);
        heard.push_back(watcher);
    });
    ASSERT_NE(tray, nullptr);
    auto hearing = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return heard;
    };
    ui::UseTrayBackend(std::move(tray));
    ASSERT_TRUE(Add(kTip));  // kept for a watcher to come
    for (int start = 0; start < 2; ++start) {
        TestWatcher watcher(Bus());
        ASSERT_TRUE(watcher.WaitForItems(1)) << start;
        const auto items = watcher.Items();
        ASSERT_EQ(items.size(), 1u) << start;
        EXPECT_EQ(watcher.Text(items[0], "Id"), "tavlin");
        EXPECT_TRUE(PumpUntil([&] { return hearing().size() == 2u + 2 * start; })) << start;
    }
    EXPECT_TRUE(PumpUntil([&] { return hearing().size() == 5; }));
    EXPECT_EQ(hearing(), (std::vector<bool>{false, true, false, true, false}));
}

TEST_F(SniTrayTest, TheItemCarriesTheIconAndTipAndItsClicksReachTheOwner) {
    TestWatcher watcher(Bus());
    std::unique_ptr<ui::TrayBackend> tray = ui::CreateSniTray();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->Name(), "sni");
    ui::UseTrayBackend(std::move(tray));
    ASSERT_TRUE(Add(kTip));
    ASSERT_TRUE(watcher.WaitForItems(1));
    ASSERT_EQ(watcher.Items().size(), 1u);
    const auto item = watcher.Items()[0];

    // The title is the program's short name; the tip (of several lines) is the tool tip's.
    EXPECT_EQ(watcher.Text(item, "Title"), "Tavlin");
    EXPECT_EQ(watcher.ToolTip(item), kTip);
    // The pixels as the item gives them: ARGB, straight alpha, in network order.
    GVariant* pixmaps = watcher.Property(item, "IconPixmap");
    ASSERT_NE(pixmaps, nullptr);
    ASSERT_EQ(g_variant_n_children(pixmaps), 1u);
    gint32 width = 0, height = 0;
    GVariant* bytes = nullptr;
    g_variant_get_child(pixmaps, 0, "(ii@ay)", &width, &height, &bytes);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    gsize size = 0;
    const auto* data = static_cast<const uint8_t*>(g_variant_get_fixed_array(bytes, &size, 1));
    EXPECT_EQ(std::vector<uint8_t>(data, data + size),
              (std::vector<uint8_t>{0xFF, 0x20, 0x60, 0xC0, 0x80, 0x1F, 0x3F, 0x5F}));
    g_variant_unref(bytes);
    g_variant_unref(pixmaps);

    ASSERT_TRUE(watcher.Call(item, "Activate", 30, 40));
    ASSERT_TRUE(PumpUntil([] { return gClicks.size() == 2; }));
    EXPECT_EQ(gClicks[0].first, static_cast<ui::LPARAM>(win::WM_LBUTTONDOWN));
    EXPECT_EQ(gClicks[1].first, static_cast<ui::LPARAM>(win::WM_LBUTTONUP));
    EXPECT_EQ(gClicks[1].second.x, 30);
    EXPECT_EQ(gClicks[1].second.y, 40);
    ASSERT_TRUE(watcher.Call(item, "ContextMenu", 50, 60));
    ASSERT_TRUE(PumpUntil([] { return gClicks.size() == 4; }));
    EXPECT_EQ(gClicks[3].first, static_cast<ui::LPARAM>(win::WM_RBUTTONUP));
    EXPECT_EQ(gClicks[3].second.x, 50);

    ui::NOTIFYICONDATA change;
    change.hWnd = mOwner;
    change.uID = kIconId;
    change.uFlags = ui::NIF_TIP;
    change.szTip = "new tip";
    ASSERT_TRUE(ui::Shell_NotifyIcon(ui::NIM_MODIFY, &change));
    EXPECT_EQ(watcher.ToolTip(item), "new tip");
    EXPECT_EQ(watcher.Text(item, "Title"), "Tavlin");

    ASSERT_TRUE(ui::Shell_NotifyIcon(ui::NIM_DELETE, &change));
    EXPECT_EQ(watcher.Property(item, "Title"), nullptr);
}

}  // namespace
