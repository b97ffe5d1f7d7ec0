#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavlin {

class CommandLine;

// An action handed to the client: by a second start (the 1,100-byte record of WM_COPYDATA) or on
// the client's own command line.
struct ClientAct {
    int32_t action = 0;
    int32_t reserved = 0;
    std::string params;
    int32_t uid = 0;
    std::string sessionId;

    // "action", "reserved", "params", "uid" and "session_id" of the command line.
    static ClientAct FromCommandLine(const CommandLine& commandLine);
    // The record of a second start; false for a null record or another size.
    static bool ParseRecord(const void* data, size_t size, ClientAct& act);
};

}  // namespace tavlin
