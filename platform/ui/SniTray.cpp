// The StatusNotifierItem tray: each icon is an item on the session bus, registered with the desktop's
// StatusNotifierWatcher. The watcher's name is watched: whenever a watcher appears (a panel that
// starts late or restarts) every item registers with it again. The bus is served by a thread of its
// own with its own main context; clicks reach the owner as the callback message, as on the XEmbed
// tray. Supported: the icon's pixels, the tip as the item's tool tip, left, middle and right clicks.
// Missing: menus of the item's own (the owner opens its menu on the right click), scrolling.
#include <gio/gio.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sys/SessionBus.h"
#include "platform/ui/Log.h"
#include "platform/ui/Pictures.h"
#include "platform/ui/Tray.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"

namespace ui {
namespace {

// Serves both as the bus name to watch and as the interface name of the registration call.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr int kCallTimeoutMs = 5000;

// GDBus parses this into mInfo, and each item is exported with its first interface. A property or
// method added here needs its branch in OnProperty or OnMethod.
constexpr const char* kItemXml =
    "<node><interface name='org.kde.StatusNotifierItem'>"
    "<property name='Category' type='s' access='read'/>"
    "<property name='Id' type='s' access='read'/>"
    "<property name='Title' type='s' access='read'/>"
    "<property name='Status' type='s' access='read'/>"
    "<property name='IconName' type='s' access='read'/>"
    "<property name='IconPixmap' type='a(iiay)' access='read'/>"
    "<property name='ToolTip' type='(sa(iiay)ss)' access='read'/>"
    "<property name='ItemIsMenu' type='b' access='read'/>"
    "<method name='Activate'><arg name='x' type='i' direction='in'/><arg name='y' type='i' "
    "direction='in'/></method>"
    "<method name='SecondaryActivate'><arg name='x' type='i' direction='in'/>"
    "<arg name='y' type='i' direction='in'/></method>"
    "<method name='ContextMenu'><arg name='x' type='i' direction='in'/><arg name='y' type='i' "
    "direction='in'/></method>"
    "<method name='Scroll'><arg name='delta' type='i' direction='in'/>"
    "<arg name='orientation' type='s' direction='in'/></method>"
    "<signal name='NewTitle'/><signal name='NewIcon'/><signal name='NewToolTip'/>"
    "<signal name='NewStatus'><arg name='status' type='s'/></signal>"
    "</interface></node>";

// The icon's pixels as the item's pixmap list: one ARGB32 picture in network byte order.
GVariant* Pixmaps(HICON id) {
    GVariantBuilder list;
    // The builder is given the full array type, so it can also end with no pictures in it.
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
    Picture picture;
    // An unknown icon, an empty one or one whose pixel count doesn't match its size yields an
    // empty list.
    if (FindProgramPicture(true, id, &picture) && picture.size.cx > 0 && picture.size.cy > 0 &&
        picture.pixels.size() ==
            static_cast<size_t>(picture.size.cx) * static_cast<size_t>(picture.size.cy)) {
        std::vector<uint8_t> bytes;
        bytes.reserve(picture.pixels.size() * 4);
        for (uint32_t pixel : picture.pixels) {
            // Premultiplied in the program; the item's pixels are straight.
            const uint32_t alpha = pixel >> 24;
            auto straight = [alpha](uint32_t channel) {
                // Undoes the premultiplication: with alpha 128, a channel of 64 becomes 64 * 255 /
                // 128 = 127. Alpha 0 would divide by zero, and a channel above its alpha, such as
                // 200 with alpha 100, would give 510 without the cap.
                return static_cast<uint8_t>(alpha == 0 ? 0 : std::min<uint32_t>(255, channel * 255 / alpha));
            };
            // Alpha, red, green, blue, pushed byte by byte so the order doesn't depend on the
            // machine. The pixel 0x80402010 becomes 80 7F 3F 1F.
            bytes.push_back(static_cast<uint8_t>(alpha));
            bytes.push_back(straight((pixel >> 16) & 0xFF));
            bytes.push_back(straight((pixel >> 8) & 0xFF));
            bytes.push_back(straight(pixel & 0xFF));
        }
        // Copies the bytes, so the vector may go out of scope. The new value is floating, and the
        // builder takes it over through the @ in the format.
        GVariant* data = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
        g_variant_builder_add(&list, "(ii@ay)", static_cast<gint32>(picture.size.cx),
                              static_cast<gint32>(picture.size.cy), data);
    }
    return g_variant_builder_end(&list);
}

// The public methods hand their work to the bus thread through RunOnLoop and block until it is
// done. The D-Bus callbacks run on that same thread, so mItems and mWatcherOwner need no mutex.
class SniTray : public TrayBackend {
public:
    // Null when there is no session bus.
    static std::unique_ptr<SniTray> Create(std::function<void(bool)> onWatcher) {
        if (!sys::HasSessionBus()) return nullptr;
        auto tray = std::unique_ptr<SniTray>(new SniTray(std::move(onWatcher)));
        bool ready = false;
        // Connect must run on the bus thread: GDBus delivers the callbacks of a name watch to the
        // thread-default context of the thread that set it up.
        tray->RunOnLoop([&] { ready = tray->Connect(); });
        // The thread is already running here, so the destructor still has to stop it. It copes
        // with a Connect that stopped halfway, hence its null checks.
        if (!ready) return nullptr;
        return tray;
    }

