#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavlin {

// The member's session and action that a page hands to a client start.
struct ClientActArgs {
    std::string host;
    int32_t port = 0;
    int32_t accountId = 0;
    std::string sessionId;
    int32_t action = 0;
    int32_t reserved = 0;
    std::string params;
};

enum class CommandError {
    None,
    BadHost,      // empty, or not a host name with an optional port
    BadNumber,    // a port outside 1..65535, or a negative id, action or reserved value
    BadText,      // invalid UTF-8, a control or bidi override, or a leading '-' or '"' in an unquoted value
    TextTooLong,  // a text of 1,024 bytes or more
    LineTooLong,  // the whole command line of 1,024 bytes or more
};

const char* CommandErrorName(CommandError error);

struct ClientCommand {
    std::vector<std::string> argv;  // empty unless error is None
    CommandError error = CommandError::None;
};

// The client's argument vector: program, then "--host", host, "--port", port, "--account_id", ...,
// "--params" and the params in double quotes (the client's parser removes them again).
// Every value is a separate argument; nothing is ever read by a shell.
ClientCommand BuildClientCommand(const std::string& program, const ClientActArgs& args);

}  // namespace tavlin
