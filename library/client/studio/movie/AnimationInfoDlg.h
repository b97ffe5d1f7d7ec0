#pragma once

#include <cstdint>
#include <string>

#include "library/client/studio/window/ItemEditParts.h"
#include "platform/ui/Dialog.h"

namespace tavlin {

class ItemInfo;

// The small popup of the movie's animation row that names one animation, its category and its
// length. Made once by its owner (modeless, template 220) and shown again for each animation; Enter,
// Escape, its close button or losing the activation only hide it. The length comes from the movie
// controller (UEC::GetAnimationLength) and the category's name from the category logic
// (UEC::GetAnimationCategoryName); an unanswered question shows 0.00 seconds or no category.
// Main thread only.
class AnimationInfoDlg : public ui::Dialog, public IAnimationInfoBox {
public:
    static constexpr uint32_t kTemplateId = 220;
    static constexpr int kNameId = 1122, kCategoryId = 1123, kLengthId = 1124, kCloseId = 1125;
    static constexpr int32_t kBackgroundSkinId = 66;
    static constexpr int32_t kCloseSkinId = 67;
    static constexpr int32_t kTextSkinId = 29;
    static constexpr int32_t kLengthStringId = 199;

    explicit AnimationInfoDlg(ui::Wnd* parent = nullptr);
    ~AnimationInfoDlg() override;
    std::string_view GetRuntimeClassName() const override { return "AnimationInfoDlg"; }

    // The modeless window from template 220 under the parent; false when it cannot be made.
    bool Create(ui::Wnd* parent) override;
    void Show(int32_t index, const ItemInfo* item) override { ShowInfo(index, item); }
    ui::Wnd& Window() override { return *this; }

    // Fills the three lines for the animation at `index` of the movie and shows the box.
    void ShowInfo(int32_t index, const ItemInfo* item);
    // "%2.2f秒" of string 199 for a length in ms.
    static std::string FormatLength(int32_t milliseconds);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnActivate(win::UINT state, win::HWND other) override;
    void OnDestroy() override;
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;

private:
    void Hide();
    void SetItemText(int id, const std::string& text);

    int32_t mBackground = 0;
};

}  // namespace tavlin
