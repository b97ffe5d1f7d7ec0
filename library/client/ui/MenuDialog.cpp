/*
 * Shows a menu's entries as skinned buttons in one popup dialog that is reused. ShowMenu creates
 * the dialog on first use, parks the previous controls on a free list and fills it again, taking
 * parked controls where they fit. Each button gets a control id that mIdMap ties to the menu's
 * command; a press looks the id up, sends the command as an event and hides the dialog.
 * InitCommandSkins has to run before a menu is filled if commands are to have their own pictures.
 */
#include "library/client/ui/MenuDialog.h"

#include <utility>

#include "library/client/ui/CursorButton.h"
#include "library/client/ui/DialogManager.h"
#include "library/client/ui/PanelWnd.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/UEC.h"
#include "platform/gdi/Region.h"
#include "platform/gdi/WindowRegion.h"
#include "platform/skin/SkinnedControls.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr win::RECT kButtonRect{0, 0, 115, 21};
constexpr win::RECT kSeparatorRect{0, 0, 115, 3};
constexpr win::POINT kFirstItem{2, 3};
constexpr int32_t kWidth = 119, kHeight = 147;
constexpr int32_t kCorner = 4;
constexpr int kTextBytes = 100;
// Item types shown as buttons: any bit outside these (bitmap items and the like) leaves the item out.
constexpr win::UINT kPlainTypes = 0x6360;

MenuDialog* gInstance = nullptr;

// Until InitCommandSkins has filled this map, each lookup misses and the items take the default
// button skin.
std::map<uint32_t, int32_t>& CommandSkins() {
    static std::map<uint32_t, int32_t> skins;
    return skins;
}

// A menu text as an item shows it: without its keyboard hint ("[&E]", "(&E)") or prefix marks.
std::string ShownText(const std::string& text) {
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        const char close = text[i] == '[' ? ']' : text[i] == '(' ? ')' : 0;
        // The hint is matched only with a single byte between the mark and the closing bracket. In
        // "Save[&S]" the bracket is at 4 and its partner at 7, so i goes to 7 and the loop steps
        // past it.
        if (close && i + 3 < text.size() && text[i + 1] == '&' && text[i + 3] == close) {
            i += 3;
            continue;
        }
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') shown += text[++i];  // "&&" shows one "&"
            continue;
        }
        shown += text[i];
    }
    return shown;
}

}  // namespace

void MenuDialog::InitCommandSkins() {
    static const std::pair<uint32_t, int32_t> kRows[] = {
        {32848, 187}, {32816, 188}, {32856, 186}, {32862, 185}, {32851, 189}, {32860, 178},
        {32872, 184}, {32776, 190}, {32878, 183}, {32881, 248}, {32882, 249},
    };
    // A repeated call changes nothing, since insert leaves existing keys alone.
    CommandSkins().insert(std::begin(kRows), std::end(kRows));
}

MenuDialog* MenuDialog::GetInstance() { return gInstance; }

void MenuDialog::ShowMenu(const ui::Menu* menu, const win::POINT& point) {
    if (!gInstance) {
        gInstance = new MenuDialog;
        // The instance is kept even if no template is found, so it can exist without a window; the
        // item code therefore tests the handles it uses.
        if (const ui::DialogTemplate* dialog = ui::FindDialogTemplate(kTemplateId)) {
            gInstance->CreateIndirect(*dialog, Helper::GetMainWindowHandle());
        }
    }
    // Hidden first, so the exchange of items is not seen.
    gInstance->ShowWindow(win::SW_HIDE);
    gInstance->ClearItems();
    if (menu) gInstance->FillFromMenu(*menu);
    gInstance->Show(point);
}

