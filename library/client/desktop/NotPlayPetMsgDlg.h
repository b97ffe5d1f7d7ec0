#pragma once

#include <cstdint>

#include "library/client/scene/ISceneSpriteObserver.h"
#include "library/common/IEventHandler.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

namespace tavlin {

// The note "you have N unread interactions" over the member's own figure: hidden until the own
// figure has loaded (at once when it has already), then it follows the figure, or stands in the
// work area's bottom-right corner while the figure is hidden. A click queues
// UEC::PetMessageNotReply once and destroys the note. Owns itself. Main thread only.
class NotPlayPetMsgDlg : public ui::Dialog, public ISceneSpriteObserver, public IEventHandler {
public:
    static constexpr uint32_t kTemplateId = 351;
    static constexpr int kTextId = 1163;
    static constexpr int32_t kSkinId = 162;
    static constexpr int32_t kTextSkinId = 29;
    static constexpr int32_t kStringId = 381;
    static constexpr win::SIZE kSize{260, 82};

    // The modeless note under `parent`; null when it cannot be made.
    static NotPlayPetMsgDlg* Show(int32_t count, ui::Wnd* parent);

    NotPlayPetMsgDlg(int32_t count, ui::Wnd* parent);
    ~NotPlayPetMsgDlg() override;
    std::string_view GetRuntimeClassName() const override { return "NotPlayPetMsgDlg"; }

    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    // LEC::FirstUserLoaded places and shows the note over the own figure.
    void Handle(Event* event) override;
    void OnSceneSpriteMove(const dx::D3DXVECTOR2& headPoint, const dx::D3DXVECTOR2& move) override;
    void OnSceneSpriteShow(bool shown) override;

    std::string GetText() const { return mText.GetWindowText(); }

protected:
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnLButtonDown(win::UINT flags, win::POINT point) override;
    void OnDestroy() override;
    void PostNcDestroy() override { delete this; }

private:
    void OnFirstUserLoaded();

    int32_t mBackground = 0;
    ui::Static mText;
    int32_t mCount;
};

// The pet windows' part of the start-up: the pet pages made by class name ("PetUserHtml" for the
// studio's pet tab) and the session's hook that shows the note (showNotPlayedPetMessage).
void InstallPetWindowHooks();
void RemovePetWindowHooks();

}  // namespace tavlin
