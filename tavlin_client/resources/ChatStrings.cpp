#include "tavlin_client/resources/ProgramResources.h"

#include "platform/ui/Accelerator.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/win/Constants.h"

// Strings of the chat room, the chat log, its history and the friends page; the chat windows' templates and keys.
namespace tavlin::resources {
namespace {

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
};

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
};

// The input window (326) and the message window (334) are sized by their layout keys when they start.
const ui::DialogTemplate kTemplates[] = {
    {326, ui::DS_SETFONT | win::WS_POPUP, 0, "", "MS Shell Dlg", 9, 0, 0, 215, 65, {}},
    {334, ui::DS_SETFONT | win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::WS_THICKFRAME, 0, "聊天记录",
     "MS Shell Dlg", 9, 0, 0, 215, 188, {}},
};

constexpr uint8_t kAlt = ui::FVIRTKEY | ui::FALT, kCtrl = ui::FVIRTKEY | ui::FCONTROL;
const ui::ACCEL kInputKeys[] = {
    {kAlt, 'S', 32863}, {kAlt, 'Q', 32865}, {kCtrl, win::VK_RETURN, 32867}, {kCtrl, 'E', 32869}, {kCtrl, 'R', 32870},
};
const ui::AcceleratorTable kAccelerators[] = {{331, kInputKeys}};

}  // namespace

StringTables ChatStrings() { return {kChinese, kEnglish}; }

void RegisterChatWindows() {
    ui::AddDialogTemplates(kTemplates);
    ui::AddAcceleratorTables(kAccelerators);
}

}  // namespace tavlin::resources