void MenuDialog::ReleaseMenu() {
    // A listener of the menu's own command may release it: the menu and its buttons go once the
    // handlers on the stack have returned.
    MenuDialog* menu = std::exchange(gInstance, nullptr);
    if (!menu) return;
    menu->ShowWindow(win::SW_HIDE);
    // gInstance is already null, so a ShowMenu before the deletion builds a new dialog instead of
    // filling the one about to go.
    DialogManager::GetInstance().DeleteLater(std::unique_ptr<ui::Wnd>(menu));
}

MenuDialog::~MenuDialog() {
    // Done here, while the object is still a MenuDialog, so that virtual handlers such as
    // OnDestroy resolve to this class.
    if (GetSafeHwnd()) DestroyWindow();
}

bool MenuDialog::OnInitDialog() {
    const bool result = ui::Dialog::OnInitDialog();
    mBackground = WndMethod::SkinBkCreate(kBackgroundSkinId);
    WndMethod::ResizeTo(GetSafeHwnd(), kWidth, kHeight);
    const win::RECT client = GetClientRect();
    // GDI's rounded regions leave out their right and bottom edges, hence the extra pixel: a
    // client 119 wide passes 120.
    const gdi::Region region = gdi::Region::RoundRect(0, 0, client.Width() + 1, client.Height() + 1, kCorner, kCorner);
    gdi::SetWindowRgn(GetSafeHwnd(), &region, true);
    return result;
}

bool MenuDialog::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    auto found = mIdMap.find(win::LOWORD(wParam));
    if (found == mIdMap.end()) return ui::Dialog::OnCommand(wParam, lParam);
    // The event carries a pointer into mIdMap, good only until the map is next cleared.
    Helper::SendEvent(EventType::UserInterface, UEC::MenuItemCommand, &found->second);
    ShowWindow(win::SW_HIDE);
    return true;
}

void MenuDialog::OnDestroy() {
    // Parks the items in use, so that the free list then holds each control and the loop below
    // reaches them all.
    ClearItems();
    for (ui::Wnd* control : mFreeList) {
        if (control->GetSafeHwnd()) control->DestroyWindow();
        // mControls owns the controls, so this frees the object, after its window is gone. The
        // pointer left in mFreeList is not used again before the list is cleared.
        std::erase_if(mControls, [control](const std::unique_ptr<ui::Wnd>& owned) { return owned.get() == control; });
    }
    mFreeList.clear();
    FloatDialog::OnDestroy();
}

void MenuDialog::FillFromMenu(const ui::Menu& menu) {
    for (int position = 0; position < menu.GetMenuItemCount(); ++position) {
        const win::UINT at = static_cast<win::UINT>(position);
        ui::MENUITEMINFO info;
        info.fMask = ui::MIIM_FTYPE | ui::MIIM_STRING | ui::MIIM_ID;
        if (!menu.GetMenuItemInfo(at, true, &info)) continue;
        if (info.fType & ui::MFT_SEPARATOR) {
            AddSeparator();
            continue;
        }
        if (info.fType & ~kPlainTypes) continue;
        char text[kTextBytes] = {};
        // The size includes the terminator, so at most 99 bytes of text are kept. The zeroed
        // buffer gives an empty text if nothing is written.
        menu.GetMenuString(at, text, kTextBytes, ui::MF_BYPOSITION);
        const win::UINT state = menu.GetMenuState(at, ui::MF_BYPOSITION);
        AddItem(text, info.wID, (state & ui::MF_GRAYED) == 0);
    }
    ShowItems();
}

void MenuDialog::ShowItems() {
    for (ui::Wnd* item : mItems) item->ShowWindow(win::SW_SHOW);
}

// Places an item one pixel under the last one, so each item must be moved and sized before the
// next position is asked for. A first button at y 3, 22 high, ends at 25 and puts the next item at
// 26; a separator there, 3 high, puts the one after it at 30.
win::POINT MenuDialog::NextItemPosition() const {
    if (mItems.empty()) return kFirstItem;
    const win::RECT last = mItems.back()->GetWindowRect();
    win::POINT corner{last.left, last.bottom};
    win::ScreenToClient(GetSafeHwnd(), &corner);
    return {corner.x, corner.y + 1};
}

