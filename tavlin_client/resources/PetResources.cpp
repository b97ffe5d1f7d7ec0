#include "tavlin_client/resources/ProgramResources.h"

#include "platform/ui/DialogTemplate.h"
#include "platform/win/Constants.h"

// Strings of the pets, the pet message windows, the pet pages and the unplayed-message note; their templates.
namespace tavlin::resources {
namespace {

const ui::StringEntry kChinese[] = {
    {377, "/client/pet_user/pet_item/%d/%d/%d/%d"},
    {378, "/client/pet_user/message/%d"},
    {380, "道具列表"},
    {381, "你有%d条未读交互记录"},
    {389, "...还有%d新信息"},
    {417, "/client/friend/pet_info/%d"},
    {418, "领养宠物"},
    {419, "/client/pet_user/add_load_pet_log/%d"},
};

const ui::StringEntry kEnglish[] = {
    {377, "/client/pet_user/pet_item/%d/%d/%d/%d"},
    {378, "/client/pet_user/message/%d"},
    {380, "Props"},
    {381, "You have %d unread interactions"},
    {389, "...%d more new"},
    {417, "/client/friend/pet_info/%d"},
    {418, "Adopt a pet"},
    {419, "/client/pet_user/add_load_pet_log/%d"},
};

const ui::DialogItem kNotPlayedItems[] = {
    {"Static", 1163, "", 0, 0, 40, 24, 140, 10},
};

// Every pet window is sized in pixels when it starts.
const ui::DialogTemplate kTemplates[] = {
    {351, ui::DS_SETFONT | win::WS_POPUP, 0, "", "MS Shell Dlg", 9, 0, 0, 186, 40, kNotPlayedItems},
    {377, ui::DS_SETFONT | win::WS_POPUP | win::WS_SYSMENU, 0, "", "MS Shell Dlg", 9, 0, 0, 316, 240, {}},
    {378, ui::DS_SETFONT | win::WS_POPUP, 0, "", "MS Shell Dlg", 9, 0, 0, 135, 85, {}},
};

}  // namespace

StringTables PetStrings() { return {kChinese, kEnglish}; }

void RegisterPetWindows() { ui::AddDialogTemplates(kTemplates); }

}  // namespace tavlin::resources
