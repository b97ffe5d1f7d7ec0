/*
 * Keeps the codes in one macro list, so that code needing names and numbers together can expand it
 * and a new code takes one line here. The macro hands X a name and its number, and whoever expands
 * it defines what X makes of them. The numbers run upward from 201 to 274 with gaps, such as 205
 * and 248, and are written out, so removing a line does not shift the others. OnlineParam and
 * OnlineParamInf share 267.
 */
#pragma once

#include "library/common/EventCodeTable.h"

// Replies and notices of the presence and chat links (channel 1).
#define TAVLIN_NEC_CODES(X)       \
    X(PresenceConnected, 201)     \
    X(PresenceDisconnected, 202)  \
    X(NetLogout, 203)             \
    X(LoginPresence, 204)         \
    X(ChatConnected, 206)         \
    X(ChatDisconnected, 207)      \
    X(RoleInf, 209)               \
    X(DomainInf, 210)             \
    X(UsingItemInf, 212)          \
    X(DefaultBodyRsp, 213)        \
    X(IdleAnimation, 215)         \
    X(PlayIdleAnimation, 216)     \
    X(CheckVersion, 217)          \
    X(UseScript, 219)             \
    X(UpdateList, 221)            \
    X(NotifyUser, 222)            \
    X(ScriptCategories, 223)      \
    X(AnimationCategories, 224)   \
    X(ExpressionCategories, 225)  \
    X(AspectCategories, 226)      \
    X(BackgroundCategories, 227)  \
    X(BodycardCategories, 228)    \
    X(ScriptList, 229)            \
    X(AnimationList, 230)         \
    X(ExpressionList, 231)        \
    X(AspectList, 232)            \
    X(BackgroundList, 233)        \
    X(BodycardList, 234)          \
    X(FaceList, 235)              \
    X(PackAspectList, 236)        \
    X(PackBodyCardList, 237)      \
    X(UpdateCoinsToken, 238)      \
    X(BodycardContent, 239)       \
    X(GetPurchaseCar, 240)        \
    X(BuyItemRsp, 241)            \
    X(UserItems, 242)             \
    X(UseAspect, 243)             \
    X(UseSuit, 244)               \
    X(UseBodyCard, 245)           \
    X(RestoreBodyCard, 246)       \
    X(RestoreFace, 247)           \
    X(ItemInfoList, 249)          \
    X(IntroInfo, 250)             \
    X(TokenInfo, 251)             \
    X(QueryChatReq, 252)          \
    X(QueryChatRsp, 253)          \
    X(ChatHost, 254)              \
    X(CancelQueryChatFailed, 255) \
    X(CancelQueryChat, 256)       \
    X(LoginChat, 257)             \
    X(RoomInfo, 258)              \
    X(PlayerList, 259)            \
    X(PlayerLeave, 260)           \
    X(ClearRoom, 261)             \
    X(SetPlayerInfoList, 262)     \
    X(SetPlayerUsingItem, 263)    \
    X(RecieveChatInf, 264)        \
    X(ChatAnimation, 265)         \
    X(PlayerChangeApperance, 266) \
    X(OnlineParam, 267)           \
    X(OnlineParamInf, 267)        \
    X(PetMessage, 268)            \
    X(PlayPetItem, 269)           \
    X(NotPlayPetMsg, 270)         \
    X(PetList, 271)               \
    X(BuyPet, 272)                \
    X(LostPet, 273)               \
    X(PetChangeAppearance, 274)

namespace tavlin {

// The struct scopes the enumerators, so they are written NEC::RoleInf, while the plain enum still
// converts to int32_t, the type Name takes.
struct NEC {
    // Two enumerators may share a value, but a switch may not repeat one: a case for each list
    // entry would fail to compile at 267. From the number alone those two names cannot be told
    // apart.
    enum Enum : int32_t { TAVLIN_NEC_CODES(TAVLIN_EVENT_CODE_ENUMERATOR) };
    // The enumerator's name without prefix, or null for an unknown code.
    static const char* Name(int32_t code);
};

}  // namespace tavlin
