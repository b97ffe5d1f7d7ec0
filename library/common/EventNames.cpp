/*
 * Turns event codes into the names that logs print. The four tables expand from the same lists as
 * the code enumerations, so a code added to a list gets its name here without further edits.
 * EventName picks prefix and table by channel, while each Name searches one table.
 */
#include "library/common/EventNames.h"

#include "library/common/AEC.h"
#include "library/common/EventType.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "library/common/UEC.h"

namespace tavlin {

namespace {

// These must stay arrays, not pointers: FindEventCodeName takes the table by reference to deduce
// its length.
constexpr EventCodeName kAecNames[] = {TAVLIN_AEC_CODES(TAVLIN_EVENT_CODE_ENTRY)};
constexpr EventCodeName kLecNames[] = {TAVLIN_LEC_CODES(TAVLIN_EVENT_CODE_ENTRY)};
constexpr EventCodeName kNecNames[] = {TAVLIN_NEC_CODES(TAVLIN_EVENT_CODE_ENTRY)};
constexpr EventCodeName kUecNames[] = {TAVLIN_UEC_CODES(TAVLIN_EVENT_CODE_ENTRY)};

}  // namespace

const char* AEC::Name(int32_t code) {
    return FindEventCodeName(kAecNames, code);
}
const char* LEC::Name(int32_t code) {
    return FindEventCodeName(kLecNames, code);
}
const char* NEC::Name(int32_t code) {
    return FindEventCodeName(kNecNames, code);
}
const char* UEC::Name(int32_t code) {
    return FindEventCodeName(kUecNames, code);
}

std::string EventName(int32_t channel, int32_t code) {
    const char* prefix = nullptr;
    const char* name = nullptr;
    switch (channel) {
        case EventType::Network:
            prefix = "NEC::", name = NEC::Name(code);
            break;
        case EventType::Logic:
            prefix = "LEC::", name = LEC::Name(code);
            break;
        case EventType::Application:
            prefix = "AEC::", name = AEC::Name(code);
            break;
        case EventType::UserInterface:
            prefix = "UEC::", name = UEC::Name(code);
            break;
        // Channels 3 and 6 and numbers outside 1 to 6 end here, so prefix is never null after the
        // switch.
        default:
            return "channel " + std::to_string(channel) + " code " + std::to_string(code);
    }
    return std::string(prefix) + (name ? name : std::to_string(code));
}

}  // namespace tavlin