    ~SniTray() override {
        // Torn down on the bus thread, where no callback can be running at the same time. The
        // session connection is shared within the process and may outlive this reference, so the
        // watch and the objects, which hold a pointer to this tray, are removed explicitly.
        RunOnLoop([this] {
            if (mWatch) g_bus_unwatch_name(mWatch);
            mWatch = 0;
            for (auto& [key, item] : mItems)
                g_dbus_connection_unregister_object(mConnection, item.registration);
            mItems.clear();
            if (mConnection) g_object_unref(mConnection);
            mConnection = nullptr;
            if (mInfo) g_dbus_node_info_unref(mInfo);
            mInfo = nullptr;
            // Quit comes last, and the loop returns after this callback, so RunOnLoop still gets
            // its finished flag.
            g_main_loop_quit(mLoop);
        });
        // The thread uses the loop and the context until it ends, so both are released after the
        // join.
        mThread.join();
        g_main_loop_unref(mLoop);
        g_main_context_unref(mContext);
    }

    std::string Name() const override { return "sni"; }

    bool Add(const TrayIconState& icon) override {
        bool added = false;
        RunOnLoop([&] { added = AddOnLoop(icon); });
        return added;
    }

    bool Modify(const TrayIconState& icon) override {
        bool found = false;
        RunOnLoop([&] {
            auto item = mItems.find({icon.owner, icon.id});
            if (item == mItems.end()) return;
            found = true;
            const TrayIconState old = item->second.state;
            // The new state is stored before the signals go out: they carry no data, and a host
            // that reads the property afterwards must get the new value. The old state is copied
            // first for the comparison. A changed callback message needs no signal, as OnMethod
            // reads it at each click.
            item->second.state = icon;
            const std::string& path = item->second.path;
            if (old.icon != icon.icon) Emit(path, "NewIcon");
            if (old.tip != icon.tip) Emit(path, "NewToolTip");
        });
        return found;
    }

    bool Delete(HWND owner, UINT id) override {
        bool found = false;
        RunOnLoop([&] {
            auto item = mItems.find({owner, id});
            if (item == mItems.end()) return;
            found = true;
            // Unregistered before the item is erased, as its registration id is stored there.
            g_dbus_connection_unregister_object(mConnection, item->second.registration);
            mItems.erase(item);
        });
        return found;
    }

private:
    struct Item {
        TrayIconState state;
        std::string path;
        guint registration = 0;
    };
    using Key = std::pair<HWND, UINT>;

    explicit SniTray(std::function<void(bool)> onWatcher)
        : mOnWatcher(std::move(onWatcher)), mContext(g_main_context_new()), mLoop(g_main_loop_new(mContext, FALSE)) {
        // Started in the constructor's body, when all members are initialised. The context is made
        // the thread's default so that GDBus calls made there deliver their callbacks to this
        // loop.
        mThread = std::thread([this] {
            g_main_context_push_thread_default(mContext);
            g_main_loop_run(mLoop);
            g_main_context_pop_thread_default(mContext);
        });
    }

