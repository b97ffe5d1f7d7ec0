/*
 * Supplies what the chat windows are built from: texts, dialog templates and shortcut keys.
 * ChatStrings returns the two language tables, while RegisterChatWindows adds the templates and
 * the keys to the ui library. Windows that contain words have one template for each language under
 * the same id, and windows without them share a single one. String, template and accelerator ids
 * are numbered separately: 335 is a chat message here and also the waiting box.
 */
#include "tavlin_client/resources/ProgramResources.h"

#include "platform/ui/Accelerator.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/win/Constants.h"

// Strings of the chat room, the chat log, its history and the friends page; the chat windows' templates and keys.
namespace tavlin::resources {
namespace {

// Entries are grouped by use, not sorted by id: 356 follows 402, and 330 follows 422. Texts with %
// places are patterns, and both languages must keep the same places in the same order, since the
// caller passes one set of arguments. For example, 350 takes three strings and 379 two numbers.
// The limit of 10 in 339 is plain text, so it does not follow a changed room size.
const ui::StringEntry kChinese[] = {
    {327, "全部"},
    {328, "登录聊天服务器失败"},
    {329, "聊天动作"},
    {334, "聊天结束了。"},
    {345, "你说话太急了，请稍慢…"},
    {346, "%s离开了"},
    {347, "你要进入的房间已经关闭了"},
    {352, "聊天记录"},
    {357, "网络故障,退出聊天"},
    {361, "对全部人说？"},
    {362, "跟我私聊吗？"},
    {367, "公开聊天中。"},
    {368, "和我私聊中。"},
    {369, "隐藏输入窗口"},
    {370, "退出聊天"},
    {371, "发送消息"},
    {402, "全部隐藏"},
    {356, "[私聊]"},
    {405, "进入聊天"},
    {406, "退出聊天"},
    {408, "------------------------------------------------------------------------------------------------------------------------"},
    {409, "[正点报时]"},
    {421, "[系统消息]"},
    {422, "你确定要清除所有聊天记录吗?"},
    // Invitations and their answers.
    {330, "想请你跳出来加入他们, 你同意吗?"},
    {331, "想加入你们一起聊天, 你同意吗?"},
    {332, "想请你加入一起聊天, 你同意吗?"},
    {333, "想和你聊天, 你同意吗?"},
    {335, "%s已经在这里和你聊天。"},
    {336, "%s不在线哦。"},
    {337, "%s不想跟你聊天啊。"},
    {338, "RPWT, 房间分配失败。"},
    {339, "房间都10个人啦，挤不下啦。"},
    {348, "%s已经下线啦"},
    {349, "你来晚啦, %s现在没空!"},
    {350, "在你找%s聊天的时候, %s离开了, 你可以偿试再次邀请%s"},
    {351, "服务器拒绝了你的请求, 请将你这次操作报告给我的们客服, 好吗?"},
    {353, "Ta可能暂时离开了, 我们已经通知Ta你的聊天邀请了."},
    {355, "(%d秒)"},
    {358, "正在进入房间, 进了之后再邀请好吗?"},
    {359, "%s同意你的聊天请求"},
    {360, "建立聊天失败"},
    {364, "%s等得不耐烦, 已经挂断了"},
    {423, "他"},
    {424, "她"},
    // The identity window.
    {400, "隐藏"},
    {401, "还原"},
    {403, "桌面聊天"},
    {404, "退出聊天"},
    // The player card.
    {365, "/client/friend/friend_info/%d"},
    {366, "%s的信息"},
    {374, "正在读取信息"},
    {379, "/client/pet_user/pet_detail/%d?status=%d"},
    {383, "%s（%s）"},
    // The invitation's answers, as its template words them.
    {960, "好啊"},
    {961, "不要啦"},
};

// 330 to 333 begin in lower case and have no place for a name, because they continue a sentence
// whose subject is not in the text. 405 and 406 open with a space that belongs to the text; the
// Chinese entries have none. In 355 the s after %d is the unit, so 5 gives "(5s)".
const ui::StringEntry kEnglish[] = {
    {327, "Everyone"},
    {328, "Cannot log in to the chat server"},
    {329, "Action"},
    {334, "The chat has ended."},
    {345, "You are talking too fast, please slow down..."},
    {346, "%s left"},
    {347, "The room you want to enter is closed"},
    {352, "Chat log"},
    {357, "Network failure, the chat has ended"},
    {361, "Talk to everyone?"},
    {362, "Talk privately?"},
    {367, "Chatting publicly."},
    {368, "Chatting with me."},
    {369, "Hide the input window"},
    {370, "Leave the chat"},
    {371, "Send"},
    {402, "Hide all"},
    {356, "[Private]"},
    {405, " entered the chat"},
    {406, " left the chat"},
    {408, "================================="},
    {409, "[Time]"},
    {421, "[System]"},
    {422, "Do you really want to clear the whole chat history?"},
    {330, "invites you to leave your room and join theirs. Agree?"},
    {331, "wants to join your chat. Agree?"},
    {332, "invites you to a chat. Agree?"},
    {333, "wants to chat with you. Agree?"},
    {335, "%s is already chatting with you here."},
    {336, "%s is not online."},
    {337, "%s does not want to chat."},
    {338, "Sorry, no room could be made."},
    {339, "The room is full (10 members)."},
    {348, "%s has gone offline"},
    {349, "Too late, %s is busy now!"},
    {350, "While you were asking %s to chat, %s left; you can invite %s again"},
    {351, "The server refused your request. Please tell our service team what you did."},
    {353, "They may be away for a moment; your invitation has been passed on."},
    {355, "(%ds)"},
    {358, "Entering a room; invite again once inside?"},
    {359, "%s accepted your invitation"},
    {360, "The chat could not be set up"},
    {364, "%s got tired of waiting and hung up"},
    {423, "him"},
    {424, "her"},
    {400, "Hide"},
    {401, "Restore"},
    {403, "Desktop chat"},
    {404, "Leave chat"},
    {365, "/client/friend/friend_info/%d"},
    {366, "%s's card"},
    {374, "Loading"},
    {379, "/client/pet_user/pet_detail/%d?status=%d"},
    {383, "%s (%s)"},
    {960, "Sure"},
    {961, "No, thanks"},
};

// Used by the identity window alone. Win32 shows a minimize box only together with WS_SYSMENU,
// which that template sets as well. On a child control the same bit means WS_GROUP, so it does not
// belong in a DialogItem.
constexpr win::DWORD kMinimizeBox = 0x00020000;  // WS_MINIMIZEBOX

// The windows with texts, in each language.
const ui::DialogItem kInvitationItemsChinese[] = {
    {"Static", 1026, "", win::WS_VISIBLE, 0, 47, 19, 173, 12},
    {"Static", 1022, "", win::WS_VISIBLE, 0, 47, 32, 160, 12},
    {"Static", 1156, "", win::WS_VISIBLE, 0, 213, 32, 33, 12},
    {"Button", 1, "好啊", ui::BS_PUSHBUTTON | win::WS_TABSTOP | win::WS_VISIBLE, 0, 96, 70, 53, 13},
    {"Button", 2, "不要啦", ui::BS_PUSHBUTTON | win::WS_TABSTOP | win::WS_VISIBLE, 0, 178, 70, 53, 13},
};
// Ids, styles and positions repeat the Chinese list, so code that looks up a control works in both
// languages; a layout change has to be made in both. The buttons use the Win32 ids IDOK (1) and
// IDCANCEL (2), and their words repeat strings 960 and 961.
const ui::DialogItem kInvitationItemsEnglish[] = {
    {"Static", 1026, "", win::WS_VISIBLE, 0, 47, 19, 173, 12},
    {"Static", 1022, "", win::WS_VISIBLE, 0, 47, 32, 160, 12},
    {"Static", 1156, "", win::WS_VISIBLE, 0, 213, 32, 33, 12},
    {"Button", 1, "Sure", ui::BS_PUSHBUTTON | win::WS_TABSTOP | win::WS_VISIBLE, 0, 96, 70, 53, 13},
    {"Button", 2, "No, thanks", ui::BS_PUSHBUTTON | win::WS_TABSTOP | win::WS_VISIBLE, 0, 178, 70, 53, 13},
};
// SS_NOTIFY on 1026 makes the static control report clicks to its parent; without it a Win32
// static stays silent. 1026 ends at 40 + 100 = 140, which leaves a gap of 6 before 1157 at 146.
const ui::DialogItem kMissedItemsChinese[] = {
    {"Static", 1158, "你有未接聊天请求:", win::WS_VISIBLE, 0, 40, 16, 100, 10},
    {"Static", 1026, "", ui::SS_NOTIFY | win::WS_VISIBLE, 0, 40, 30, 100, 10},
    {"Static", 1157, "", win::WS_VISIBLE, 0, 146, 30, 20, 10},
};
const ui::DialogItem kMissedItemsEnglish[] = {
    {"Static", 1158, "Missed chat requests:", win::WS_VISIBLE, 0, 40, 16, 100, 10},
    {"Static", 1026, "", ui::SS_NOTIFY | win::WS_VISIBLE, 0, 40, 30, 100, 10},
    {"Static", 1157, "", win::WS_VISIBLE, 0, 146, 30, 20, 10},
};
// Three statics form one line of text without gaps: 1022 covers 40 to 120, 1026 covers 120 to 160
// and 1160 starts at 160. Widening one means moving those to its right. Below them 1156 ends at
// 73, exactly where the button begins. That button has its own id 1159, not the standard cancel id
// 2, so a handler for 2 does not see its clicks.
const ui::DialogItem kWaitingItemsChinese[] = {
    {"Static", 1022, "等一下, 正在接通", win::WS_VISIBLE, 0, 40, 10, 80, 10},
    {"Static", 1026, "", win::WS_VISIBLE, 0, 120, 10, 40, 10},
    {"Static", 1156, "", win::WS_VISIBLE, 0, 40, 18, 33, 12},
    {"Static", 1160, "...", win::WS_VISIBLE, 0, 160, 10, 12, 10},
    {"Button", 1159, "取消", ui::BS_PUSHBUTTON | win::WS_VISIBLE, 0, 73, 20, 23, 11},
};
// Must keep the ids and places of the Chinese list; "Calling" leaves much of its 80 units empty.
const ui::DialogItem kWaitingItemsEnglish[] = {
    {"Static", 1022, "Calling", win::WS_VISIBLE, 0, 40, 10, 80, 10},
    {"Static", 1026, "", win::WS_VISIBLE, 0, 120, 10, 40, 10},
    {"Static", 1156, "", win::WS_VISIBLE, 0, 40, 18, 33, 12},
    {"Static", 1160, "...", win::WS_VISIBLE, 0, 160, 10, 12, 10},
    {"Button", 1159, "Cancel", ui::BS_PUSHBUTTON | win::WS_VISIBLE, 0, 73, 20, 23, 11},
};

// The input window (326) and the message window (334) are sized by their layout keys when they start.
// The invitation boxes are laid out and sized in pixels when they start.
constexpr win::DWORD kHistoryStyle = ui::DS_SETFONT | win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::WS_THICKFRAME;
// The history style without WS_THICKFRAME: the user can move this window by its caption but cannot
// resize it by its edges.
constexpr win::DWORD kInvitationStyle = ui::DS_SETFONT | win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU;
// No caption and no border, so whatever frame is seen has to be drawn by the window itself.
constexpr win::DWORD kBoxStyle = ui::DS_SETFONT | win::WS_POPUP;
// Templates without translated text, registered once for both languages. Neither has items, so
// child controls have to be created by the window's own code.
const ui::DialogTemplate kTemplates[] = {
    {326, kBoxStyle, 0, "", "MS Shell Dlg", 9, 0, 0, 215, 65, {}},
    // The identity window: only its taskbar button is seen.
    {400, ui::DS_SETFONT | win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | kMinimizeBox, 0, "Dialog",
     "MS Shell Dlg", 9, 0, 0, 34, 9, {}},
};
// The caption of 334 repeats string 352, so a new wording goes in both places. The sizes are those
// of the English templates, and a longer text in one language does not enlarge its box.
const ui::DialogTemplate kTemplatesChinese[] = {
    {334, kHistoryStyle, 0, "聊天记录", "MS Shell Dlg", 9, 0, 0, 215, 188, {}},
    {310, kInvitationStyle, 0, "", "MS Shell Dlg", 9, 0, 0, 267, 117, kInvitationItemsChinese},
    {333, kBoxStyle, 0, "", "MS Shell Dlg", 9, 0, 0, 173, 53, kMissedItemsChinese},
    {335, kBoxStyle, 0, "", "MS Shell Dlg", 9, 0, 0, 267, 39, kWaitingItemsChinese},
};
const ui::DialogTemplate kTemplatesEnglish[] = {
    {334, kHistoryStyle, 0, "Chat log", "MS Shell Dlg", 9, 0, 0, 215, 188, {}},
    {310, kInvitationStyle, 0, "", "MS Shell Dlg", 9, 0, 0, 267, 117, kInvitationItemsEnglish},
    {333, kBoxStyle, 0, "", "MS Shell Dlg", 9, 0, 0, 173, 53, kMissedItemsEnglish},
    {335, kBoxStyle, 0, "", "MS Shell Dlg", 9, 0, 0, 267, 39, kWaitingItemsEnglish},
};

// FVIRTKEY makes the key field a virtual-key code, not a character. Letters must therefore be
// capitals: 'S' is 0x53, the S key, but 's' is 0x73, which is VK_F4.
constexpr uint8_t kAlt = ui::FVIRTKEY | ui::FALT, kCtrl = ui::FVIRTKEY | ui::FCONTROL;
// Each key pair has its own command id, so Alt+S (32863) and Ctrl+Enter (32867) reach the window
// as different commands even if it treats them alike.
const ui::ACCEL kInputKeys[] = {
    {kAlt, 'S', 32863}, {kAlt, 'Q', 32865}, {kCtrl, win::VK_RETURN, 32867}, {kCtrl, 'E', 32869}, {kCtrl, 'R', 32870},
};
const ui::AcceleratorTable kAccelerators[] = {{331, kInputKeys}};

}  // namespace

StringTables ChatStrings() { return {kChinese, kEnglish}; }

// The two language sets repeat the ids 334, 310, 333 and 335, so the language argument is all that
// tells them apart. A new window with words in it needs an entry in both sets; one without belongs
// in kTemplates. The strings do not pass through here but through ChatStrings.
void RegisterChatWindows() {
    ui::AddDialogTemplates(kTemplates);
    ui::AddDialogTemplates(kTemplatesChinese, ui::kLanguageChinese);
    ui::AddDialogTemplates(kTemplatesEnglish, ui::kLanguageEnglish);
    ui::AddAcceleratorTables(kAccelerators);
}

}  // namespace tavlin::resources
