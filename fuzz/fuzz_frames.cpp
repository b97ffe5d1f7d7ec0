// Fuzz target: received bytes through the frame reader, then each body through the command walk
// with the CDR readers of every value kind.

#include <ace/CDR_Stream.h>
#include <ace/Message_Block.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "library/client/net/CdrCoding.h"
#include "library/client/net/CommandWalk.h"
#include "library/client/net/FrameReader.h"

namespace {

// Decodes a value kind chosen by the command code, as the record readers would.
void DecodeCommand(uint16_t code, ACE_InputCDR& in) {
    switch (code % 5) {
        case 0: {
            int32_t value = 0;
            tavlin::CdrReadInt(in, value);
            break;
        }
        case 1: {
            std::string text;
            tavlin::CdrReadString(in, text);
            break;
        }
        case 2: {
            std::vector<int32_t> values;
            tavlin::CdrReadIntSequence(in, values);
            break;
        }
        case 3: {
            std::vector<std::string> values;
            tavlin::CdrReadStringSequence(in, values);
            break;
        }
        default:
            break;  // a code without record
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks the segment size the bytes arrive in.
    const size_t segment = 1 + data[0] % 16;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    size_t left = size - 1;
    tavlin::FrameReader reader;
    auto walk = [](ACE_Message_Block* body) {
        tavlin::WalkCommands(*body, DecodeCommand);
        body->release();
    };
    while (left > 0) {
        const size_t count = left < segment ? left : segment;
        if (!reader.Feed(bytes, count, walk)) {
            break;
        }
        bytes += count;
        left -= count;
    }
    return 0;
}
