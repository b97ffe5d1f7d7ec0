/*
 * Loops until the body is used up; the callback shares the stream, so where its reads or skips
 * stop is where the next command code is read.
 */
#include "library/client/net/CommandWalk.h"

#include "library/client/net/CdrCoding.h"
#include "library/client/net/CdrStreams.h"
#include "library/common/Logger.h"

namespace tavlin {

void WalkCommands(const ACE_Message_Block& body, const std::function<void(uint16_t, ACE_InputCDR&)>& onCommand) {
    CdrInput in(&body);
    while (in.length() > 0) {
        uint16_t cmd = 0;
        CdrReadShort(in, cmd);
        if (!CdrGood(in)) {
            TV_LOG_ERROR("extract data error " << TV_NV(cmd));
            return;
        }
        onCommand(cmd, in);
    }
}

}  // namespace tavlin
