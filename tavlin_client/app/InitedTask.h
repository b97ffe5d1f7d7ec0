#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "library/common/Task.h"

namespace tavlin {

class CommandLine;

// A session handed over on the command line.
struct CommandLineSession {
    int32_t accountId = 0;
    std::string sessionId;
    std::string host;
    int32_t port = 0;
    int32_t domainId = 0;
};

// What the start-up task does to sign the member in: show the login window, or connect to the
// presence server with a session from the command line.
struct SignInActions {
    std::function<void()> showLogin;
    std::function<void(const CommandLineSession&)> connect;
};

// Runs once, in frame 1: creates the resource folders and, unless "ClientTest" (section
// "DebugOption") is on, signs in from the command line.
class InitedTask : public ITask {
public:
    explicit InitedTask(SignInActions actions) : mActions(std::move(actions)) {}

    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

    // Reads "host", "port", "account_id", "session_id" and "params" (key=value pairs, "," between
    // pairs, "\" escapes): all four present connects, anything missing shows the login window.
    void OnCommandConnectPresence(const CommandLine& commandLine);

private:
    SignInActions mActions;
};

}  // namespace tavlin
