/*
 * Holds the texts, dialog templates and popup menu of the session windows as constant tables and
 * hands them to the ui library. SessionStrings only returns views of the two string tables, which
 * RegisterProgramResources adds itself; RegisterSessionWindows adds the dialogs and menus
 * directly. Whatever contains translated text exists once per language under the same id, while
 * templates 137 and 385 are registered once without a language.
 */
#include "tavlin_client/resources/ProgramResources.h"

#include "platform/ui/Constants.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Menu.h"
#include "platform/win/Constants.h"

// Strings, dialog templates and the main menu of the session windows.
namespace tavlin::resources {
namespace {

// The printf conversions of an entry must agree in type and order with its English twin, since a
// caller passes the same arguments whichever language is active. Entry 165, for example, takes an
// integer and then a string. The rows are not sorted by id: 434 stands between 288 and 307.
const ui::StringEntry kChinese[] = {
    {113, "http://%s/client/user/sign_in/%s"},
    {117, "你上一次制作动画发生意外情况未保存，\n是否恢复到上一次状态？"},
    {141, "网络故障 退出程序,请重新登录"},
    {142, "kick user"},
    {143, "你的帐号在其它地方登录了"},
    {147, "客户端版本过低, 请马上更新"},
    {162, "/help"},
    {165, "http://%s/client/user/auto_sign_in/%d/%s"},
    {194, "宋体"},
    {268, "动画"},
    {286, "正在连接塔维林服务器"},
    {287, "无法访问塔维林服务器，请检查网络连接。"},
    {288, "重试"},
    {434, "关闭"},
    {307, "http://%s/client/user/reconnect/%s/%s"},
    {270, "背包"},
    {310, "网络故障,正在重连中"},
    {314, "服务器错误,请退出程序"},
    {316, "表情"},
    {326, "好友"},
    {363, "不能挂断啦"},
    {373, "塔维林\n当前获得%d积分"},
    {385, "人宠"},
    {386, "换脸"},
    {387, "换装"},
    {388, "变身"},
    {390, "/main/team"},
    {391, "贺卡"},
    {392, "大赛"},
    {393, "论坛"},
    {394, "/card/make"},
    {395, "/tournament"},
    {396, "https://forum.tavlin.example/"},
    {397, "/my_tavlin"},
    {398, "/my_tavlin/messages"},
    {399, "主页"},
    {410, "消息"},
    {411, "关于"},
    {413, "系统设置"},
    {414, "显示桌面形象"},
    {415, "隐藏桌面形象"},
    {416, "正在为你自动登录..."},
    {420, "系统的密钥环没有保存你的密码。\n要把密码保存在本程序的文件里吗？(不如密钥环安全)"},
};

// URL patterns, site paths and the text of 142 are the same here as in the Chinese table, because
// they are not there to be translated; change both copies together. Entry 194 is a font name, so
// it has to name a font that can draw the language.
const ui::StringEntry kEnglish[] = {
    {113, "http://%s/client/user/sign_in/%s"},
    {117, "The movie you were making was not saved last time.\nRestore it?"},
    {141, "Network failure. The program exits; please sign in again."},
    {142, "kick user"},
    {143, "Your account has signed in on another computer."},
    {147, "The client is out of date; please update it now."},
    {162, "/help"},
    {165, "http://%s/client/user/auto_sign_in/%d/%s"},
    {194, "Arial"},
    {268, "Movie"},
    {286, "Connecting to the Tavlin server"},
    {287, "Cannot reach the Tavlin server. Please check your network connection."},
    {288, "Retry"},
    {434, "Close"},
    {307, "http://%s/client/user/reconnect/%s/%s"},
    {270, "Bag"},
    {310, "Network failure, reconnecting"},
    {314, "Server error, please exit the program"},
    {316, "Emotes"},
    {326, "Friends"},
    {363, "Cannot hang up"},
    {373, "Tavlin\n%d points earned"},
    {385, "Pets"},
    {386, "Face"},
    {387, "Outfits"},
    {388, "Morph"},
    {390, "/main/team"},
    {391, "Cards"},
    {392, "Contest"},
    {393, "Forum"},
    {394, "/card/make"},
    {395, "/tournament"},
    {396, "https://forum.tavlin.example/"},
    {397, "/my_tavlin"},
    {398, "/my_tavlin/messages"},
    {399, "Home"},
    {410, "Messages"},
    {411, "About"},
    {413, "Settings"},
    {414, "Show figure"},
    {415, "Hide figure"},
    {416, "Signing you in automatically..."},
    {420, "The desktop's keyring did not keep your password.\nKeep it in the client's own file instead? (Less safe than the keyring.)"},
};

// Neither button has WS_VISIBLE, so both exist under ids 1 and 2 but start out hidden. OK ends at
// 377 + 50 = 427 across and 353 + 14 = 367 down, which leaves a margin of 7 units inside the 434
// by 374 dialog.
const ui::DialogItem kMainItems[] = {
    {"Button", 1, "OK", ui::BS_DEFPUSHBUTTON | win::WS_TABSTOP, 0, 377, 353, 50, 14},
    {"Button", 2, "Cancel", ui::BS_PUSHBUTTON | win::WS_TABSTOP, 0, 323, 353, 50, 14},
};

// WS_VISIBLE is part of this style, so the login dialog shows as soon as it is created; templates
// 137 and 385 lack it and need an explicit show.
constexpr win::DWORD kLoginStyle = ui::DS_SETFONT | win::WS_POPUP | win::WS_VISIBLE | win::WS_CAPTION | win::WS_SYSMENU;
// Only the caption differs between the two login templates. The item list is empty, so the
// controls inside the 221 by 176 area have to be created by code.
const ui::DialogTemplate kLoginChinese[] = {{132, kLoginStyle, 0, "用户登录", "MS Sans Serif", 9, 0, 0, 221, 176, {}}};
const ui::DialogTemplate kLoginEnglish[] = {{132, kLoginStyle, 0, "User login", "MS Sans Serif", 9, 0, 0, 221, 176, {}}};

// These two are registered without a language, so their captions are the same for Chinese and
// English. The number 385 is also a string id; strings and dialogs go through separate calls.
const ui::DialogTemplate kTemplates[] = {
    {137, ui::DS_SETFONT | win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU, 0, "tavlin client", "MS Sans Serif",
     9, 0, 0, 434, 374, kMainItems},
    {385, ui::DS_SETFONT | win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU, 0, "TAVLIN", "MS Shell Dlg", 8, 0, 0,
     169, 205, {}},
};

// Menu 310; the language-1033 copy has the same command ids.
const ui::MenuItemTemplate kMainPopupChinese[] = {
    {32860, "退出聊天", 0, 0, {}},
    {0, "", ui::MF_SEPARATOR, 0, {}},
    {32878, "主界面", 0, 0, {}},
    {32872, "人宠", 0, 0, {}},
    {32862, "好友", 0, 0, {}},
    {32881, "显示桌面形象", 0, 0, {}},
    {32882, "隐藏桌面形象", 0, 0, {}},
    {0, "", ui::MF_SEPARATOR, 0, {}},
    {32776, "退出[&E]", 0, 0, {}},
};
// Rows keep the order and command ids of the Chinese popup, so a handler for 32776 serves both
// languages. Separators carry id 0 and no text. The ampersand marks the keyboard mnemonic: x here,
// E in the Chinese copy.
const ui::MenuItemTemplate kMainPopupEnglish[] = {
    {32860, "Leave chat", 0, 0, {}},
    {0, "", ui::MF_SEPARATOR, 0, {}},
    {32878, "Main window", 0, 0, {}},
    {32872, "Pets", 0, 0, {}},
    {32862, "Friends", 0, 0, {}},
    {32881, "Show figure", 0, 0, {}},
    {32882, "Hide figure", 0, 0, {}},
    {0, "", ui::MF_SEPARATOR, 0, {}},
    {32776, "E&xit", 0, 0, {}},
};
// A menu bar with a single popup entry wraps the commands, so code that wants the popup itself has
// to take the submenu at position 0.
const ui::MenuItemTemplate kMainMenuChinese[] = {{0, "main", ui::MF_POPUP, 0, kMainPopupChinese}};
const ui::MenuItemTemplate kMainMenuEnglish[] = {{0, "main", ui::MF_POPUP, 0, kMainPopupEnglish}};
const ui::MenuTemplate kMenusChinese[] = {{310, kMainMenuChinese}};
const ui::MenuTemplate kMenusEnglish[] = {{310, kMainMenuEnglish}};

}  // namespace

// The spans refer to arrays with static storage, so they stay valid after the return.
StringTables SessionStrings() { return {kChinese, kEnglish}; }

void RegisterSessionWindows() {
    ui::AddDialogTemplates(kTemplates);
    // Templates 132 and menu 310 are added once per language under the same id; the language
    // argument is what tells the copies apart.
    ui::AddDialogTemplates(kLoginChinese, ui::kLanguageChinese);
    ui::AddDialogTemplates(kLoginEnglish, ui::kLanguageEnglish);
    ui::AddMenuTemplates(kMenusChinese, ui::kLanguageChinese);
    ui::AddMenuTemplates(kMenusEnglish, ui::kLanguageEnglish);
}

}  // namespace tavlin::resources
