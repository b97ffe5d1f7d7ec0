#include "platform/sys/SecretStore.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/sys/Process.h"
#include "tests/ScopedEnv.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TempFolder.h"

namespace {

// The test program's private session bus with the desktop's keyring daemon on it, its keyrings in a
// scratch home; one for the whole test program (the process keeps its first bus connection).
class KeyringBus {
public:
    static KeyringBus& Get() {
        static KeyringBus bus;
        return bus;
    }
    bool Ready() const { return mReady; }
    const std::string& Why() const { return mWhy; }

private:
    KeyringBus() {
        mRoot = mTemp.Dir();
        std::filesystem::create_directories(mRoot + "/run");
        std::filesystem::permissions(mRoot + "/run", std::filesystem::perms::owner_all);
        const std::string& address = tavlin::test::PrivateBusAddress();
        if (address.empty()) {
            mWhy = "dbus-daemon is not available";
            return;
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        // The password of the login keyring that the daemon makes and unlocks.
        std::ofstream(mRoot + "/password") << "test";
        mDaemon = sys::StartProcess(
            {"/bin/sh", "-c",
             "exec gnome-keyring-daemon --foreground --unlock --components=secrets <\"$HOME/password\" "
             ">/dev/null 2>&1"},
            {"HOME=" + mRoot, "XDG_DATA_HOME=" + mRoot + "/data", "XDG_RUNTIME_DIR=" + mRoot + "/run",
             "DBUS_SESSION_BUS_ADDRESS=" + address});
        GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        for (int i = 0; connection && i < 3000 && !mReady; ++i) {
            GVariant* reply = g_dbus_connection_call_sync(
                connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            gboolean owned = FALSE;
            if (reply) {
                g_variant_get(reply, "(b)", &owned);
                g_variant_unref(reply);
            }
            mReady = owned;
            if (!mReady) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (connection) g_object_unref(connection);
        if (!mReady) mWhy = "gnome-keyring-daemon did not come up on the private bus";
    }
    ~KeyringBus() {
        if (mDaemon > 0) {
            kill(mDaemon, SIGTERM);
            sys::WaitProcess(mDaemon, 30000);
        }
    }

    tavlin::test::TempFolder mTemp{"tavlin-keyring"};
    std::string mRoot;
    pid_t mDaemon = -1;
    bool mReady = false;
    std::string mWhy;
};

TEST(SecretStore, TheSecretServiceKeepsAPasswordByAccount) {
    KeyringBus& bus = KeyringBus::Get();
    if (!bus.Ready()) GTEST_SKIP() << bus.Why();
    std::unique_ptr<sys::SecretStore> store = sys::CreateSecretServiceStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Lookup("ana"), std::nullopt);
    ASSERT_TRUE(store->Store("ana", "pa55 word 塔"));
    ASSERT_TRUE(store->Store("bo", "other"));
    EXPECT_EQ(store->Lookup("ana"), "pa55 word 塔");
    ASSERT_TRUE(store->Store("ana", "changed"));
    EXPECT_EQ(store->Lookup("ana"), "changed");
    EXPECT_TRUE(store->Clear("ana"));
    EXPECT_EQ(store->Lookup("ana"), std::nullopt);
    EXPECT_EQ(store->Lookup("bo"), "other");
    EXPECT_TRUE(store->Clear("bo"));
}

TEST(SecretStore, WithoutASessionBusThereIsNoStore) {
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", nullptr);
    ScopedEnv runtime("XDG_RUNTIME_DIR", "/nonexistent");
    EXPECT_EQ(sys::CreateSecretServiceStore(), nullptr);
}

}  // namespace
