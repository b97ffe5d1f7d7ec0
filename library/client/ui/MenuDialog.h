#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/client/ui/FloatDialog.h"
#include "platform/ui/Menu.h"

namespace tavlin {

// The tray menu: a floating column of skinned buttons, one a menu item (the picture, label included,
// comes from the command's skin), with thin panels for separators. A click sends
// UEC::MenuItemCommand with the command id, then hides the menu. Controls are kept for reuse.
class MenuDialog : public FloatDialog {
public:
    static constexpr int32_t kDefaultButtonSkinId = 96;
    static constexpr int32_t kBackgroundSkinId = 177;
    static constexpr uint32_t kFirstControlId = 100;

    std::string_view GetRuntimeClassName() const override { return "MenuDialog"; }

    // Fills the process's menu (made on first use, owned by the main window) and shows it at the point.
    static void ShowMenu(const ui::Menu* menu, const win::POINT& point);
    // The process's menu; null before the first ShowMenu.
    static MenuDialog* GetInstance();
    // Deletes the process's menu; when the main window goes.
    static void ReleaseMenu();
    // The command skin table.
    static void InitCommandSkins();

    bool OnInitDialog() override;
    // Escape closes the menu (hidden, kept for the next show).
    void OnCancel() override { Hide(); }

    // The controls shown, top to bottom (buttons and separators).
    const std::vector<ui::Wnd*>& GetItems() const { return mItems; }

protected:
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
    void OnDestroy() override;

private:
    MenuDialog() = default;
    ~MenuDialog() override;

    void FillFromMenu(const ui::Menu& menu);
    void AddItem(const std::string& text, uint32_t commandId, bool enabled);
    void AddSeparator();
    void ClearItems();
    ui::Wnd* TakeButton(int32_t skinId);
    ui::Wnd* TakeSeparator();
    win::POINT NextItemPosition() const;
    void ShowItems();

    std::vector<ui::Wnd*> mItems;
    std::map<uint32_t, uint32_t> mIdMap;  // control id → command id
    std::list<ui::Wnd*> mFreeList;
    std::vector<std::unique_ptr<ui::Wnd>> mControls;  // owns every button and separator
};

}  // namespace tavlin
