/*
 * Exercises the Secret Service store against a real gnome-keyring-daemon on a private session bus.
 * KeyringBus starts both on first use and keeps them until the program ends; tests that need them
 * skip with its reason when they are not available. Store, Lookup and Clear just queue work, and
 * their callbacks run inside RunAnswers on the calling thread, which Settle pumps until nothing is
 * outstanding. The keyring is shared between the tests, so they use different account names.
 */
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
#include <vector>

#include "platform/sys/Process.h"
#include "tests/ScopedEnv.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TempFolder.h"

namespace {

// The test program's private session bus with the desktop's keyring daemon on it, its keyrings in a
// scratch home; one for the whole test program (the process keeps its first bus connection).
class KeyringBus {
public:
    // Built on the first call, so a run that needs no keyring starts no daemon; destroyed at
    // program exit, which stops the daemon.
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
        // The runtime folder must be accessible to its owner alone, as the XDG rules demand.
        std::filesystem::permissions(mRoot + "/run", std::filesystem::perms::owner_all);
        const std::string& address = tavlin::test::PrivateBusAddress();
        if (address.empty()) {
            mWhy = "dbus-daemon is not available";
            return;
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        // The password of the login keyring that the daemon makes and unlocks.
        std::ofstream(mRoot + "/password") << "test";
        // The shell is there for the redirections: it feeds the password file to the daemon's
        // standard input, with HOME already pointing at the scratch folder. Its exec replaces the
        // shell, so mDaemon is the pid of the daemon itself and the SIGTERM in the destructor
        // reaches it.
        mDaemon = sys::StartProcess(
            {"/bin/sh", "-c",
             "exec gnome-keyring-daemon --foreground --unlock --components=secrets <\"$HOME/password\" "
             ">/dev/null 2>&1"},
            {"HOME=" + mRoot, "XDG_DATA_HOME=" + mRoot + "/data", "XDG_RUNTIME_DIR=" + mRoot + "/run",
             "DBUS_SESSION_BUS_ADDRESS=" + address});
        // GLib reads the bus address from the environment when it first connects, so the variable
        // has to be set before this call.
        GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        // The daemon is usable once it owns its name on the bus. Up to 3000 tries with 10 ms
        // between them give it about 30 seconds, plus the time of the calls.
        for (int i = 0; connection && i < 3000 && !mReady; ++i) {
            GVariant* reply = g_dbus_connection_call_sync(
                connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            // Stays FALSE when the call fails, which then counts as not ready and is tried again.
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
        // Still -1 when there was no bus or the daemon did not start; kill with -1 would signal
        // every process this user may signal.
        if (mDaemon > 0) {
            kill(mDaemon, SIGTERM);
            // Waits for the daemon to end before the members, and with them its home folder, are
            // destroyed.
            sys::WaitProcess(mDaemon, 30000);
        }
    }

    tavlin::test::TempFolder mTemp{"tavlin-keyring"};
    std::string mRoot;
    pid_t mDaemon = -1;
    bool mReady = false;
    std::string mWhy;
};

using Answer = sys::SecretStore::Answer;

// Runs the store's answers until it has answered every call; false after a (generous) minute.
bool Settle(sys::SecretStore& store) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // RunAnswers delivers the answers that have arrived and returns how many calls are still open;
    // zero ends the loop.
    while (store.RunAnswers() > 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The result is empty when no answer came in time, so a timeout cannot pass for any Answer.
std::optional<Answer> Stored(sys::SecretStore& store, const std::string& account, const std::string& secret) {
    std::optional<Answer> answer;
    store.Store(account, secret, [&](Answer given) { answer = given; });
    return Settle(store) ? answer : std::nullopt;
}

std::optional<Answer> Cleared(sys::SecretStore& store, const std::string& account) {
    std::optional<Answer> answer;
    store.Clear(account, [&](Answer given) { answer = given; });
    return Settle(store) ? answer : std::nullopt;
}

// An account without a password gives nullopt, handed through from the store.
std::optional<std::string> Found(sys::SecretStore& store, const std::string& account) {
    std::optional<std::string> found;
    store.Lookup(account, [&](std::optional<std::string> given) { found = std::move(given); });
    Settle(store);
    return found;
}

TEST(SecretStore, TheSecretServiceKeepsAPasswordByAccount) {
    KeyringBus& bus = KeyringBus::Get();
    if (!bus.Ready()) GTEST_SKIP() << bus.Why();
    std::unique_ptr<sys::SecretStore> store = sys::CreateSecretServiceStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(Found(*store, "ana"), std::nullopt);
    ASSERT_EQ(Stored(*store, "ana", "pa55 word 塔"), Answer::Kept);
    ASSERT_EQ(Stored(*store, "bo", "other"), Answer::Kept);
    EXPECT_EQ(Found(*store, "ana"), "pa55 word 塔");
    // Storing again under the same account replaces the password; the lookup must not find the old
    // one.
    ASSERT_EQ(Stored(*store, "ana", "changed"), Answer::Kept);
    EXPECT_EQ(Found(*store, "ana"), "changed");
    EXPECT_EQ(Cleared(*store, "ana"), Answer::Kept);
    EXPECT_EQ(Found(*store, "ana"), std::nullopt);
    // Clearing one account leaves the others alone.
    EXPECT_EQ(Found(*store, "bo"), "other");
    EXPECT_EQ(Cleared(*store, "bo"), Answer::Kept);
}

// The calls return at once; their answers run only on the caller's thread, in order, when it asks.
TEST(SecretStore, AnswersRunInOrderOnTheCallersThreadWhenItAsks) {
    KeyringBus& bus = KeyringBus::Get();
    if (!bus.Ready()) GTEST_SKIP() << bus.Why();
    std::unique_ptr<sys::SecretStore> store = sys::CreateSecretServiceStore();
    ASSERT_NE(store, nullptr);
    std::vector<std::string> heard;
    const std::thread::id caller = std::this_thread::get_id();
    // Records "?" if the callback runs on another thread, so the comparison below checks the
    // thread as well as the order.
    store->Store("cy", "first", [&](Answer) { heard.push_back(caller == std::this_thread::get_id() ? "stored" : "?"); });
    store->Lookup("cy", [&](std::optional<std::string> found) { heard.push_back(found.value_or("none")); });
    store->Clear("cy", [&](Answer) { heard.push_back("cleared"); });
    EXPECT_TRUE(heard.empty());
    ASSERT_TRUE(Settle(*store));
    // "first" in the middle shows that the lookup ran after the store and before the clear, though
    // all three were issued without waiting.
    EXPECT_EQ(heard, (std::vector<std::string>{"stored", "first", "cleared"}));
    // Unanswered calls are dropped with the store.
    store->Store("dy", "dropped", [&](Answer) { heard.push_back("late"); });
    // Destroyed with a call still open: its callback must not run, so the count stays at 3.
    store.reset();
    EXPECT_EQ(heard.size(), 3u);
}

TEST(SecretStore, WithoutASessionBusThereIsNoStore) {
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", nullptr);
    // Without an address GLib would look for a bus socket in the runtime folder, so that way is
    // closed too.
    ScopedEnv runtime("XDG_RUNTIME_DIR", "/nonexistent");
    EXPECT_EQ(sys::CreateSecretServiceStore(), nullptr);
}

}  // namespace
