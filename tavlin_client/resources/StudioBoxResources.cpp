/*
 * Supplies the texts and dialog layouts for purchase and restore questions, progress display,
 * password entry and movie upload. Strings leave through StudioBoxStrings as views, whereas
 * RegisterStudioBoxWindows passes the templates to the ui library itself. Layouts whose controls
 * carry words are kept in two parallel copies with equal ids, styles and positions; layouts
 * without words in their controls are shared by both languages. Any change to a control therefore
 * has to be made in both copies.
 */
#include "tavlin_client/resources/ProgramResources.h"

#include "platform/ui/CommonControlConstants.h"
#include "platform/ui/Constants.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/win/Constants.h"

// Strings and dialog templates of the studio's boxes: the confirm box, the progress box, the
// password box and the upload form.
namespace tavlin::resources {
namespace {

// Several texts take more than one argument, and the conversions are not numbered, so a
// translation may not reorder them. Entry 240 takes a name, a price and two more names; 372 takes
// four integers, so 65, 10, 30 and 5 read as 65 minutes online, 10 points earned, 5 points for
// every 30 minutes. Entry 156 doubles the percent sign to print one: 45 gives "45%".
const ui::StringEntry kChinese[] = {
    {105, "正在生成表情文件..."},
    {112, "注册成为正式用户，上传动画到网站"},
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
    {247, "短片名称不可以为空，并且不能多于20个字符"},
    {248, "短片描述不能多于128字"},
    {249, "每个Tag都不能多于10字"},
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
    {311, "网络中断,为了你的帐号安全,请重新输入密码"},
    {312, "密码:"},
    {313, "确定"},
    {324, "使用模板"},
    {340, "确定删除好友 '%s' 吗？"},
    {341, "删除好友"},
    {372, "你本次在线%d分钟,获得了%d积分奖励。\n（每满%d分钟奖励%d积分）"},
    {430, "确定"},
    {431, "取消"},
    {432, "请输入密码"},
    {433, "还没有可选的分类，暂时不能上传"},
};

// Entries 247 to 249 spell out the limits of 20, 128 and 10 characters as plain text, in both
// languages. Code that checks the lengths does not feed these numbers in, so a changed limit means
// editing four places for title and description and two for the tags. Entries 234 and 235 end in a
// comma and a space so that several formatted names can follow one another.
const ui::StringEntry kEnglish[] = {
    {105, "Making the emote file..."},
    {112, "Sign up to upload movies to the site"},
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
    {247, "The title must not be empty nor longer than 20 characters"},
    {248, "The description must not be longer than 128 characters"},
    {249, "No tag may be longer than 10 characters"},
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
    {311, "Link lost: type your password again"},
    {312, "Pass:"},
    {313, "OK"},
    {324, "Use template"},
    {340, "Remove '%s' from your friends?"},
    {341, "Remove friend"},
    {372, "Online %d minutes this time, %d points earned.\n(%d minutes earn %d points)"},
    {430, "OK"},
    {431, "Cancel"},
    {432, "Please type your password"},
    {433, "There is no category to upload to yet"},
};

// Common style of the captioned boxes 185, 223 and 307. It has no WS_VISIBLE, so a box stays
// hidden until it is shown, which leaves time to fill in its texts. DS_SETFONT is needed because
// each template names a font and a size.
constexpr win::DWORD kBox = ui::DS_SETFONT | win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU;

// The boxes with texts, in each language.
const ui::DialogItem kConfirmItemsChinese[] = {
    {"Button", 1, "确定", ui::BS_PUSHBUTTON | win::WS_TABSTOP | win::WS_VISIBLE, 0, 96, 70, 50, 14},
    {"Button", 2, "取消", ui::BS_OWNERDRAW | win::WS_TABSTOP | win::WS_VISIBLE, 0, 156, 70, 50, 14},
};
// Ids 1 and 2 are the usual OK and Cancel commands, and they match the Chinese copy so that one
// handler serves both. Cancel is owner-drawn: the button does not paint itself, and its parent has
// to draw it, caption included. OK is an ordinary push button that paints itself.
const ui::DialogItem kConfirmItemsEnglish[] = {
    {"Button", 1, "OK", ui::BS_PUSHBUTTON | win::WS_TABSTOP | win::WS_VISIBLE, 0, 96, 70, 50, 14},
    {"Button", 2, "Cancel", ui::BS_OWNERDRAW | win::WS_TABSTOP | win::WS_VISIBLE, 0, 156, 70, 50, 14},
};

// The bar starts at 7 and is 176 wide, so it ends at 183 and leaves the same margin of 7 on the
// right of the 190 unit box. It has no caption and needs no copy per language.
const ui::DialogItem kProgressItems[] = {
    {"msctls_progress32", 1067, "", win::WS_VISIBLE, 0, 7, 40, 176, 8},
};

// The five tag fields have consecutive ids, 1126 to 1130, and are 40 wide at steps of 41: 53, 94,
// 135, 176, 217. Keep ids and positions in step if one is added. ES_WANTRETURN on field 1131 lets
// Enter start a new line there instead of pressing the default button. The combo box height of 73
// includes its dropped list, so lowering it shortens the list and not the closed box.
const ui::DialogItem kUploadItemsChinese[] = {
    {"Button", 1, "确定", ui::BS_DEFPUSHBUTTON | win::WS_TABSTOP | win::WS_VISIBLE, 0, 112, 175, 40, 15},
    {"Button", 2, "取消", ui::BS_PUSHBUTTON | win::WS_TABSTOP | win::WS_VISIBLE, 0, 158, 175, 40, 15},
    {"Static", 1133, "动画名称", win::WS_VISIBLE, 0, 31, 43, 17, 8},
    {"Edit", 1021, "", ui::ES_AUTOHSCROLL | win::WS_BORDER | win::WS_TABSTOP | win::WS_VISIBLE, 0, 53, 41, 205, 14},
    {"Static", 1134, "分类", win::WS_VISIBLE, 0, 31, 65, 17, 8},
    {"ComboBox", 1057, "", ui::CBS_DROPDOWNLIST | ui::WS_VSCROLL | win::WS_TABSTOP | win::WS_VISIBLE, 0, 53, 62, 205, 73},
    {"Static", 1136, "标签", win::WS_VISIBLE, 0, 31, 86, 17, 8},
    {"Edit", 1126, "", ui::ES_AUTOHSCROLL | win::WS_BORDER | win::WS_TABSTOP | win::WS_VISIBLE, 0, 53, 83, 40, 14},
    {"Edit", 1127, "", ui::ES_AUTOHSCROLL | win::WS_BORDER | win::WS_TABSTOP | win::WS_VISIBLE, 0, 94, 83, 40, 14},
    {"Edit", 1128, "", ui::ES_AUTOHSCROLL | win::WS_BORDER | win::WS_TABSTOP | win::WS_VISIBLE, 0, 135, 83, 40, 14},
    {"Edit", 1129, "", ui::ES_AUTOHSCROLL | win::WS_BORDER | win::WS_TABSTOP | win::WS_VISIBLE, 0, 176, 83, 40, 14},
    {"Edit", 1130, "", ui::ES_AUTOHSCROLL | win::WS_BORDER | win::WS_TABSTOP | win::WS_VISIBLE, 0, 217, 83, 40, 14},
    {"Static", 1137, "简介", win::WS_VISIBLE, 0, 31, 107, 17, 8},
    {"Edit", 1131, "",
     ui::ES_MULTILINE | ui::ES_AUTOVSCROLL | ui::ES_WANTRETURN | win::WS_BORDER | ui::WS_VSCROLL | win::WS_TABSTOP |
         win::WS_VISIBLE,
     0, 53, 105, 205, 42},
    {"Button", 1132, "公开", ui::BS_AUTORADIOBUTTON | ui::WS_GROUP | win::WS_TABSTOP | win::WS_VISIBLE, 0, 53, 157, 27, 8},
    {"Button", 1135, "私人", ui::BS_AUTORADIOBUTTON | win::WS_VISIBLE, 0, 101, 157, 27, 8},
    {"Static", 1138, "游客必须在正式注册后才能上传动画，正在跳转至注册界面...", 0, 0, 31, 70, 227, 8},
};
// WS_GROUP on 1132 opens a radio group that 1135 joins by following it directly; the automatic
// radio style then clears one when the other is chosen, so nothing with WS_GROUP may come between
// them. Text 1138 has style 0 and starts hidden. It spans 31 to 258 at height 70 and overlaps the
// label of the category row, so the form's fields need hiding before it is shown.
const ui::DialogItem kUploadItemsEnglish[] = {
    {"Button", 1, "OK", ui::BS_DEFPUSHBUTTON | win::WS_TABSTOP | win::WS_VISIBLE, 0, 112, 175, 40, 15},
    {"Button", 2, "Cancel", ui::BS_PUSHBUTTON | win::WS_TABSTOP | win::WS_VISIBLE, 0, 158, 175, 40, 15},
    {"Static", 1133, "Title", win::WS_VISIBLE, 0, 31, 43, 17, 8},
    {"Edit", 1021, "", ui::ES_AUTOHSCROLL | win::WS_BORDER | win::WS_TABSTOP | win::WS_VISIBLE, 0, 53, 41, 205, 14},
    {"Static", 1134, "Type", win::WS_VISIBLE, 0, 31, 65, 17, 8},
    {"ComboBox", 1057, "", ui::CBS_DROPDOWNLIST | ui::WS_VSCROLL | win::WS_TABSTOP | win::WS_VISIBLE, 0, 53, 62, 205, 73},
    {"Static", 1136, "Tags", win::WS_VISIBLE, 0, 31, 86, 17, 8},
    {"Edit", 1126, "", ui::ES_AUTOHSCROLL | win::WS_BORDER | win::WS_TABSTOP | win::WS_VISIBLE, 0, 53, 83, 40, 14},
    {"Edit", 1127, "", ui::ES_AUTOHSCROLL | win::WS_BORDER | win::WS_TABSTOP | win::WS_VISIBLE, 0, 94, 83, 40, 14},
    {"Edit", 1128, "", ui::ES_AUTOHSCROLL | win::WS_BORDER | win::WS_TABSTOP | win::WS_VISIBLE, 0, 135, 83, 40, 14},
    {"Edit", 1129, "", ui::ES_AUTOHSCROLL | win::WS_BORDER | win::WS_TABSTOP | win::WS_VISIBLE, 0, 176, 83, 40, 14},
    {"Edit", 1130, "", ui::ES_AUTOHSCROLL | win::WS_BORDER | win::WS_TABSTOP | win::WS_VISIBLE, 0, 217, 83, 40, 14},
    {"Static", 1137, "About", win::WS_VISIBLE, 0, 31, 107, 17, 8},
    {"Edit", 1131, "",
     ui::ES_MULTILINE | ui::ES_AUTOVSCROLL | ui::ES_WANTRETURN | win::WS_BORDER | ui::WS_VSCROLL | win::WS_TABSTOP |
         win::WS_VISIBLE,
     0, 53, 105, 205, 42},
    {"Button", 1132, "Public", ui::BS_AUTORADIOBUTTON | ui::WS_GROUP | win::WS_TABSTOP | win::WS_VISIBLE, 0, 53, 157, 27, 8},
    {"Button", 1135, "Private", ui::BS_AUTORADIOBUTTON | win::WS_VISIBLE, 0, 101, 157, 27, 8},
    {"Static", 1138, "Guests upload movies once they have signed up; opening the sign-up page...", 0, 0, 31, 70, 227, 8},
};

// The upload form is a child window without frame or caption, meant to sit inside another window.
// DS_CONTROL lets keyboard navigation of a parent dialog move into its controls.
constexpr win::DWORD kUploadStyle = ui::DS_SETFONT | ui::DS_CONTROL | win::WS_CHILD;
// Box 307 has no items, so its controls have to be created by code, and the texts for them can
// come from the string tables. Box 185 has an empty caption to be set at run time.
const ui::DialogTemplate kTemplates[] = {
    {185, kBox | ui::DS_MODALFRAME | ui::DS_FIXEDSYS, 0, "", "MS Shell Dlg", 8, 0, 0, 190, 70, kProgressItems},
    {307, kBox, 0, "TAVLIN", "MS Shell Dlg", 8, 0, 0, 266, 100, {}},
};
const ui::DialogTemplate kTemplatesChinese[] = {
    {223, kBox, 0, "", "MS Shell Dlg", 8, 0, 0, 266, 100, kConfirmItemsChinese},
    {224, kUploadStyle, 0, "", "MS Shell Dlg", 8, 0, 0, 290, 200, kUploadItemsChinese},
};
// Ids and sizes repeat those of the Chinese array; only the item lists differ. A template present
// in just one of the two arrays would be registered for that language alone.
const ui::DialogTemplate kTemplatesEnglish[] = {
    {223, kBox, 0, "", "MS Shell Dlg", 8, 0, 0, 266, 100, kConfirmItemsEnglish},
    {224, kUploadStyle, 0, "", "MS Shell Dlg", 8, 0, 0, 290, 200, kUploadItemsEnglish},
};

}  // namespace

// The names kChinese, kEnglish and kTemplates recur in other resource sources; the unnamed
// namespace keeps them from clashing at link time, and this function is the way out for the
// strings.
StringTables StudioBoxStrings() { return {kChinese, kEnglish}; }

void RegisterStudioBoxWindows() {
    ui::AddDialogTemplates(kTemplates);
    ui::AddDialogTemplates(kTemplatesChinese, ui::kLanguageChinese);
    ui::AddDialogTemplates(kTemplatesEnglish, ui::kLanguageEnglish);
}

}  // namespace tavlin::resources
