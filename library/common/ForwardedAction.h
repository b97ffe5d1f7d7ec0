#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/win/Remote.h"

namespace tavlin {

class CommandLine;

// The record a second start sends to the running client's main window with WM_COPYDATA:
// 1,100 bytes, little-endian, no padding.
struct ForwardedAction {
    static constexpr size_t kSize = 1100;
    static constexpr size_t kActionOffset = 0;
    static constexpr size_t kReservedOffset = 4;
    static constexpr size_t kParamsOffset = 8;
    static constexpr size_t kParamsSize = 1024;
    static constexpr size_t kUidOffset = 1032;
    static constexpr size_t kSessionIdOffset = 1036;
    static constexpr size_t kSessionIdSize = 64;

    using Bytes = std::array<uint8_t, kSize>;

    // Fills the record from the options "action", "reserved", "params", "uid" and "session_id"
    // (missing ones give 0 or the empty text). False when params or the session id do not fit
    // their fields with the terminating zero.
    static bool Build(const CommandLine& commandLine, Bytes& record);

    // A plain second start (no action) asks the running client to show its window with this message.
    static constexpr win::UINT kShowMessage = 0x400 + 102;

    // What the main window accepts from other processes: messages 1123, 1124, 1125, 1126 and this record.
    static win::RemotePolicy ReceiverPolicy();
};

}  // namespace tavlin
