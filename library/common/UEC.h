/*
 * Defines one list of request codes as a macro and turns it into an enumeration, so that names and
 * numbers are written in a single place. Each entry hands a name and its number to whatever macro
 * is passed as X, and UEC expands the list with TAVLIN_EVENT_CODE_ENUMERATOR. The numbers are
 * written out and have gaps, for example at 1, 5, 6 and 15, so they cannot be worked out from an
 * entry's position. The backslashes join the list into one logical line: every entry but the last
 * needs one, and a double-slash comment inside would swallow the entries after it.
 */
#pragma once

#include "library/common/EventCodeTable.h"

// Requests from windows and panels (channel 5).
#define TAVLIN_UEC_CODES(X)             \
    X(SetMusicOffset, 0)                \
    X(TurnPreviewRole, 2)               \
    X(PreviewYaw, 2)                    \
    X(PreviewReset, 3)                  \
    X(PreviewWndCreated, 4)             \
    X(ItemEditCtrlSelect, 7)            \
    X(ItemEditCtrlSelected, 8)          \
    X(ItemEditCtrlDelete, 9)            \
    X(ItemEditCtrlDeleted, 10)          \
    X(ItemEditCtrlSubtitleChanged, 11)  \
    X(ItemEditCtrlPositionChanged, 12)  \
    X(ItemEditCtrlItemAdded, 13)        \
    X(SelectTab, 14)                    \
    X(SelectCategoryType, 16)           \
    X(SelectCategoryItem, 17)           \
    X(SelectPage, 18)                   \
    X(SelectFilter, 19)                 \
    X(LoadThumbnail, 20)                \
    X(AddScriptItem, 21)                \
    X(PreviewScriptItem, 22)            \
    X(AddAnimationItem, 23)             \
    X(PreviewAnimationItem, 24)         \
    X(AddAspectItem, 25)                \
    X(AddBgItem, 26)                    \
    X(AddBodycardItem, 27)              \
    X(AddPackItem, 28)                  \
    X(AddFaceItem, 29)                  \
    X(BuyAspectItem, 30)                \
    X(BuyBodyCardItem, 31)              \
    X(GetItemDragManager, 32)           \
    X(GetMaterialIManager, 33)          \
    X(GetCurrCategoryProproies, 34)     \
    X(GetCurrCategoryName, 35)          \
    X(GetCurrCategoryFilter, 36)        \
    X(GetAnimationCategoryName, 37)     \
    X(GetAnimationLength, 38)           \
    X(GetPreviewRoleName, 39)           \
    X(PlayAnimation, 40)                \
    X(StopAnimation, 41)                \
    X(SelectMusic, 42)                  \
    X(ClearAnimaiton, 43)               \
    X(ClearMusic, 44)                   \
    X(ClearVoice, 45)                   \
    X(ClearAnimationTrack, 46)          \
    X(OpenExportAnimationWnd, 47)       \
    X(CloseExportAnimationWnd, 48)      \
    X(SaveLocalAnimation, 49)           \
    X(SaveExpression, 50)               \
    X(UploadAnimation, 51)              \
    X(SendToFriend, 52)                 \
    X(SaveSnapShot, 53)                 \
    X(SaveScript, 54)                   \
    X(SaveAnimation, 55)                \
    X(StartRecord, 57)                  \
    X(StopRecord, 58)                   \
    X(CancelOutput, 59)                 \
    X(CancelUpload, 60)                 \
    X(CanSaveAnimation, 61)             \
    X(CanSaveExpression, 62)            \
    X(SetUploadData, 64)                \
    X(CancelConfirmBox, 65)             \
    X(OpenConfirmBox, 66)               \
    X(CloseConfirmBox, 67)              \
    X(OpenProgressWnd, 68)              \
    X(CloseProgressWnd, 69)             \
    X(OpenExportBox, 70)                \
    X(CloseExportBox, 71)               \
    X(ConfirmUseAspect, 72)             \
    X(SaveCast, 73)                     \
    X(RestoreCast, 74)                  \
    X(ConfirmRestorCast, 75)            \
    X(NeedChangeCategoryType, 76)       \
    X(NeedChangeUsingTab, 77)           \
    X(ConfirmChangeCategoryType, 78)    \
    X(NeedConfirmChangeCategoryType, 79) \
    X(ConfirmChangeUsingTab, 80)        \
    X(NeedConfirChangeUsingTab, 81)     \
    X(IsUserAction, 82)                 \
    X(ConfirmSelectItem, 83)            \
    X(NeedConfirmSelectItem, 84)        \
    X(GetScriptCategories, 85)          \
    X(NeedConfirmExit, 87)              \
    X(ConfirmExit, 88)                  \
    X(ConfirmClose, 89)                 \
    X(CanUpload, 90)                    \
    X(OffsetFace, 91)                   \
    X(SetScaleFace, 93)                 \
    X(ResetOffsetFace, 94)              \
    X(ResetAllFace, 95)                 \
    X(LoadedFaceImage, 96)              \
    X(GetMinMaxScale, 97)               \
    X(GetCurrScale, 98)                 \
    X(SelectUserPhoto, 99)              \
    X(InputPasswordOK, 103)             \
    X(RefreshToken, 104)                \
    X(ExpressionSubtitleChange, 105)    \
    X(LoadScprit, 106)                  \
    X(QueryChatReq, 107)                \
    X(CancelQueryChat, 108)             \
    X(SendChat, 109)                    \
    X(MovementStateFinish, 110)         \
    X(ChatHistory, 111)                 \
    X(CloseChatHistroy, 112)            \
    X(LogoutChat, 113)                  \
    X(CloseChatMessageWnd, 114)         \
    X(SceneSpriteViewCenterChange, 115) \
    X(DelFriendConfirm, 116)            \
    X(PetPageConfirmed, 117)            \
    X(IsFriendChating, 118)             \
    X(ChatMessageWndActivity, 119)      \
    X(ShowWindow, 120)                  \
    X(ChatTargetBtnClick, 121)          \
    X(MenuItemCommand, 122)             \
    X(GetPlayerName, 123)               \
    X(GetCurrChatPlayerId, 124)         \
    X(GetOnlineToken, 125)              \
    X(ModifySignature, 126)             \
    X(PetNotifyMsgClick, 127)           \
    X(ShowPetItem, 129)                 \
    X(ShowPet, 130)                     \
    X(ShowPetBuyWnd, 131)               \
    X(ShowSelf, 132)                    \
    X(PetMessageReply, 133)             \
    X(PetMessagePlay, 135)              \
    X(PetMessageNotReply, 136)          \
    X(ShowTavlinWnd, 137)               \
    X(IsPetMessageIdle, 138)            \
    X(ShowDesktop, 139)                 \
    X(HideDesktop, 140)                 \
    X(ClickHideDesktop, 141)            \
    X(SwitchDesktop, 142)               \
    X(SystemSettingChange, 143)

namespace tavlin {

// The struct serves as a scope: the enumeration inside is unscoped, so code can write
// UEC::SelectTab, and the value converts to int32_t without a cast, as Name takes it.
// TurnPreviewRole and PreviewYaw share the number 2, so the number alone cannot tell them apart,
// and a switch with both as cases does not compile. A new entry needs a name not yet used in this
// scope, which also rules out Name and Enum; a repeated number, by contrast, is accepted by the
// compiler.
struct UEC {
    // The preprocessor puts the whole list between these braces, so a new code is added to the
    // list above and not here. The fixed int32_t base lets any int32_t be cast to the enumeration,
    // including numbers in the gaps such as 56 or 128, so a value of this type need not match an
    // entry. Entry names become identifiers of the program: changing the spelling of one means
    // changing each use, while changing a number leaves the uses by name compiling.
    enum Enum : int32_t { TAVLIN_UEC_CODES(TAVLIN_EVENT_CODE_ENUMERATOR) };
    // The enumerator's name without prefix, or null for an unknown code.
    static const char* Name(int32_t code);
};

}  // namespace tavlin
