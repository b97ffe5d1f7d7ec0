#include <gio/gio.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/Pictures.h"
#include "platform/ui/Tray.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

constexpr ui::UINT kCallback = 1152;
constexpr ui::UINT kIconId = 101;
constexpr ui::HICON kIcon = 4102;
const std::string kTip = "塔维林 tip";

std::vector<std::pair<ui::LPARAM, win::POINT>> gClicks;

win::LRESULT OwnerProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == kCallback && wParam == kIconId) {
        win::POINT at{};
        win::GetCursorPos(&at);
        gClicks.emplace_back(lParam, at);
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

constexpr const char* kWatcherXml =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg name='service' type='s' direction='in'/></method>"
    "</interface></node>";

// A small StatusNotifierWatcher on a private session bus: it takes the watcher's name and keeps the
// items that register, as sender and object path. It serves the bus from a thread of its own.
class TestWatcher {
public:
    explicit TestWatcher(const std::string& address) {
        mContext = g_main_context_new();
        mLoop = g_main_loop_new(mContext, FALSE);
        g_main_context_push_thread_default(mContext);
        mConnection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        mInfo = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
        static const GDBusInterfaceVTable kVTable = {&TestWatcher::OnMethod, nullptr, nullptr, {}};
        g_dbus_connection_register_object(mConnection, "/StatusNotifierWatcher", mInfo->interfaces[0],
                                          &kVTable, this, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(
            mConnection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply) g_variant_unref(reply);
        g_main_context_pop_thread_default(mContext);
        mThread = std::thread([this] {
            g_main_context_push_thread_default(mContext);
            g_main_loop_run(mLoop);
            g_main_context_pop_thread_default(mContext);
        });
    }
    ~TestWatcher() {
        g_main_loop_quit(mLoop);
        mThread.join();
        g_dbus_connection_close_sync(mConnection, nullptr, nullptr);
        g_object_unref(mConnection);
        g_dbus_node_info_unref(mInfo);
        g_main_loop_unref(mLoop);
        g_main_context_unref(mContext);
    }

    std::vector<std::pair<std::string, std::string>> Items() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mItems;
    }

private:
    static void OnMethod(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                         GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        auto* watcher = static_cast<TestWatcher*>(self);
        const gchar* service = nullptr;
        g_variant_get(parameters, "(&s)", &service);
        {
            std::lock_guard<std::mutex> lock(watcher->mMutex);
            watcher->mItems.emplace_back(sender, service);
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    GMainContext* mContext;
    GMainLoop* mLoop;
    GDBusConnection* mConnection = nullptr;
    GDBusNodeInfo* mInfo = nullptr;
    std::thread mThread;
    std::mutex mMutex;
    std::vector<std::pair<std::string, std::string>> mItems;
};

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
        mCaller = g_dbus_connection_new_for_address_sync(
            g_test_dbus_get_bus_address(Bus()),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        ASSERT_NE(mCaller, nullptr);
    }
    void TearDown() override {
        ui::UseTrayBackend(nullptr);
        if (mCaller) {
            g_dbus_connection_close_sync(mCaller, nullptr, nullptr);
            g_object_unref(mCaller);
        }
        UiTest::TearDown();
    }

    static GTestDBus* Bus() {
        static GTestDBus* bus = [] {
            GTestDBus* made = g_test_dbus_new(G_TEST_DBUS_NONE);
            g_test_dbus_up(made);  // sets DBUS_SESSION_BUS_ADDRESS
            return g_test_dbus_get_bus_address(made) ? made : nullptr;
        }();
        return bus;
    }

    template <class Condition>
    bool WaitUntil(Condition condition) {
        for (int i = 0; i < 3000; ++i) {
            Pump();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    GVariant* Property(const std::pair<std::string, std::string>& item, const char* name) {
        GVariant* reply = g_dbus_connection_call_sync(
            mCaller, item.first.c_str(), item.second.c_str(), "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (!reply) return nullptr;
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        g_variant_unref(reply);
        return value;
    }

    void Call(const std::pair<std::string, std::string>& item, const char* method, int x, int y) {
        GVariant* reply = g_dbus_connection_call_sync(
            mCaller, item.first.c_str(), item.second.c_str(), "org.kde.StatusNotifierItem", method,
            g_variant_new("(ii)", x, y), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        ASSERT_NE(reply, nullptr) << method;
        g_variant_unref(reply);
    }

    bool Add(const std::string& tip) {
        ui::NOTIFYICONDATA data;
        data.hWnd = mOwner;
        data.uID = kIconId;
        data.uFlags = ui::NIF_MESSAGE | ui::NIF_ICON | ui::NIF_TIP;
        data.uCallbackMessage = kCallback;
        data.hIcon = kIcon;
        data.szTip = tip;
        return ui::Shell_NotifyIcon(ui::NIM_ADD, &data);
    }

    win::HWND mOwner = nullptr;
    GDBusConnection* mCaller = nullptr;
};

TEST_F(SniTrayTest, WithoutAWatcherThereIsNoItemTray) {
    EXPECT_EQ(ui::CreateSniTray(), nullptr);
}

TEST_F(SniTrayTest, TheItemCarriesTheIconAndTipAndItsClicksReachTheOwner) {
    TestWatcher watcher(g_test_dbus_get_bus_address(Bus()));
    std::unique_ptr<ui::TrayBackend> tray = ui::CreateSniTray();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->Name(), "sni");
    ui::UseTrayBackend(std::move(tray));
    ASSERT_TRUE(Add(kTip));
    ASSERT_EQ(watcher.Items().size(), 1u);
    const auto item = watcher.Items()[0];

    GVariant* title = Property(item, "Title");
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(g_variant_get_string(title, nullptr), kTip.c_str());
    g_variant_unref(title);
    GVariant* tip = Property(item, "ToolTip");
    ASSERT_NE(tip, nullptr);
    const gchar* tipTitle = nullptr;
    g_variant_get_child(tip, 2, "&s", &tipTitle);
    EXPECT_STREQ(tipTitle, kTip.c_str());
    g_variant_unref(tip);
    // The pixels as the item gives them: ARGB, straight alpha, in network order.
    GVariant* pixmaps = Property(item, "IconPixmap");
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

    Call(item, "Activate", 30, 40);
    ASSERT_TRUE(WaitUntil([] { return gClicks.size() == 2; }));
    EXPECT_EQ(gClicks[0].first, static_cast<ui::LPARAM>(win::WM_LBUTTONDOWN));
    EXPECT_EQ(gClicks[1].first, static_cast<ui::LPARAM>(win::WM_LBUTTONUP));
    EXPECT_EQ(gClicks[1].second.x, 30);
    EXPECT_EQ(gClicks[1].second.y, 40);
    Call(item, "ContextMenu", 50, 60);
    ASSERT_TRUE(WaitUntil([] { return gClicks.size() == 4; }));
    EXPECT_EQ(gClicks[3].first, static_cast<ui::LPARAM>(win::WM_RBUTTONUP));
    EXPECT_EQ(gClicks[3].second.x, 50);

    ui::NOTIFYICONDATA change;
    change.hWnd = mOwner;
    change.uID = kIconId;
    change.uFlags = ui::NIF_TIP;
    change.szTip = "new tip";
    ASSERT_TRUE(ui::Shell_NotifyIcon(ui::NIM_MODIFY, &change));
    GVariant* changed = Property(item, "Title");
    ASSERT_NE(changed, nullptr);
    EXPECT_STREQ(g_variant_get_string(changed, nullptr), "new tip");
    g_variant_unref(changed);

    ASSERT_TRUE(ui::Shell_NotifyIcon(ui::NIM_DELETE, &change));
    EXPECT_EQ(Property(item, "Title"), nullptr);
}

}  // namespace
