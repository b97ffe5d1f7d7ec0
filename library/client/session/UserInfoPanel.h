#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/client/ui/CursorButton.h"
#include "library/client/ui/PanelWnd.h"
#include "library/client/ui/SkinEdit.h"
#include "library/common/IEventHandler.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Controls.h"

namespace tavlin {

class DynamicImage;
class UserInfoPanel;

// The one-line edit of the member's signature: Enter or losing the focus ends the edit.
class SignatureEdit : public SkinEdit {
public:
    std::string_view GetRuntimeClassName() const override { return "SignatureEdit"; }
    bool PreTranslateMessage(win::MSG* msg) override;

    UserInfoPanel* mPanel = nullptr;

protected:
    void OnKillFocus(win::HWND next) override;
};

// The member's card in the master window: snapshot, nick name and signature. The signature shows
// on a button (cut to 28 bytes and "..." when longer than 32); a click turns it into the edit, and
// ending the edit sends the text to the presence logic, which announces it back.
class UserInfoPanel : public PanelWnd, public IEventHandler {
public:
    static constexpr uint32_t kSignatureButtonId = 256;
    static constexpr uint32_t kSignatureEditId = 257;

    UserInfoPanel();
    ~UserInfoPanel() override;

    void Handle(Event* event) override;
    // A left press in the master window: outside the edit's border it ends the edit.
    void OnMasterClick();
    void BeginEditSignature();
    void EndEditSignature();
    bool IsEditing() const;

    // The caption the signature button shows for a signature.
    static std::string SignatureCaption(const std::string& signature);

    const ui::Static& GetNickName() const { return mNickName; }
    const CursorButton& GetSignatureButton() const { return mSignatureButton; }
    SignatureEdit& GetSignatureEdit() { return mEdit; }

protected:
    void CreateChildren() override;
    void DestroyChildren() override;
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;

private:
    void UpdateSignature();
    void RefreshSnapshot();

    ui::Static mNickName;
    CursorButton mSignatureButton;
    ui::Static mBorder;
    SignatureEdit mEdit;
    std::unique_ptr<DynamicImage> mSnapshot;
    gdi::Font mFont;
    bool mEnding = false;
};

}  // namespace tavlin
