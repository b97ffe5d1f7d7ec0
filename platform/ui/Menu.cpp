/*
 * Keeps menu tables by id and language, builds item trees from them and answers queries and
 * changes on those trees. Find and Locate do the lookups, by position in one menu or by id through
 * its submenus as well. A menu owns its items and a popup item owns its submenu, so removing an
 * item ends the pointers to the submenu below it. The tables and the window menus have a mutex
 * each, but a Menu itself has no lock.
 */
#include "platform/ui/Menu.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/sys/TextCodec.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Window.h"

namespace ui {
namespace {

std::mutex gMutex;
// By id, then by language (0: any language).
std::map<uint32_t, std::map<uint16_t, MenuTemplate>>& Menus() {
    // Made on the first call, so tables may be registered while other files' static objects are
    // still being initialised.
    static std::map<uint32_t, std::map<uint16_t, MenuTemplate>> menus;
    return menus;
}

constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED;

constexpr UINT kScMaximize = 0xF030;
const MenuItemTemplate kSystemMenuItems[] = {
    {win::SC_RESTORE, "Restore", 0, 0, {}},   {win::SC_MOVE, "Move", 0, 0, {}},
    {win::SC_SIZE, "Size", 0, 0, {}},         {win::SC_MINIMIZE, "Minimize", 0, 0, {}},
    {kScMaximize, "Maximize", 0, 0, {}},      {0, "", MF_SEPARATOR, 0, {}},
    {win::SC_CLOSE, "Close", 0, 0, {}},
};

std::mutex gSystemMutex;
std::map<win::HWND, std::unique_ptr<Menu>>& SystemMenus() {
    static std::map<win::HWND, std::unique_ptr<Menu>> menus;
    return menus;
}

// Copies a text into a buffer of `size` bytes with its terminating zero; the bytes copied.
UINT CopyText(const std::string& text, char* buffer, size_t size) {
    // A size of zero must leave here, since size - 1 below would wrap round to a huge limit.
    if (!buffer || size == 0) return 0;
    // One byte is kept for the zero: "Close" into 4 bytes gives "Clo" and returns 3.
    const std::string_view cut = sys::CutUtf8(text, size - 1);
    std::memcpy(buffer, cut.data(), cut.size());
    buffer[cut.size()] = '\0';
    return static_cast<UINT>(cut.size());
}

}  // namespace

void AddMenuTemplates(std::span<const MenuTemplate> menus, uint16_t language) {
    std::lock_guard<std::mutex> lock(gMutex);
    // The same id and language again replaces the earlier entry. Only the span is copied, so the
    // rows must stay alive as long as LoadMenu may use them.
    for (const MenuTemplate& menu : menus) Menus()[menu.id][language] = menu;
}

Menu::Menu(std::span<const MenuItemTemplate> items) {
    for (const MenuItemTemplate& row : items) {
        auto item = std::make_unique<Item>();
        item->id = row.id;
        item->text = std::string(row.text);
        item->flags = row.flags;
        item->bitmap = row.bitmap;
        // The flag decides, not the rows: MF_POPUP without rows makes an empty submenu, and rows
        // without the flag are ignored.
        if (row.flags & MF_POPUP) item->popup = std::make_unique<Menu>(row.popup);
        mItems.push_back(std::move(item));
    }
}

// An unknown id leaves the present items untouched. A successful load replaces them all, which
// ends pointers got earlier from GetSubMenu.
bool Menu::LoadMenu(uint32_t id) {
    MenuTemplate menu;
    const uint16_t language = GetStringLanguage();
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto found = Menus().find(id);
        if (found == Menus().end() || found->second.empty()) return false;
        // Stands in when none of the three languages below has a copy: the entry with the lowest
        // language number.
        menu = found->second.begin()->second;
        // A later match overwrites an earlier one, so the list runs from the weakest choice to the
        // strongest, the current language last.
        for (const uint16_t wanted : {kLanguageChinese, uint16_t{0}, language}) {
            if (auto copy = found->second.find(wanted); copy != found->second.end()) menu = copy->second;
        }
    }
    *this = Menu(menu.items);
    return true;
}

// By position only this menu is searched. By id the search goes depth first in item order and the
// first match wins; a popup's own id is not compared, so a popup is reached by position only. The
// index means something only when a menu is returned.
const Menu* Menu::Locate(UINT item, UINT flags, size_t& index) const {
    if (flags & MF_BYPOSITION) {
        index = item;
        return item < mItems.size() ? this : nullptr;
    }
    for (size_t at = 0; at < mItems.size(); ++at) {
        const Item& candidate = *mItems[at];
        if (candidate.popup) {
            if (const Menu* inner = candidate.popup->Locate(item, flags, index)) return inner;
        } else if (candidate.id == item && !(candidate.flags & MF_SEPARATOR)) {
            index = at;
            return this;
        }
    }
    return nullptr;
}

Menu::Item* Menu::Find(UINT item, UINT flags) const {
    size_t index = 0;
    const Menu* owner = Locate(item, flags, index);
    // The index counts in the menu that Locate returned, which may be a submenu, not in this one.
    return owner ? owner->mItems[index].get() : nullptr;
}

