/*
 * Packs command-line options into the fixed byte record that one process hands to another, and
 * describes the same record to the receiving side. Build writes each field at its offset from the
 * header, and ReceiverPolicy names the same size and text fields, so a change of layout reaches
 * both through those constants.
 */
#include "library/common/ForwardedAction.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "library/common/CommandLine.h"
#include "platform/win/Constants.h"

namespace tavlin {
namespace {

// atoi without its undefined overflow: out-of-range numbers are clamped.
int32_t ToInt32(const std::string& text) {
    // Text without a leading number gives 0. strtoll itself stops at the limits of long long, so
    // the clamping below also holds for longer numbers: "3000000000" becomes 2147483647.
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Shifting out the lowest byte first fixes the order whatever the host's own is: 258 is stored as
// 2, 1, 0, 0.
void PutInt32(ForwardedAction::Bytes& record, size_t offset, int32_t value) {
    uint32_t bits = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

bool PutText(ForwardedAction::Bytes& record, size_t offset, size_t size, const std::string& text) {
    // Equal size is refused too, because one byte must remain for the terminating zero: params may
    // have 1023 bytes, the session id 63. The zero itself is not written here but comes from the
    // fill in Build.
    if (text.size() >= size) return false;
    std::memcpy(record.data() + offset, text.data(), text.size());
    return true;
}

}  // namespace

bool ForwardedAction::Build(const CommandLine& commandLine, Bytes& record) {
    record.fill(0);
    PutInt32(record, kActionOffset, ToInt32(commandLine.GetOption("action")));
    PutInt32(record, kReservedOffset, ToInt32(commandLine.GetOption("reserved")));
    PutInt32(record, kUidOffset, ToInt32(commandLine.GetOption("uid")));
    // When params does not fit, the session id is not even tried, so after false the record is
    // only partly filled and must not be sent.
    return PutText(record, kParamsOffset, kParamsSize, commandLine.GetOption("params")) &&
           PutText(record, kSessionIdOffset, kSessionIdSize, commandLine.GetOption("session_id"));
}

win::RemotePolicy ForwardedAction::ReceiverPolicy() {
    win::RemotePolicy policy;
    policy.messages = {win::WM_USER + 99, win::WM_USER + 100, win::WM_USER + 101, kShowMessage};
    policy.copyDataSize = kSize;
    policy.terminatedFields = {{kParamsOffset, kParamsSize}, {kSessionIdOffset, kSessionIdSize}};
    return policy;
}

}  // namespace tavlin
