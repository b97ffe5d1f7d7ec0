#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/Types.h"

namespace tavlin {

class CommandLine;

// An action handed to the client: by a second start (WM_COPYDATA) or on the client's own command line.
struct ClientAction {
    int32_t action = 0;
    int32_t reserved = 0;
    std::string params;
    int32_t uid = 0;
    std::string sessionId;
};

// The hidden top-level main window "tavlin client", published to the user's other processes: it
// receives a second start's action and the messages 1123 to 1125. Message 1125 posts an event
// (channel in wParam, code in lParam). Actions and messages 1123 and 1124 go to the handlers that
// the session windows register; until then they are logged.
class MainWindowHost {
public:
    static constexpr uint32_t kIsSignedInMessage = 0x400 + 99;
    static constexpr uint32_t kShowLoginMessage = 0x400 + 100;
    static constexpr uint32_t kPostEventMessage = 0x400 + 101;

    using ActionHandler = std::function<void(const ClientAction&)>;
    using MessageHandler = std::function<win::LRESULT(uint32_t message, win::WPARAM, win::LPARAM)>;

    MainWindowHost() = default;
    ~MainWindowHost();
    MainWindowHost(const MainWindowHost&) = delete;
    MainWindowHost& operator=(const MainWindowHost&) = delete;

    // Creates the hidden window with the title MAIN_WND_TITLE and publishes it; false when either fails.
    bool Create();
    void Destroy();
    win::HWND GetHandle() const { return mHwnd; }

    void SetActionHandler(ActionHandler handler) { mActionHandler = std::move(handler); }
    void SetMessageHandler(MessageHandler handler) { mMessageHandler = std::move(handler); }

    // Carries out an action (from a second start or the client's own command line).
    void CarryOut(const ClientAction& action);
    static ClientAction FromCommandLine(const CommandLine& commandLine);
    // The 1,100-byte record of a second start; false for another size.
    static bool ParseRecord(const void* data, size_t size, ClientAction& action);

private:
    static win::LRESULT CALLBACK_Proc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                      win::LPARAM lParam);
    win::LRESULT OnMessage(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

    win::HWND mHwnd = nullptr;
    ActionHandler mActionHandler;
    MessageHandler mMessageHandler;
};

}  // namespace tavlin
