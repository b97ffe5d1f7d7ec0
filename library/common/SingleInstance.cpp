/*
 * Decides at start-up whether this process may go on as the client, using a named mutex to detect
 * one that is already running. Check parses the arguments, takes the mutex through Holder and,
 * when another process already has it, hands an action to that client's window by Forward. The
 * holder and the flags are process-wide variables. Check goes before Forwarded, NoLock and
 * GetCommandLine, which just report what it left behind; CloseMutex and ReopenMutex later work on
 * the same holder.
 */
#include "library/common/SingleInstance.h"

#include <cstdio>
#include <memory>
#include <string>

#include "library/common/CommandLine.h"
#include "library/common/ForwardedAction.h"
#include "library/common/IniConfig.h"
#include "library/common/Logger.h"
#include "platform/sys/NamedMutex.h"
#include "platform/win/Window.h"

namespace tavlin {
namespace {

// Points at the object passed to Check, not at a copy, so that object must outlive every use of
// GetCommandLine.
const CommandLine* gProcessCommandLine = nullptr;
bool gForwarded = false;
bool gNoLock = false;

// Created on first use; keeps the handle and the error code of its creation.
struct MutexHolder {
    std::unique_ptr<sys::NamedMutex> handle;
    int32_t error = 0;
    const char* name = "single.tavlin";

    MutexHolder() {
        sys::NamedMutex::CreateResult created = sys::NamedMutex::Create(name);
        handle = std::move(created.handle);
        error = created.error;
    }
};

std::unique_ptr<MutexHolder>& HolderSlot() {
    static std::unique_ptr<MutexHolder> holder;
    return holder;
}

MutexHolder& Holder() {
    std::unique_ptr<MutexHolder>& holder = HolderSlot();
    // A holder whose handle is null still counts as present, so a failed or closed mutex is not
    // tried again here; after CloseMutex it is ReopenMutex that takes it again.
    if (!holder) holder = std::make_unique<MutexHolder>();
    return *holder;
}

}  // namespace

bool SingleInstance::Check(CommandLine& commandLine, int argc, const char* const* argv,
                           const IniConfig* systemStore, const std::string& mainWndTitle) {
    commandLine.Parse(argc, argv, false);
    gProcessCommandLine = &commandLine;
    bool singleClient = systemStore ? systemStore->GetBool("DebugOption", "SingleClient", true) : true;
    if (!singleClient) return true;
    MutexHolder& holder = Holder();
    if (!holder.handle) {
        // Unguarded, two clients would write the same files.
        const std::string line =
            "no private folder for the lock of the running client (XDG_RUNTIME_DIR/tavlin and the cache "
            "folder's tavlin/lock must be folders of this user with mode 0700): the client does not start";
        TV_LOG_ERROR(line);
        std::fprintf(stderr, "tavlin: %s\n", line.c_str());
        gNoLock = true;
        return false;
    }
    if (holder.error != sys::kErrorAlreadyExists) return true;
    // A start without an action sends nothing and sets the flag to false; either way this start
    // ends with false.
    gForwarded = commandLine.HasOption("action") && Forward(commandLine, mainWndTitle);
    return false;
}

bool SingleInstance::Forward(const CommandLine& commandLine, const std::string& mainWndTitle) {
    ForwardedAction::Bytes record;
    if (!ForwardedAction::Build(commandLine, record)) {
        // A second start has no log of its own yet: the line goes to its error output too.
        const std::string line = "the start action is not forwarded: params (" +
                                 std::to_string(commandLine.GetOption("params").size()) + " bytes, at most " +
                                 std::to_string(ForwardedAction::kParamsSize - 1) + ") or session_id (at most " +
                                 std::to_string(ForwardedAction::kSessionIdSize - 1) + " bytes) too long";
        TV_LOG_ERROR(line);
        std::fprintf(stderr, "tavlin: %s\n", line.c_str());
        return false;
    }
    win::HWND window = win::FindWindow(nullptr, mainWndTitle.c_str());
    if (!window) return false;
    win::COPYDATASTRUCT copy{0, static_cast<win::DWORD>(record.size()), record.data()};
    // SendMessage returns only after the window has handled the message, so the local record stays
    // alive while it is read. The answer is ignored: true means sent, not accepted.
    win::SendMessage(window, win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&copy));
    return true;
}

bool SingleInstance::AskToShow(const std::string& mainWndTitle) {
    win::HWND window = win::FindWindow(nullptr, mainWndTitle.c_str());
    return window && win::SendMessage(window, ForwardedAction::kShowMessage, 0, 0) == 1;
}

void SingleInstance::CloseMutex() {
    MutexHolder& holder = Holder();
    // Error 0 means this process created the mutex; a handle opened on another client's mutex is
    // kept. The holder itself stays, with the null handle that ReopenMutex looks for.
    if (holder.handle && holder.error == 0) holder.handle.reset();
}

void SingleInstance::ReopenMutex() {
    MutexHolder& holder = Holder();
    if (holder.handle) return;
    sys::NamedMutex::CreateResult created = sys::NamedMutex::Create(holder.name);
    holder.handle = std::move(created.handle);
    holder.error = created.error;
}

bool SingleInstance::Forwarded() {
    return gForwarded;
}

bool SingleInstance::NoLock() { return gNoLock; }

const CommandLine* SingleInstance::GetCommandLine() { return gProcessCommandLine; }

void SingleInstance::ResetForTests() {
    HolderSlot().reset();
    gProcessCommandLine = nullptr;
    gForwarded = false;
    gNoLock = false;
}

}  // namespace tavlin
