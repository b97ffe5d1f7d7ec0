#include "tavlin_client/resources/ProgramResources.h"

#include "platform/ui/Constants.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/win/Constants.h"

// Strings and the dialog template of the studio window, its tabs and pages.
namespace tavlin::resources {
namespace {

constexpr win::DWORD kMinimizeBox = 0x00020000;  // WS_MINIMIZEBOX

const ui::StringEntry kChinese[] = {
    {268, "动画"},
    {269, "装扮"},
    {270, "背包"},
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
    {900, "【%s】还没有保存，确定要关闭吗？"},
    {901, "关闭工作室"},
};

const ui::StringEntry kEnglish[] = {
    {268, "Movie"},
    {269, "Dress"},
    {270, "Bag"},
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
    {900, "[%s] is not saved. Close anyway?"},
    {901, "Close the studio"},
};

const ui::DialogTemplate kTemplates[] = {
    {218,
     win::WS_POPUP | win::WS_CLIPCHILDREN | win::WS_CAPTION | win::WS_SYSMENU | kMinimizeBox |
         ui::DS_MODALFRAME | ui::DS_SETFONT | ui::DS_FIXEDSYS,
     0, "TAVLIN", "MS Shell Dlg", 8, 0, 0, 186, 98, {}},
};

}  // namespace

StringTables StudioWindowStrings() { return {kChinese, kEnglish}; }

void RegisterStudioWindows() { ui::AddDialogTemplates(kTemplates); }

}  // namespace tavlin::resources
