#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Constants.h"
#include "platform/win/Types.h"

// Menus from compiled-in tables and their queries (the program draws its menus itself: nothing
// here shows one). Texts are UTF-8; string lengths count bytes and never cut a character.
namespace ui {

constexpr UINT MF_BYCOMMAND = 0x0000, MF_BYPOSITION = 0x0400, MF_STRING = 0x0000, MF_ENABLED = 0x0000,
               MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_BITMAP = 0x0004, MF_UNCHECKED = 0x0000,
               MF_CHECKED = 0x0008, MF_POPUP = 0x0010, MF_SEPARATOR = 0x0800;
constexpr UINT MIIM_STATE = 0x0001, MIIM_ID = 0x0002, MIIM_SUBMENU = 0x0004, MIIM_TYPE = 0x0010,
               MIIM_STRING = 0x0040, MIIM_BITMAP = 0x0080, MIIM_FTYPE = 0x0100;
constexpr UINT MFT_STRING = 0x0000, MFT_BITMAP = 0x0004, MFT_SEPARATOR = 0x0800;
constexpr UINT MFS_ENABLED = 0x0000, MFS_GRAYED = 0x0003, MFS_DISABLED = 0x0003, MFS_CHECKED = 0x0008;
constexpr UINT kMenuItemMissing = 0xFFFFFFFF;

// One row of a menu table; `popup` holds the rows of a submenu (MF_POPUP).
struct MenuItemTemplate {
    UINT id = 0;
    std::string_view text;
    UINT flags = 0;     // MF_*
    uint32_t bitmap = 0;  // the picture of an MF_BITMAP item
    std::span<const MenuItemTemplate> popup;
};

struct MenuTemplate {
    uint32_t id = 0;
    std::span<const MenuItemTemplate> items;
};

// Makes menus loadable by id, for one string-table language (0: any); LoadMenu takes the current
// language's, else the one for any language, else the Chinese one.
void AddMenuTemplates(std::span<const MenuTemplate> menus, uint16_t language = 0);

class Menu;

struct MENUITEMINFO {
    UINT fMask = 0;
    UINT fType = 0;
    UINT fState = 0;
    UINT wID = 0;
    Menu* hSubMenu = nullptr;
    uint32_t hbmpItem = 0;
    char* dwTypeData = nullptr;  // MIIM_STRING: the buffer, or null to ask for the length
    UINT cch = 0;                // the buffer's size in bytes; set to the text's length
};

class Menu {
public:
    Menu() = default;
    explicit Menu(std::span<const MenuItemTemplate> items);
    bool LoadMenu(uint32_t id);  // false for an unknown id

    int GetMenuItemCount() const { return static_cast<int>(mItems.size()); }
    Menu* GetSubMenu(int position) const;  // null when the item is no popup
    UINT GetMenuItemID(int position) const;  // 0xFFFFFFFF for a popup or a missing item
    bool GetMenuItemInfo(UINT item, bool byPosition, MENUITEMINFO* info) const;
    // Copies the text into `maxCount` bytes with the terminating zero; returns the bytes copied
    // (0 for a missing item). Null buffer: the text's length.
    int GetMenuString(UINT item, char* buffer, int maxCount, UINT flags) const;
    // MF_* state bits; for a popup the item count in the high byte; 0xFFFFFFFF when missing.
    UINT GetMenuState(UINT item, UINT flags) const;
    // The previous MF_GRAYED | MF_DISABLED bits, or 0xFFFFFFFF when missing.
    UINT EnableMenuItem(UINT item, UINT enable);
    // The previous MF_CHECKED bit, or 0xFFFFFFFF when missing.
    UINT CheckMenuItem(UINT item, UINT check);
    // Removes the item (by command: also from submenus, a popup with its items); false when missing.
    bool DeleteMenu(UINT item, UINT flags);
    // Takes the item out (a popup's items go with it here too); false when missing.
    bool RemoveMenu(UINT item, UINT flags);
    // Appends a string, separator (MF_SEPARATOR) or bitmap item; popups come from tables only.
    bool AppendMenu(UINT flags, UINT id, std::string_view text);

private:
    struct Item {
        UINT id = 0;
        std::string text;
        UINT flags = 0;
        uint32_t bitmap = 0;
        std::unique_ptr<Menu> popup;
    };
    Item* Find(UINT item, UINT flags) const;
    // The menu whose items hold the item (this one or a submenu) and its place there; null when missing.
    const Menu* Locate(UINT item, UINT flags, size_t& index) const;

    std::vector<std::unique_ptr<Item>> mItems;
};

// A window's system menu (the frame's menu of its caption and taskbar button), made on first use
// with the frame's items: Restore, Move, Size, Minimize, Maximize, a separator, Close. `revert`
// throws the window's changes away and returns null. Null for an unknown window. The menu lives
// as long as its window; use it on the window's thread.
Menu* GetSystemMenu(win::HWND hwnd, bool revert);

}  // namespace ui
