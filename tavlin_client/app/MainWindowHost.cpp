/*
 * Owns a hidden window through which other processes and other parts of the client reach this one.
 * Create publishes it, CALLBACK_Proc finds the host stored in the window, and OnMessage turns a
 * copied record into a ClientAction, posts an event or asks the message handler. Actions from a
 * record end in CarryOut, which logs them and calls the action handler.
 */
#include "tavlin_client/app/MainWindowHost.h"

#include <cstdlib>
#include <cstring>

#include "library/common/ClientOptions.h"
#include "library/common/CommandLine.h"
#include "library/common/ForwardedAction.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "library/common/SecretText.h"
#include "platform/win/Remote.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr const char* kClassName = "tavlin main window";

// Puts the number together byte by byte, lowest first, so neither alignment nor the machine's byte
// order matters: 01 02 00 00 gives 513.
int32_t ReadInt(const uint8_t* bytes, size_t offset) {
    return static_cast<int32_t>(
        static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
        static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

// A text that fills its whole field has no terminating zero, so the length is bounded by the field
// size.
std::string ReadText(const uint8_t* bytes, size_t offset, size_t size) {
    const char* start = reinterpret_cast<const char*>(bytes + offset);
    return std::string(start, strnlen(start, size));
}

}  // namespace

MainWindowHost::~MainWindowHost() {
    Destroy();
}

bool MainWindowHost::Create() {
    win::WNDCLASS windowClass;
    windowClass.lpfnWndProc = &MainWindowHost::CALLBACK_Proc;
    windowClass.lpszClassName = kClassName;
    win::RegisterClass(windowClass);  // already there on a second create
    mHwnd = win::CreateWindowEx(0, kClassName, gClientConst.MAIN_WND_TITLE, win::WS_POPUP, 0, 0, 1, 1,
                                nullptr, 0, nullptr);
    if (!mHwnd) return false;
    // Messages sent while the window is being created come before this pointer is set, and
    // CALLBACK_Proc gives those the default handling.
    win::SetWindowLongPtr(mHwnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
    win::ShowWindow(mHwnd, win::SW_HIDE);
    // If publishing fails the window still exists and mHwnd stays set, so Destroy or the
    // destructor removes it.
    if (!win::PublishWindow(mHwnd, ForwardedAction::ReceiverPolicy())) {
        TV_LOG_ERROR("cannot publish the main window " << gClientConst.MAIN_WND_TITLE);
        return false;
    }
    return true;
}

void MainWindowHost::Destroy() {
    // Makes a second call harmless, as when the destructor follows an explicit Destroy.
    if (!mHwnd) return;
    win::DestroyWindow(mHwnd);
    mHwnd = nullptr;
}

void MainWindowHost::CarryOut(const ClientAction& action) {
    TV_LOG_NOTICE("action " << FormatNameValue("action", action.action)
                            << FormatNameValue("reserved", action.reserved)
                            << FormatNameValue("uid", action.uid) << FormatNameValue("params", action.params)
                            << FormatNameValue("session_id", RedactSecret(action.sessionId)));
    if (mActionHandler) {
        mActionHandler(action);
    } else {
        TV_LOG_NOTICE("signing in is not built yet; the action is not carried out ");
    }
}

// Fills the same structure as ParseRecord, so both sources can go through CarryOut. Numbers that
// cannot be read become 0.
ClientAction MainWindowHost::FromCommandLine(const CommandLine& commandLine) {
    ClientAction action;
    action.action = std::atoi(commandLine.GetOption("action").c_str());
    action.reserved = std::atoi(commandLine.GetOption("reserved").c_str());
    action.params = commandLine.GetOption("params");
    action.uid = std::atoi(commandLine.GetOption("uid").c_str());
    action.sessionId = commandLine.GetOption("session_id");
    return action;
}

bool MainWindowHost::ParseRecord(const void* data, size_t size, ClientAction& action) {
    // The exact size is required because the reads below use fixed offsets without further bounds
    // checks. On failure `action` is left untouched.
    if (!data || size != ForwardedAction::kSize) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    action.action = ReadInt(bytes, ForwardedAction::kActionOffset);
    action.reserved = ReadInt(bytes, ForwardedAction::kReservedOffset);
    action.params = ReadText(bytes, ForwardedAction::kParamsOffset, ForwardedAction::kParamsSize);
    action.uid = ReadInt(bytes, ForwardedAction::kUidOffset);
    action.sessionId = ReadText(bytes, ForwardedAction::kSessionIdOffset, ForwardedAction::kSessionIdSize);
    return true;
}

win::LRESULT MainWindowHost::CALLBACK_Proc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                           win::LPARAM lParam) {
    auto* host = reinterpret_cast<MainWindowHost*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
    if (!host) return win::DefWindowProc(hwnd, message, wParam, lParam);
    return host->OnMessage(hwnd, message, wParam, lParam);
}

win::LRESULT MainWindowHost::OnMessage(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                       win::LPARAM lParam) {
    switch (message) {
        case win::WM_COPYDATA: {
            const win::COPYDATASTRUCT* copy = win::CopyDataOf(lParam);
            ClientAction action;
            // The result tells the sender whether its record was accepted: 0 for a missing or
            // wrongly sized one, 1 once the action has been passed to CarryOut.
            if (!copy || !ParseRecord(copy->lpData, copy->cbData, action)) return 0;
            CarryOut(action);
            return 1;
        }
        case kPostEventMessage:
            // Both parameters are narrowed to 32 bits, so a sender cannot pass a pointer this way.
            Helper::PostEvent(static_cast<int32_t>(wParam), static_cast<int32_t>(lParam));
            return 0;
        case kIsSignedInMessage:
        case kShowLoginMessage:
            // Without a handler the answer is 0, the same as for a message that was handled with a
            // result of 0.
            return mMessageHandler ? mMessageHandler(message, wParam, lParam) : 0;
        default:
            return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace tavlin