    // Runs the work on the bus thread and waits for it.
    void RunOnLoop(std::function<void()> work) {
        // Lives on the caller's stack, which is sound because RunOnLoop doesn't return before
        // finished is set.
        struct Call {
            std::function<void()> work;
            std::mutex mutex;
            std::condition_variable done;
            bool finished = false;
        } call{std::move(work), {}, {}, false};
        // Work sent before the loop has started waits in the context. On the bus thread itself the
        // callback runs at once, and the wait below finds finished already set.
        g_main_context_invoke(
            mContext,
            [](gpointer data) -> gboolean {
                auto* c = static_cast<Call*>(data);
                c->work();
                // The lock is held across notify_one: otherwise the waiter could see finished,
                // return and destroy the condition variable while it is still being notified.
                std::lock_guard<std::mutex> lock(c->mutex);
                c->finished = true;
                c->done.notify_one();
                return G_SOURCE_REMOVE;
            },
            &call);
        std::unique_lock<std::mutex> lock(call.mutex);
        call.done.wait(lock, [&] { return call.finished; });
    }

    // Connects and starts watching the watcher's name; the watcher there now is known on return.
    bool Connect() {
        mConnection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!mConnection) return false;
        mInfo = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
        if (!mInfo) return false;
        // Asked synchronously so that mOnWatcher gets a first answer before Create returns. With
        // no watcher running the bus replies with an error, reply is null and the owner stays
        // empty.
        GVariant* reply = g_dbus_connection_call_sync(
            mConnection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
            g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
            nullptr, nullptr);
        if (reply) {
            const gchar* owner = nullptr;
            g_variant_get(reply, "(&s)", &owner);
            // The & in the format borrows the string from the reply, so it is copied before the
            // reply is released.
            mWatcherOwner = owner;
            g_variant_unref(reply);
        }
        // The thread that called Create is blocked at this point, so the callback must not wait
        // for it or for a lock it holds.
        if (mOnWatcher) mOnWatcher(!mWatcherOwner.empty());
        mWatch = g_bus_watch_name_on_connection(mConnection, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                &SniTray::OnWatcherAppeared, &SniTray::OnWatcherVanished, this,
                                                nullptr);
        return true;
    }

    static void OnWatcherAppeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer self) {
        auto* tray = static_cast<SniTray*>(self);
        // The watch reports the current owner once after it is set up. Connect has already
        // announced that one, and a second report would repeat the callback.
        if (tray->mWatcherOwner == owner) return;  // the one found at the start
        tray->mWatcherOwner = owner;
        for (const auto& [key, item] : tray->mItems) tray->Register(item.path);
        if (tray->mOnWatcher) tray->mOnWatcher(true);
    }

    static void OnWatcherVanished(GDBusConnection*, const gchar*, gpointer self) {
        auto* tray = static_cast<SniTray*>(self);
        // The watch also reports at its start that there is no owner, which Connect has already
        // announced.
        if (tray->mWatcherOwner.empty()) return;
        tray->mWatcherOwner.clear();
        if (tray->mOnWatcher) tray->mOnWatcher(false);
    }

    // Registers the item with the watcher there is now, without waiting for its answer: a watcher may
    // ask the item for its properties before it answers.
    void Register(const std::string& path) {
        // Without a watcher the item just stays exported; OnWatcherAppeared registers it later.
        if (mWatcherOwner.empty()) return;
        g_dbus_connection_call(
            mConnection, mWatcherOwner.c_str(), kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
            g_variant_new("(s)", path.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
            [](GObject* connection, GAsyncResult* result, gpointer) {
                GError* error = nullptr;
                GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &error);
                if (reply) g_variant_unref(reply);
                if (error) Log(LogLevel::Error, std::string("tray: the item could not register: ") + error->message);
                g_clear_error(&error);
            },
            nullptr);
    }

    // Exports the item; it registers with the watcher when there is one, now or later.
    bool AddOnLoop(const TrayIconState& icon) {
        // A second Add with the same owner and id fails and leaves the first item as it was;
        // changes go through Modify.
        if (mItems.count({icon.owner, icon.id})) return false;
        // The number only grows, so an icon deleted and added again gets a new path, and late
        // calls to the old path don't reach it.
        Item item{icon, "/org/tavlin/StatusNotifierItem/" + std::to_string(++mNextPath), 0};
        static const GDBusInterfaceVTable kVTable = {&SniTray::OnMethod, &SniTray::OnProperty, nullptr, {}};
        item.registration = g_dbus_connection_register_object(
            mConnection, item.path.c_str(), mInfo->interfaces[0], &kVTable, this, nullptr, nullptr);
        // GDBus returns 0 on failure; nothing has been stored by then.
        if (!item.registration) return false;
        // May precede the insertion: the watcher's questions are served by this same thread, after
        // this function has returned and the item is in mItems. It must precede the move, which
        // takes the path away.
        Register(item.path);
        mItems.emplace(Key{icon.owner, icon.id}, std::move(item));
        return true;
    }

