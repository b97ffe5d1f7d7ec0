#include "tavlin_client/resources/ProgramResources.h"

#include "platform/ui/Constants.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/win/Constants.h"

// Strings and dialog templates of the studio's boxes: the confirm box, the progress box, the
// password box and the upload form.
namespace tavlin::resources {
namespace {

const ui::StringEntry kChinese[] = {
    {105, "正在生成表情文件..."},
    {120, "保存表情"},
    {145, "正在生成动画"},
    {146, "正在上传动画"},
    {156, "%d%%"},
    {232, "确认购买一件【%s】，\n需要支付%d积分\n你可以在背包中使用它。"},
    {234, "%s，"},
    {235, "%s（背包），"},
    {236, "确认购买并穿上以下服饰：%s\n一共需要支付%d积分。"},
    {237, "保存形象"},
    {240, "确认购买并使用：【%s】变身卡，\n需要支付%d积分。\n使用【%s】之后，你现在的【%s】形象将消失。"},
    {242, "确认购买一个【%s】变身卡，\n需要支付%d积分。\n你可以在背包中使用它。"},
    {243, "【%s】还没有保存，确定要切换吗？"},
    {244, "确认恢复为【%s】的默认服饰？"},
    {245, "恢复形象"},
    {246, "确认恢复为默认形象？\n恢复形象之后，你现在的【%s】形象将消失。"},
    {252, "确认穿上以下服饰：\n%s"},
    {253, "确认使用：\n【%s】变身卡。\n使用【%s】之后，你现在的【%s】形象将消失。"},
    {257, "【%s】还没有保存，确定要切换吗？"},
    {261, "确定要退出塔维林吗？"},
    {263, "裸体影响市容，你真的想这样做吗？"},
    {266, "功能切换"},
    {272, "退出塔维林"},
    {273, "购买服饰"},
    {274, "购买变身卡"},
    {276, "保存服饰"},
    {277, "恢复服饰"},
    {278, "保存动画"},
    {290, "确认使用：[%s]脸型，\n需要支付%d积分。\n"},
    {291, "换脸"},
    {292, "确认恢复为默认脸型？\n恢复脸型之后，你现在的换脸效果将消失。"},
    {293, "恢复脸型"},
    {302, "使用换脸之后，你现在的[%s]形象将消失。"},
    {324, "使用模板"},
    {340, "确定删除好友 '%s' 吗？"},
    {341, "删除好友"},
    {372, "你本次在线%d分钟,获得了%d积分奖励。\n（每满%d分钟奖励%d积分）"},
    {430, "确定"},
    {431, "取消"},
};

const ui::StringEntry kEnglish[] = {
    {105, "Making the emote file..."},
    {120, "Save emote"},
    {145, "Making the movie"},
    {146, "Uploading the movie"},
    {156, "%d%%"},
    {232, "Buy one [%s]\nfor %d points?\nYou can use it from your bag."},
    {234, "%s, "},
    {235, "%s (bag), "},
    {236, "Buy and wear: %s\nThe total is %d points."},
    {237, "Save figure"},
    {240, "Buy and use the [%s] card\nfor %d points?\nWith [%s] your [%s] look is gone."},
    {242, "Buy one [%s] transform card\nfor %d points?\nYou can use it from your bag."},
    {243, "[%s] is not saved. Switch anyway?"},
    {244, "Put the default clothes of [%s] back on?"},
    {245, "Restore figure"},
    {246, "Go back to the default figure?\nYour [%s] look will be gone."},
    {252, "Wear these clothes:\n%s"},
    {253, "Use the\n[%s] transform card?\nWith [%s] your [%s] look is gone."},
    {257, "[%s] is not saved. Switch anyway?"},
    {261, "Quit Tavlin?"},
    {263, "Out on the street with nothing on? Really?"},
    {266, "Switch"},
    {272, "Quit Tavlin"},
    {273, "Buy clothes"},
    {274, "Buy transform card"},
    {276, "Save clothes"},
    {277, "Restore clothes"},
    {278, "Save movie"},
    {290, "Use the [%s] face\nfor %d points?\n"},
    {291, "Face"},
    {292, "Go back to the default face?\nYour face swap will be gone."},
    {293, "Restore face"},
    {302, "With the new face your [%s] look is gone."},
    {324, "Use template"},
    {340, "Remove '%s' from your friends?"},
    {341, "Remove friend"},
    {372, "Online %d minutes this time, %d points earned.\n(%d minutes earn %d points)"},
    {430, "OK"},
    {431, "Cancel"},
};

constexpr win::DWORD kBox = ui::DS_SETFONT | win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU;

const ui::DialogItem kConfirmItems[] = {
    {"Button", 1, "OK", ui::BS_PUSHBUTTON | win::WS_TABSTOP | win::WS_VISIBLE, 0, 96, 70, 50, 14},
    {"Button", 2, "Cancel", ui::BS_OWNERDRAW | win::WS_TABSTOP | win::WS_VISIBLE, 0, 156, 70, 50, 14},
};

const ui::DialogItem kProgressItems[] = {
    {"msctls_progress32", 1067, "", win::WS_VISIBLE, 0, 7, 40, 176, 8},
};

const ui::DialogTemplate kTemplates[] = {
    {185, kBox | ui::DS_MODALFRAME | ui::DS_FIXEDSYS, 0, "", "MS Shell Dlg", 8, 0, 0, 190, 70, kProgressItems},
    {223, kBox, 0, "", "MS Shell Dlg", 8, 0, 0, 266, 100, kConfirmItems},
};

}  // namespace

StringTables StudioBoxStrings() { return {kChinese, kEnglish}; }

void RegisterStudioBoxWindows() { ui::AddDialogTemplates(kTemplates); }

}  // namespace tavlin::resources
