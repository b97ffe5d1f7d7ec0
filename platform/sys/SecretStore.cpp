/*
 * Talks to the desktop's secret service on a thread with its own GLib main loop and hands the
 * answers back to the caller's thread. Store, Lookup and Clear wrap their libsecret call in a
 * function that Queue posts to the loop, where StartNext starts one at a time. When libsecret is
 * done, Finished runs the call's reader, which leaves an answer through Answered, and then starts
 * the next call. RunAnswers later runs the answers on the caller's thread. The loop's state needs
 * no lock because only that thread touches it; mMutex guards the answers and their count.
 */
#include "platform/sys/SecretStore.h"

#include <libsecret/secret.h>

#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/sys/SessionBus.h"

namespace sys {
namespace {

const SecretSchema* LoginSchema() {
    // Static, so it outlives the asynchronous calls that use it. "account" is the attribute a
    // secret is found by, and the null name ends the attribute list.
    static const SecretSchema schema = {
        "org.tavlin.SavedLogin",
        SECRET_SCHEMA_NONE,
        {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

// Nothing on the bus took the call: the service is missing, cannot start or went away.
bool NoServiceError(const GError* error) {
    if (!error) return false;
    // Error codes have a meaning only within their domain, so the domain is checked before the
    // code.
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
            case G_DBUS_ERROR_SERVICE_UNKNOWN:
            case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
            case G_DBUS_ERROR_NO_SERVER:
            case G_DBUS_ERROR_DISCONNECTED:
            // A service that is there but does not reply in time is treated like a missing one.
            case G_DBUS_ERROR_NO_REPLY:
            case G_DBUS_ERROR_TIMEOUT:
            case G_DBUS_ERROR_TIMED_OUT:
            case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
            case G_DBUS_ERROR_SPAWN_FAILED:
            case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
            case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
                return true;
            default:
                return false;
        }
    }
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
           g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED);
}

SecretStore::Answer AnswerOf(bool done, const GError* error) {
    // A call that failed without giving an error falls through to Refused, because NoServiceError
    // is false for null.
    if (done && !error) return SecretStore::Answer::Kept;
    return NoServiceError(error) ? SecretStore::Answer::NoService : SecretStore::Answer::Refused;
}

// Runs libsecret's asynchronous calls on a private main loop of its own thread, one after the other
// in the order they were made (a store and a clear of one account never cross); each call's answer
// waits in a queue for the caller's thread.
class SecretServiceStore : public SecretStore {
public:
    SecretServiceStore()
        : mContext(g_main_context_new()), mLoop(g_main_loop_new(mContext, FALSE)), mCancel(g_cancellable_new()) {
        // Started in the body, when all members exist: mThread is declared before the queues and
        // the mutex that the loop's work uses.
        mThread = std::thread([this] {
            // Asynchronous calls report to the thread-default context of the thread that starts
            // them; this makes that the private loop instead of the program's main one.
            g_main_context_push_thread_default(mContext);
            g_main_loop_run(mLoop);
            g_main_context_pop_thread_default(mContext);
        });
    }

    ~SecretServiceStore() override {
        // The cancelled calls end on the loop (freeing their records), then the loop stops.
        g_cancellable_cancel(mCancel);
        // Posted rather than done here, because g_main_loop_quit has no effect on a loop that has
        // not begun to run. With a call in flight the quit is left to Finished, so its record is
        // freed first.
        OnLoop([this] {
            mStopping = true;
            mQueued.clear();
            if (!mRunning) g_main_loop_quit(mLoop);
        });
        // The thread uses the context and the loop until it ends, so they are released only after
        // the join.
        mThread.join();
        g_object_unref(mCancel);
        g_main_loop_unref(mLoop);
        g_main_context_unref(mContext);
    }

    void Store(const std::string& account, const std::string& secret, Done done) override {
        // Copies the texts, since the call starts after Store has returned. It is mutable so that
        // `done` can be moved on, which works because each queued function runs once.
        Queue([this, account, secret, done = std::move(done)]() mutable {
            const std::string label = "Tavlin password of " + account;
            secret_password_store(LoginSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), mCancel,
                                  &SecretServiceStore::Finished,
                                  NewCall([this, done = std::move(done)](GAsyncResult* result) {
                                      // The reader runs on the loop's thread; it turns the result
                                      // into a plain Answer there, and `done` itself waits for
                                      // RunAnswers.
                                      GError* error = nullptr;
                                      const bool stored = secret_password_store_finish(result, &error);
                                      const Answer answer = AnswerOf(stored, error);
                                      g_clear_error(&error);
                                      Answered([done, answer] { done(answer); });
                                  }),
                                  "account", account.c_str(), nullptr);
        });
    }

