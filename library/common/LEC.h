/*
 * Holds one table of event codes, each row pairing a name with its number, and turns it into the
 * enumerators of LEC. The table is a macro that takes another macro X and applies it to every row,
 * so one list can serve several expansions without the copies drifting apart. Numbers are written
 * out instead of counted, so adding or removing a row leaves the other codes as they were; gaps
 * such as the one from 13 to 16 are harmless. Code that receives a plain number can go back to
 * text through Name.
 */
#pragma once

#include "library/common/EventCodeTable.h"

// Requests and notices between logic modules and to the server links (channel 2).
#define TAVLIN_LEC_CODES(X)        \
    X(ConnectPresenceServer, 1)    \
    X(DisconnectPresenceServer, 2) \
    X(ConnectChatServer, 3)        \
    X(DisconnectChatServer, 4)     \
    X(FirstUserLoaded, 5)          \
    X(LoginOut, 6)                 \
    X(AddInviter, 7)               \
    X(LoginPresence, 8)            \
    X(DomainReq, 9)                \
    X(RoleInfoReq, 10)             \
    X(GetDefaultBody, 11)          \
    X(GetToken, 12)                \
    X(SetToken, 13)                \
    X(ItemInfoList, 16)            \
    X(PresenceSurvivalInf, 23)     \
    X(ChatSurvivalInf, 24)         \
    X(ReqUsingItems, 25)           \
    X(ReqIdleAnimation, 26)        \
    X(ReqPlayIdleAnimation, 27)    \
    X(SceneLoading, 38)            \
    X(SpriteLoaded, 39)            \
    X(SceneLoadFailed, 40)         \
    X(GetUpdateList, 56)           \
    X(GetUsingType, 61)            \
    X(ClearCategoryCache, 62)      \
    X(SelectTab, 63)               \
    X(SelectCategoryTreeItem, 65)  \
    X(SelectCategoryType, 66)      \
    X(SelectCategoryItem, 67)      \
    X(GetScriptCategories, 68)     \
    X(GetAnimationCategories, 69)  \
    X(GetExpressionCategories, 70) \
    X(GetBackgroundCategories, 71) \
    X(GetAspectCategories, 72)     \
    X(GetBodycardCategories, 73)   \
    X(GetCurrCategoryData, 74)     \
    X(UpdateScriptCategories, 75)  \
    X(UpdateAnimationCategories, 76) \
    X(UpdateExpressionCategories, 77) \
    X(UpdateAspectCategories, 78)  \
    X(UpdateBodyCardCategories, 79) \
    X(UpdateBackgroundCategories, 80) \
    X(UpdatePackCategories, 81)    \
    X(UpdataFaceCategories, 82)    \
    X(GetScriptList, 83)           \
    X(GetAnimationList, 84)        \
    X(GetExpressionList, 85)       \
    X(GetBackgroundList, 86)       \
    X(GetAspectList, 87)           \
    X(GetBodyCardList, 88)         \
    X(GetFaceList, 89)             \
    X(GetPackAspectList, 90)       \
    X(GetPackBodyCardList, 91)     \
    X(UpdateScriptList, 92)        \
    X(UpdateAnimationList, 93)     \
    X(UpdateBackgroundList, 94)    \
    X(UpdateAspectList, 95)        \
    X(UpdateBodyCardList, 96)      \
    X(UpdateFaceList, 97)          \
    X(UpdatePackList, 98)          \
    X(UpdateExpressionList, 99)    \
    X(ThumbnailLoaded, 100)        \
    X(DisableThumbnail, 101)       \
    X(UpdateAnimationTrack, 103)   \
    X(UpdateMusicTrack, 104)       \
    X(UpdateVoiceTrack, 105)       \
    X(MusicPreviewCreated, 111)    \
    X(UseScriptReq, 112)           \
    X(ScriptDownloadDone, 114)     \
    X(ScriptDownloadFailed, 115)   \
    X(ScriptGetItemInfoEnd, 116)   \
    X(GetPreviewRoleBodyType, 119) \
    X(BuyItemReq, 120)             \
    X(GetUserItem, 121)            \
    X(GetBodycardContent, 122)     \
    X(UseAspectReq, 124)           \
    X(UseSuitReq, 125)             \
    X(UseBodyCardReq, 126)         \
    X(TryBodycardContent, 127)     \
    X(GetPurchaseCar, 128)         \
    X(RestoreAspectInf, 130)       \
    X(RestoreBodyCardReq, 131)     \
    X(RestoreFaceReq, 132)         \
    X(UserAction, 134)             \
    X(GetChatAnimation, 137)       \
    X(GetItemInfoList, 138)        \
    X(GetIntroInfo, 139)           \
    X(UpdataIntroInfo, 140)        \
    X(UploadSnapshotDone, 142)     \
    X(GetPreviewRoleName, 144)     \
    X(WebScriptLoad, 145)          \
    X(GetMovieAnimationIds, 146)   \
    X(GetMovieAspectIds, 147)      \
    X(GetMovieRoleBodyCardId, 148) \
    X(GetMovieBackgroundId, 149)   \
    X(NickNameChanged, 152)        \
    X(LoginStatusChange, 154)      \
    X(GetMakeAnimationName, 156)   \
    X(RefreshToken, 157)           \
    X(QueryChatReq, 158)           \
    X(QueryChatRsp, 159)           \
    X(CancelQueryChat, 160)        \
    X(LoginChat, 161)              \
    X(ClearRoom, 162)              \
    X(LogoutChat, 163)             \
    X(GetPlayerInfoList, 164)      \
    X(GetPlayerUsingItem, 165)     \
    X(SendChatInf, 166)            \
    X(PlayerChangeAppearance, 167) \
    X(UpdateOnlineReward, 170)     \
    X(ClientModifySignature, 171)  \
    X(UpdateSignature, 172)        \
    X(PetMessageRead, 175)         \
    X(PetMessageReply, 176)        \
    X(IsPetPlayerShow, 177)        \
    X(IsSelfShow, 178)             \
    X(IsChatPlayer, 179)           \
    X(IsChatIsVisible, 181)        \
    X(ShowSystemSetting, 183)      \
    X(ShowSelf, 184)               \
    X(PlayerPreloadDone, 185)      \
    X(PlayerPreloadFailed, 186)    \
    X(FilmStarted, 187)            \
    X(FilmEnded, 188)              \
    X(FilmFinish, 188)             \
    X(GetInterpropIdleId, 189)     \
    X(ComposeLogicStop, 190)       \
    X(GetNeedSelectCategoryType, 193)

namespace tavlin {

// A struct around an unscoped enum: the enumerators are reached through LEC:: and don't spill into
// the namespace, yet they still convert to int32_t without a cast, so they can be handed straight
// to Name or to code that carries plain numbers. The other direction needs a cast. As the
// underlying type is fixed to int32_t, an Enum can hold a number that has no row, and Name answers
// null for it, so check before printing.
struct LEC {
    // Each row becomes one enumerator here. FilmEnded and FilmFinish share 188, which an enum
    // allows, but the two compare equal, can't both be case labels of one switch, and can't be
    // told apart by a lookup from the number. A new row needs a name not yet in the table, and a
    // number not yet in it unless an alias is meant. Rows are joined by backslashes: a row added
    // after GetNeedSelectCategoryType means giving that line a backslash, and a // comment inside
    // the table would swallow the rows below it.
    enum Enum : int32_t { TAVLIN_LEC_CODES(TAVLIN_EVENT_CODE_ENUMERATOR) };
    // The enumerator's name without prefix, or null for an unknown code.
    static const char* Name(int32_t code);
};

}  // namespace tavlin
