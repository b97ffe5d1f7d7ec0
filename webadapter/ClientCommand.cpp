#include "webadapter/ClientCommand.h"

#include <cctype>
#include <string_view>

#include "platform/sys/TextCodec.h"

namespace tavlin {
namespace {

constexpr size_t kBufferSize = 1024;  // each text and the whole line stay below this

// C0 and C1 controls, DEL, and the marks that turn the direction of the text shown after them.
bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool IsValidUtf8WithoutControls(std::string_view text) {
    while (!text.empty()) {
        const sys::Utf8Char c = sys::DecodeUtf8Char(text);
        if (!c.valid || IsControl(c.code)) return false;
        text.remove_prefix(c.length);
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