    void Lookup(const std::string& account, Found found) override {
        Queue([this, account, found = std::move(found)]() mutable {
            secret_password_lookup(LoginSchema(), mCancel, &SecretServiceStore::Finished,
                                   NewCall([this, found = std::move(found)](GAsyncResult* result) {
                                       GError* error = nullptr;
                                       gchar* secret = secret_password_lookup_finish(result, &error);
                                       // The error is dropped: a failed lookup and an account
                                       // without a secret both reach the caller as no value.
                                       g_clear_error(&error);
                                       std::optional<std::string> text;
                                       if (secret) {
                                           text = secret;
                                           secret_password_free(secret);
                                       }
                                       Answered([found, text = std::move(text)] { found(text); });
                                   }),
                                   "account", account.c_str(), nullptr);
        });
    }

    void Clear(const std::string& account, Done done) override {
        Queue([this, account, done = std::move(done)]() mutable {
            secret_password_clear(LoginSchema(), mCancel, &SecretServiceStore::Finished,
                                  NewCall([this, done = std::move(done)](GAsyncResult* result) {
                                      GError* error = nullptr;
                                      secret_password_clear_finish(result, &error);
                                      // The finish call returns false when there was nothing to
                                      // remove. Passing true makes that count as Kept, so only an
                                      // error decides the answer.
                                      const Answer answer = AnswerOf(true, error);
                                      g_clear_error(&error);
                                      Answered([done, answer] { done(answer); });
                                  }),
                                  "account", account.c_str(), nullptr);
        });
    }

    size_t RunAnswers() override {
        std::deque<std::function<void()>> ready;
        {
            std::lock_guard lock(mMutex);
            // Takes the whole batch under the lock and runs it outside, so an answer may itself
            // call Store, Lookup or Clear, which lock mMutex again in Queue.
            ready.swap(mAnswers);
            mAwaited -= ready.size();
        }
        for (const auto& answer : ready) answer();
        std::lock_guard lock(mMutex);
        // Read again after the answers ran, so calls they made are counted: with 3 awaited and 2
        // answers ready, one of which makes a new call, the result is 2.
        return mAwaited;
    }

private:
    // One call in flight on the loop: what reads its result.
    struct Call {
        SecretServiceStore* store;
        std::function<void(GAsyncResult*)> finish;
    };

    static void Finished(GObject*, GAsyncResult* result, gpointer data) {
        // Takes back the record that NewCall gave to libsecret as a raw pointer, so it is freed on
        // every way out.
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        call->finish(result);
        SecretServiceStore* store = call->store;
        // Must be cleared before StartNext, which does nothing while a call is marked as running.
        store->mRunning = false;
        if (store->mStopping)
            g_main_loop_quit(store->mLoop);
        else
            store->StartNext();
    }

    // On the loop: the call's record, freed when it finishes.
    Call* NewCall(std::function<void(GAsyncResult*)> finish) {
        // Set while the libsecret call's arguments are being built, so the call is marked as
        // running before it begins.
        mRunning = true;
        return new Call{this, std::move(finish)};
    }

    // On the loop: starts the next queued call unless one runs.
    void StartNext() {
        if (mRunning || mQueued.empty()) return;
        // Moved to a local first, because pop_front destroys the element.
        std::function<void()> start = std::move(mQueued.front());
        mQueued.pop_front();
        start();
    }

    void Queue(std::function<void()> start) {
        {
            std::lock_guard lock(mMutex);
            // Counted before the work is posted, so mAwaited is never less than the number of
            // answers in mAnswers and the subtraction in RunAnswers cannot wrap.
            ++mAwaited;
        }
        OnLoop([this, start = std::move(start)]() mutable {
            // Drops a call that reaches the loop during the shutdown; its callback never runs.
            if (mStopping) return;
            mQueued.push_back(std::move(start));
            StartNext();
        });
    }

    void Answered(std::function<void()> answer) {
        std::lock_guard lock(mMutex);
        mAnswers.push_back(std::move(answer));
    }

    // Runs the work on the loop's thread, without waiting for it.
    void OnLoop(std::function<void()> work) {
        // Called from another thread, this attaches a one-time source to the context. The heap
        // copy of the work is deleted by the last function, also when the source is destroyed
        // without having run.
        g_main_context_invoke_full(
            mContext, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(work)),
            [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }

    // Declared before mLoop, which is built from it; members are initialised in the order of
    // declaration.
    GMainContext* mContext;
    GMainLoop* mLoop;
    GCancellable* mCancel;
    std::thread mThread;
    // The loop's own.
    std::deque<std::function<void()>> mQueued;
    // True from NewCall until Finished has read the result; this flag is what keeps calls from
    // overlapping.
    bool mRunning = false;
    bool mStopping = false;
    // Shared with the caller's thread.
    std::mutex mMutex;
    std::deque<std::function<void()>> mAnswers;
    // Calls whose answers RunAnswers has not taken yet, including those already waiting in
    // mAnswers.
    size_t mAwaited = 0;
};

}  // namespace

std::unique_ptr<SecretStore> CreateSecretServiceStore() {
    // Checked before any libsecret call, since GLib may otherwise try to start a bus of its own.
    if (!HasSessionBus()) return nullptr;
    return std::make_unique<SecretServiceStore>();
}

}  // namespace sys