void MenuDialog::AddItem(const std::string& text, uint32_t commandId, bool enabled) {
    const auto skin = CommandSkins().find(commandId);
    const bool ownSkin = skin != CommandSkins().end();
    ui::Wnd* button = TakeButton(ownSkin ? skin->second : kDefaultButtonSkinId);
    const win::POINT at = NextItemPosition();
    // Separators count towards the number too: in button, separator, button the buttons get
    // offsets 0 and 2. The ids stay unique within one filling.
    const uint32_t controlId = kFirstControlId + static_cast<uint32_t>(mItems.size());
    mIdMap[controlId] = commandId;
    WndMethod::MoveTo(button->GetSafeHwnd(), at.x, at.y);
    WndMethod::ResizeTo(button->GetSafeHwnd(), kButtonRect.Width(), kButtonRect.Height() + 1);
    if (button->GetSafeHwnd()) {
        button->SetDlgCtrlID(static_cast<int>(controlId));
        button->EnableWindow(enabled);
        // A command's own picture carries its words; over the shared default picture, or where the
        // picture is missing, the item shows the menu's text.
        const bool worded = ownSkin && skin::HasControlSkin(button->GetSafeHwnd(), skin::kButtonCut);
        button->SetWindowText(worded ? std::string() : ShownText(text));
    }
    mItems.push_back(button);
}

void MenuDialog::AddSeparator() {
    ui::Wnd* separator = TakeSeparator();
    const win::POINT at = NextItemPosition();
    if (separator->GetSafeHwnd()) {
        separator->MoveWindow({at.x, at.y, at.x + kSeparatorRect.Width(), at.y + kSeparatorRect.Height()});
    }
    mItems.push_back(separator);
}

void MenuDialog::ClearItems() {
    for (ui::Wnd* item : mItems) {
        if (item->GetSafeHwnd()) {
            // A parked control loses its id, so it cannot be taken for an item of the next menu,
            // whose ids start from the same number.
            item->SetDlgCtrlID(0);
            item->SetWindowText("");
            item->ShowWindow(win::SW_HIDE);
        }
        mFreeList.push_back(item);
    }
    mItems.clear();
    mIdMap.clear();
}

// Reuses a parked button only if it has the same skin, because the skin is given when the button
// is created. Position, id, text and enabled state are left over from before or unset, and AddItem
// sets them.
ui::Wnd* MenuDialog::TakeButton(int32_t skinId) {
    for (auto it = mFreeList.begin(); it != mFreeList.end(); ++it) {
        auto* button = dynamic_cast<CursorButton*>(*it);
        if (!button || button->mSkinId != skinId) continue;
        mFreeList.erase(it);
        return button;
    }
    auto button = std::make_unique<CursorButton>();
    button->mSkinId = skinId;
    // Created tiny and without WS_VISIBLE; it appears when ShowItems runs, after the whole menu
    // has been laid out.
    WndMethod::CreateButton(*button, {0, 0, 1, 1}, this, 0, 0, skinId, false, win::WS_CHILD);
    mControls.push_back(std::move(button));
    return mControls.back().get();
}

ui::Wnd* MenuDialog::TakeSeparator() {
    for (auto it = mFreeList.begin(); it != mFreeList.end(); ++it) {
        if (!dynamic_cast<PanelWnd*>(*it)) continue;
        // The pointer is read before erase, which invalidates the iterator.
        ui::Wnd* separator = *it;
        mFreeList.erase(it);
        return separator;
    }
    auto separator = std::make_unique<PanelWnd>();
    separator->Create({0, 0, 1, 1}, this, 0xFFFF, 0, win::WS_CHILD);
    // Ownership stays in mControls; mItems and mFreeList hold plain pointers, and a control moves
    // between those two.
    mControls.push_back(std::move(separator));
    return mControls.back().get();
}

}  // namespace tavlin