    void Emit(const std::string& path, const char* signal) {
        g_dbus_connection_emit_signal(mConnection, nullptr, path.c_str(), kItemInterface, signal, nullptr,
                                      nullptr);
    }

    // Bus calls name the path while the map is keyed by owner and id, hence the scan. The pointer
    // is valid until the item is erased.
    const Item* FindByPath(const char* path) const {
        for (const auto& [key, item] : mItems)
            if (item.path == path) return &item;
        return nullptr;
    }

    static GVariant* OnProperty(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                                const gchar* name, GError** error, gpointer self) {
        auto* tray = static_cast<SniTray*>(self);
        const Item* item = tray->FindByPath(path);
        if (!item) {
            // GDBus requires the error to be set whenever a property getter returns null.
            g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "no such item");
            return nullptr;
        }
        const std::string_view property = name;
        if (property == "Category") return g_variant_new_string("ApplicationStatus");
        if (property == "Id") return g_variant_new_string("tavlin");
        if (property == "Title") return g_variant_new_string("Tavlin");
        if (property == "Status") return g_variant_new_string("Active");
        if (property == "IconName") return g_variant_new_string("");
        if (property == "ItemIsMenu") return g_variant_new_boolean(FALSE);
        if (property == "IconPixmap") return Pixmaps(item->state.icon);
        if (property == "ToolTip") {
            // An empty array has no element to take its type from, so the type is given
            // explicitly.
            GVariant* none = g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
            return g_variant_new("(s@a(iiay)ss)", "", none, item->state.tip.c_str(), "");
        }
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
        return nullptr;
    }

    static void OnMethod(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* method,
                         GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        auto* tray = static_cast<SniTray*>(self);
        const Item* item = tray->FindByPath(path);
        const std::string_view name = method;
        // Both stay 0 for Scroll, which is then answered without posting anything.
        UINT down = 0, up = 0;
        if (name == "Activate") {
            down = win::WM_LBUTTONDOWN;
            up = win::WM_LBUTTONUP;
        } else if (name == "ContextMenu") {
            down = win::WM_RBUTTONDOWN;
            up = win::WM_RBUTTONUP;
        } else if (name == "SecondaryActivate") {
            down = win::WM_MBUTTONDOWN;
            up = win::WM_MBUTTONUP;
        }
        if (item && up && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ii)"))) {
            gint32 x = 0, y = 0;
            g_variant_get(parameters, "(ii)", &x, &y);
            const TrayIconState icon = item->state;
            // The pointer is moved to the click first, because the messages below carry no
            // position: their parameters are the icon's id and the mouse message.
            win::InjectMouseMove({x, y});
            // Posted, not called directly, as this is the bus thread. One bus call stands for a
            // whole click, so the press and the release follow each other.
            win::PostMessage(icon.owner, icon.callbackMessage, icon.id, static_cast<LPARAM>(down));
            win::PostMessage(icon.owner, icon.callbackMessage, icon.id, static_cast<LPARAM>(up));
        }
        // Sent in every case, even for an unknown path, or the caller would wait for its timeout.
        // It also gives up the invocation, which must not be used afterwards.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    std::function<void(bool)> mOnWatcher;  // called on the bus thread
    // Declared before mLoop, which is built from it: members are initialised in order of
    // declaration.
    GMainContext* mContext;
    GMainLoop* mLoop;
    std::thread mThread;
    GDBusConnection* mConnection = nullptr;
    GDBusNodeInfo* mInfo = nullptr;
    // Used on the bus thread only.
    guint mWatch = 0;
    std::string mWatcherOwner;  // the watcher's unique name, empty while there is none
    std::map<Key, Item> mItems;
    unsigned mNextPath = 0;
};

}  // namespace

std::unique_ptr<TrayBackend> CreateSniTray(std::function<void(bool)> onWatcher) {
    return SniTray::Create(std::move(onWatcher));
}

}  // namespace ui
