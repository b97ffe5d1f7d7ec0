#pragma once

#include "library/common/EventCodeTable.h"

// Requests from windows and panels (channel 5).
#define TAVLIN_UEC_CODES(X)             \
    X(TurnPreviewRole, 2)               \
    X(PreviewYaw, 2)                    \
    X(BuyAspectItem, 30)                \
    X(BuyBodyCardItem, 31)              \
    X(SaveCast, 73)                     \
    X(QueryChatReq, 107)                \
    X(MovementStateFinish, 110)         \
    X(SceneSpriteViewCenterChange, 115) \
    X(IsFriendChating, 118)             \
    X(ChatMessageWndActivity, 119)      \
    X(MenuItemCommand, 122)             \
    X(PetNotifyMsgClick, 127)           \
    X(SystemSettingChange, 143)

namespace tavlin {

struct UEC {
    enum Enum : int32_t { TAVLIN_UEC_CODES(TAVLIN_EVENT_CODE_ENUMERATOR) };
    // The enumerator's name without prefix, or null for an unknown code.
    static const char* Name(int32_t code);
};

}  // namespace tavlin
