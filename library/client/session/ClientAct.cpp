/*
 * Reads an action for the client from either of two sources, command line options or a fixed-size
 * binary record, into the same struct.
 */
#include "library/client/session/ClientAct.h"

#include <cstdlib>
#include <cstring>

#include "library/common/CommandLine.h"
#include "library/common/ForwardedAction.h"

namespace tavlin {

namespace {

int32_t ReadInt(const uint8_t* bytes, size_t offset) {
    // Little-endian whatever the host: bytes 10 27 00 00 (hex) give 0x2710, or 10000. Widening to
    // unsigned first keeps a top byte of 0x80 or more from overflowing a signed shift.
    return static_cast<int32_t>(
        static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
        static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

std::string ReadText(const uint8_t* bytes, size_t offset, size_t size) {
    const char* start = reinterpret_cast<const char*>(bytes + offset);
    // Ends at the first zero byte or at the field's size, so a field filled to its last byte needs
    // no terminator.
    return std::string(start, strnlen(start, size));
}

}  // namespace

ClientAct ClientAct::FromCommandLine(const CommandLine& commandLine) {
    ClientAct act;
    // atoi gives 0 for text that does not begin with a number.
    act.action = std::atoi(commandLine.GetOption("action").c_str());
    act.reserved = std::atoi(commandLine.GetOption("reserved").c_str());
    act.params = commandLine.GetOption("params");
    act.uid = std::atoi(commandLine.GetOption("uid").c_str());
    act.sessionId = commandLine.GetOption("session_id");
    return act;
}

bool ClientAct::ParseRecord(const void* data, size_t size, ClientAct& act) {
    // The exact size is required because the reads below use fixed offsets without further checks;
    // on failure act is left untouched.
    if (!data || size != ForwardedAction::kSize) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    act.action = ReadInt(bytes, ForwardedAction::kActionOffset);
    act.reserved = ReadInt(bytes, ForwardedAction::kReservedOffset);
    act.params = ReadText(bytes, ForwardedAction::kParamsOffset, ForwardedAction::kParamsSize);
    act.uid = ReadInt(bytes, ForwardedAction::kUidOffset);
    act.sessionId = ReadText(bytes, ForwardedAction::kSessionIdOffset, ForwardedAction::kSessionIdSize);
    return true;
}

}  // namespace tavlin
