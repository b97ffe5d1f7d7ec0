#include "webadapter/ClientCommand.h"

#include <cctype>

namespace tavlin {
namespace {

constexpr size_t kBufferSize = 1024;  // each text and the whole line stay below this

bool IsValidUtf8WithoutControls(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        size_t extra = lead < 0x80             ? 0
                       : (lead & 0xE0) == 0xC0 ? 1
                       : (lead & 0xF0) == 0xE0 ? 2
                       : (lead & 0xF8) == 0xF0 ? 3
                                               : 4;
        if (lead < 0x20 || lead == 0x7F || lead == 0xC0 || lead == 0xC1 || extra == 4) return false;
        if (i + extra >= text.size()) return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// A value the client reads as it stands: it must not look like an option or a quoted value.
bool IsPlainValue(const std::string& text) {
    return IsValidUtf8WithoutControls(text) && (text.empty() || (text[0] != '-' && text[0] != '"'));
}

// A host name or address with an optional ":port".
bool IsHost(const std::string& host) {
    if (host.empty() || host[0] == '-' || host[0] == '.' || host[0] == ':') return false;
    for (char c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' ||
              c == ']'))
            return false;
    return true;
}

}  // namespace

const char* CommandErrorName(CommandError error) {
    switch (error) {
        case CommandError::None:
            return "none";
        case CommandError::BadHost:
            return "bad host";
        case CommandError::BadNumber:
            return "bad number";
        case CommandError::BadText:
            return "bad text";
        case CommandError::TextTooLong:
            return "text too long";
        case CommandError::LineTooLong:
            return "command line too long";
    }
    return "unknown";
}

ClientCommand BuildClientCommand(const std::string& program, const ClientActArgs& args) {
    ClientCommand command;
    for (const std::string* text : {&args.host, &args.sessionId, &args.params}) {
        if (text->size() >= kBufferSize) {
            command.error = CommandError::TextTooLong;
            return command;
        }
    }
    if (!IsHost(args.host))
        command.error = CommandError::BadHost;
    else if (args.port < 1 || args.port > 65535 || args.accountId < 0 || args.action < 0 || args.reserved < 0)
        command.error = CommandError::BadNumber;
    else if (!IsPlainValue(args.sessionId) || !IsValidUtf8WithoutControls(args.params))
        command.error = CommandError::BadText;
    if (command.error != CommandError::None) return command;

    std::vector<std::string> argv = {program,
                                     "--host",
                                     args.host,
                                     "--port",
                                     std::to_string(args.port),
                                     "--account_id",
                                     std::to_string(args.accountId),
                                     "--session_id",
                                     args.sessionId,
                                     "--action",
                                     std::to_string(args.action),
                                     "--reserved",
                                     std::to_string(args.reserved),
                                     "--params",
                                     "\"" + args.params + "\""};
    size_t lineLength = 0;
    for (size_t i = 1; i < argv.size(); ++i) lineLength += argv[i].size() + (i > 1 ? 1 : 0);
    if (lineLength >= kBufferSize) {
        command.error = CommandError::LineTooLong;
        return command;
    }
    command.argv = std::move(argv);
    return command;
}

}  // namespace tavlin