bool Menu::DeleteMenu(UINT item, UINT flags) {
    size_t index = 0;
    // This menu or one of its submenus, neither of them const here.
    auto* owner = const_cast<Menu*>(Locate(item, flags, index));
    if (!owner) return false;
    // Later items move down one place, so a caller who deletes several by position should go from
    // the last to the first.
    owner->mItems.erase(owner->mItems.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool Menu::RemoveMenu(UINT item, UINT flags) { return DeleteMenu(item, flags); }

bool Menu::AppendMenu(UINT flags, UINT id, std::string_view text) {
    if (flags & MF_POPUP) return false;
    auto item = std::make_unique<Item>();
    item->id = (flags & MF_SEPARATOR) ? 0 : id;
    if (!(flags & (MF_SEPARATOR | MF_BITMAP))) item->text = std::string(text);
    // Only state and kind bits are kept, so a lookup flag such as MF_BYPOSITION does not end up in
    // the item.
    item->flags = flags & (kStateBits | MF_SEPARATOR | MF_BITMAP);
    mItems.push_back(std::move(item));
    return true;
}

Menu* GetSystemMenu(win::HWND hwnd, bool revert) {
    if (!win::IsWindow(hwnd)) return nullptr;
    std::lock_guard<std::mutex> lock(gSystemMutex);
    auto& menus = SystemMenus();
    // Menus of closed windows are dropped on each call, so a handle value used again later does
    // not bring up an old window's menu.
    std::erase_if(menus, [](const auto& entry) { return !win::IsWindow(entry.first); });
    if (revert) {
        menus.erase(hwnd);
        return nullptr;
    }
    // The map holds pointers, so a returned menu keeps its address when other windows' menus come
    // and go.
    std::unique_ptr<Menu>& menu = menus[hwnd];
    if (!menu) menu = std::make_unique<Menu>(kSystemMenuItems);
    return menu.get();
}

Menu* Menu::GetSubMenu(int position) const {
    Item* item = position >= 0 ? Find(static_cast<UINT>(position), MF_BYPOSITION) : nullptr;
    return item ? item->popup.get() : nullptr;
}

UINT Menu::GetMenuItemID(int position) const {
    Item* item = position >= 0 ? Find(static_cast<UINT>(position), MF_BYPOSITION) : nullptr;
    return item && !item->popup ? item->id : kMenuItemMissing;
}

bool Menu::GetMenuItemInfo(UINT position, bool byPosition, MENUITEMINFO* info) const {
    Item* item = Find(position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!item || !info) return false;
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE)) {
        info->fType = (item->flags & MF_SEPARATOR) ? MFT_SEPARATOR : (item->flags & MF_BITMAP) ? MFT_BITMAP : MFT_STRING;
    }
    // MFS_GRAYED is 0x0003 and so covers both MF_GRAYED and MF_DISABLED.
    if (info->fMask & MIIM_STATE) info->fState = item->flags & (MFS_GRAYED | MFS_CHECKED);
    if (info->fMask & MIIM_ID) info->wID = item->id;
    if (info->fMask & MIIM_SUBMENU) info->hSubMenu = item->popup.get();
    if (info->fMask & MIIM_BITMAP) info->hbmpItem = item->bitmap;
    if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
        // cch goes in as the buffer size and comes out as the bytes copied. Without a buffer it is
        // the full length, to which a caller adds one byte for the zero.
        if (info->dwTypeData) info->cch = CopyText(item->text, info->dwTypeData, info->cch);
        else info->cch = static_cast<UINT>(item->text.size());
    }
    return true;
}

int Menu::GetMenuString(UINT position, char* buffer, int maxCount, UINT flags) const {
    Item* item = Find(position, flags);
    if (!item) return 0;
    if (!buffer) return static_cast<int>(item->text.size());
    return static_cast<int>(CopyText(item->text, buffer, maxCount > 0 ? static_cast<size_t>(maxCount) : 0));
}

UINT Menu::GetMenuState(UINT position, UINT flags) const {
    Item* item = Find(position, flags);
    if (!item) return kMenuItemMissing;
    const UINT state = item->flags & (kStateBits | MF_SEPARATOR | MF_BITMAP | MF_POPUP);
    // A popup with 3 items and no other flags gives 0x0310. The 0xFF mask keeps higher flag bits
    // out of the count.
    if (item->popup) return (static_cast<UINT>(item->popup->GetMenuItemCount()) << 8) | (state & 0xFF);
    return state;
}

UINT Menu::EnableMenuItem(UINT position, UINT enable) {
    Item* item = Find(position, enable & MF_BYPOSITION);
    if (!item) return kMenuItemMissing;
    const UINT previous = item->flags & (MF_GRAYED | MF_DISABLED);
    // MF_ENABLED is 0, so passing it clears both bits; the check mark and the kind of item are
    // left alone.
    item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return previous;
}

UINT Menu::CheckMenuItem(UINT position, UINT check) {
    Item* item = Find(position, check & MF_BYPOSITION);
    if (!item) return kMenuItemMissing;
    const UINT previous = item->flags & MF_CHECKED;
    item->flags = (item->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

}  // namespace ui
