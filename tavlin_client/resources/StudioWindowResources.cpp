/*
 * Provides the labels, messages and site paths of the studio window and two dialog templates, 218
 * and 425. The strings are returned as views for RegisterProgramResources to add per language,
 * while RegisterStudioWindows adds the templates without a language, so their wording stays the
 * same in both.
 */
#include "tavlin_client/resources/ProgramResources.h"

#include "platform/ui/Constants.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/win/Constants.h"

// Strings and the dialog template of the studio window, its tabs and pages.
namespace tavlin::resources {
namespace {

// Win32 uses this same bit as WS_GROUP on controls; it means a minimize box only on a captioned
// window, and there it needs WS_SYSMENU beside it.
constexpr win::DWORD kMinimizeBox = 0x00020000;  // WS_MINIMIZEBOX

// Entry 212 takes the page first and the page count second: 3 and 12 give page 3 of 12. Entries
// 268, 270, 310, 316, 326 and 386 to 388 repeat ids of the session strings, so edit both places
// together.
const ui::StringEntry kChinese[] = {
    {201, "第一页"},
    {202, "最末页"},
    {203, "上一页"},
    {204, "下一页"},
    {205, "跳到"},
    {212, "第%d/%d页"},
    {213, "跳到"},
    {217, "动作"},
    {218, "模板"},
    {219, "背景"},
    {220, "此分类下没有内容."},
    {225, "%d点"},
    {226, "换装"},
    {227, "变身"},
    {228, "换脸"},
    {250, "我的物品"},
    {255, "显示全部"},
    {268, "动画"},
    {269, "装扮"},
    {270, "背包"},
    {279, "【%s】形象没有这一分类的服饰."},
    {280, "你的背包中没有【%s】形象的服饰."},
    {281, "你的背包中没有变身卡."},
    {282, "【%s】形象没有这一分类的动作."},
    {283, "模板加载中"},
    {284, "关于"},
    {289, "/client/hotpage/%d/%d"},
    {308, "http://%s/team.htm"},
    {309, "热讯"},
    {310, "网络故障,正在重连中"},
    {316, "表情"},
    {325, "/client/friend"},
    {326, "好友"},
    {375, "人宠"},
    {376, "/client/pet_user/?position=main"},
    {382, "/client/pet_user/action_list"},
    {386, "换脸"},
    {387, "换装"},
    {388, "变身"},
    {425, "表情"},
    {426, "【%s】形象没有这一分类的动作."},
    {900, "【%s】还没有保存，确定要关闭吗？"},
    {901, "关闭工作室"},
};

// Entries 282 and 426 share one wording under two ids, as in the Chinese table. The paths 289,
// 325, 376 and 382 are addresses on the site and must stay equal in both languages.
const ui::StringEntry kEnglish[] = {
    {201, "First"},
    {202, "Last"},
    {203, "Back"},
    {204, "Next"},
    {205, "Go"},
    {212, "Page %d/%d"},
    {213, "Go to"},
    {217, "Motions"},
    {218, "Templates"},
    {219, "Backgrounds"},
    {220, "Nothing in this category."},
    {225, "%d pts"},
    {226, "Outfits"},
    {227, "Morph"},
    {228, "Face"},
    {250, "My things"},
    {255, "Show all"},
    {268, "Movie"},
    {269, "Dress"},
    {270, "Bag"},
    {279, "[%s] has no outfits in this category."},
    {280, "Your bag holds no outfits for [%s]."},
    {281, "Your bag holds no morph cards."},
    {282, "[%s] has no motions in this category."},
    {283, "Loading the template"},
    {284, "About"},
    {289, "/client/hotpage/%d/%d"},
    {308, "http://%s/team.htm"},
    {309, "News"},
    {310, "Network failure, reconnecting"},
    {316, "Emotes"},
    {325, "/client/friend"},
    {326, "Friends"},
    {375, "Pets"},
    {376, "/client/pet_user/?position=main"},
    {382, "/client/pet_user/action_list"},
    {386, "Face"},
    {387, "Outfits"},
    {388, "Morph"},
    {425, "Emotes"},
    {426, "[%s] has no motions in this category."},
    {900, "[%s] is not saved. Close anyway?"},
    {901, "Close the studio"},
};

// The render service dialog: "Start" is hidden.
const ui::DialogItem kRenderServiceItems[] = {
    {"Button", 2, "Exit", ui::BS_PUSHBUTTON | win::WS_TABSTOP | win::WS_VISIBLE, 0, 265, 180, 50, 14},
    {"Button", 1168, "Start", ui::BS_PUSHBUTTON | win::WS_TABSTOP, 0, 191, 159, 50, 14},
};

// Template 218 has no items, so its contents are built by code; WS_CLIPCHILDREN keeps the parent's
// painting from running over those child windows. The number 425 is also a string id, which is a
// separate table.
const ui::DialogTemplate kTemplates[] = {
    {218,
     win::WS_POPUP | win::WS_CLIPCHILDREN | win::WS_CAPTION | win::WS_SYSMENU | kMinimizeBox |
         ui::DS_MODALFRAME | ui::DS_SETFONT | ui::DS_FIXEDSYS,
     0, "TAVLIN", "MS Shell Dlg", 8, 0, 0, 186, 98, {}},
    {425, win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | ui::DS_MODALFRAME | ui::DS_SETFONT | ui::DS_FIXEDSYS, 0,
     "Dialog", "MS Shell Dlg", 8, 0, 0, 322, 201, kRenderServiceItems},
};

}  // namespace

StringTables StudioWindowStrings() { return {kChinese, kEnglish}; }

void RegisterStudioWindows() { ui::AddDialogTemplates(kTemplates); }

}  // namespace tavlin::resources
