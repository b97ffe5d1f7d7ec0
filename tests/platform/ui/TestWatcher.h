/*
 * Plays the watcher side of the StatusNotifier protocol so that tests can look at a tray item from
 * outside. The constructor connects to the bus, exports the watcher object, asks for the watcher's
 * name and starts a thread that runs the main loop. Registrations arrive on that thread and are
 * stored under a mutex, while the test thread waits for them and then queries or clicks the items
 * with blocking calls. Destroying the object takes the watcher off the bus.
 */
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// GDBus checks incoming calls against this description, so OnMethod gets only the one declared
// method, with a single string.
inline constexpr const char* kWatcherXml =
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
        // GDBus delivers an object's calls to the context that is the thread's default when the
        // object is registered, so this has to come before the registration.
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
        // The name is requested after the object is registered, so a program that sees the name
        // appear finds the object there. Calls that come before the loop runs wait in the context.
        GVariant* reply = g_dbus_connection_call_sync(
            mConnection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply) g_variant_unref(reply);
        // The context must be released here, since the new thread can make it its own default only
        // when no other thread owns it.
        g_main_context_pop_thread_default(mContext);
        mThread = std::thread([this] {
            g_main_context_push_thread_default(mContext);
            g_main_loop_run(mLoop);
            g_main_context_pop_thread_default(mContext);
        });
    }
    // The loop is stopped and its thread joined first, so that no OnMethod runs while the members
    // go away. Closing the connection then makes the bus give up the name, which is how others
    // learn that the watcher has ended.
    ~TestWatcher() {
        g_main_loop_quit(mLoop);
        mThread.join();
        g_dbus_connection_close_sync(mConnection, nullptr, nullptr);
        g_object_unref(mConnection);
        g_dbus_node_info_unref(mInfo);
        g_main_loop_unref(mLoop);
        g_main_context_unref(mContext);
    }

    // Registered items: the sender's bus name and the object path it gave.
    using Item = std::pair<std::string, std::string>;
    std::vector<Item> Items() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mItems;
    }

    // Waits (at most thirty seconds) until that many items have registered.
    bool WaitForItems(size_t count) {
        std::unique_lock<std::mutex> lock(mMutex);
        // Gives the condition's last value, so a timeout returns false and items already there
        // return at once.
        return mRegistered.wait_for(lock, std::chrono::seconds(30), [&] { return mItems.size() >= count; });
    }

    // An item's property, or null; the caller unrefs it.
    GVariant* Property(const Item& item, const char* name) {
        // Blocks the calling thread for up to 5 seconds without running its main context, so the
        // item has to be served from another thread. An error or a timeout gives null.
        GVariant* reply = g_dbus_connection_call_sync(
            mConnection, item.first.c_str(), item.second.c_str(), "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (!reply) return nullptr;
        GVariant* value = nullptr;
        // Takes a reference of its own to the inner value, so the reply can be released before the
        // value is returned.
        g_variant_get(reply, "(v)", &value);
        g_variant_unref(reply);
        return value;
    }

    // A string property, or empty.
    std::string Text(const Item& item, const char* name) {
        GVariant* value = Property(item, name);
        if (!value) return {};
        std::string text = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? g_variant_get_string(value, nullptr) : "";
        g_variant_unref(value);
        return text;
    }

    // The text of the item's tool tip, or empty.
    std::string ToolTip(const Item& item) {
        GVariant* value = Property(item, "ToolTip");
        if (!value) return {};
        const gchar* text = "";
        // Child 2 is the first string after the icon array. "&s" borrows the text from the value,
        // so it is copied before the value is released.
        if (g_variant_is_of_type(value, G_VARIANT_TYPE("(sa(iiay)ss)"))) g_variant_get_child(value, 2, "&s", &text);
        std::string tip = text;
        g_variant_unref(value);
        return tip;
    }

    // Calls one of the item's click methods with a point; false when the call fails.
    bool Call(const Item& item, const char* method, int x, int y) {
        GVariant* reply = g_dbus_connection_call_sync(mConnection, item.first.c_str(), item.second.c_str(),
                                                      "org.kde.StatusNotifierItem", method, g_variant_new("(ii)", x, y),
                                                      nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (!reply) return false;
        g_variant_unref(reply);
        return true;
    }

private:
    static void OnMethod(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                         GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        // Runs on the loop thread; self is the pointer passed at registration.
        auto* watcher = static_cast<TestWatcher*>(self);
        const gchar* service = nullptr;
        g_variant_get(parameters, "(&s)", &service);
        {
            // The lock ends before the notification, so a woken waiter can take it at once. The
            // borrowed strings are copied into the pair.
            std::lock_guard<std::mutex> lock(watcher->mMutex);
            watcher->mItems.emplace_back(sender, service);
        }
        watcher->mRegistered.notify_all();
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    GMainContext* mContext;
    GMainLoop* mLoop;
    GDBusConnection* mConnection = nullptr;
    GDBusNodeInfo* mInfo = nullptr;
    std::thread mThread;
    // Guards mItems, which the loop thread fills and the test thread reads.
    std::mutex mMutex;
    std::condition_variable mRegistered;
    std::vector<Item> mItems;
};

