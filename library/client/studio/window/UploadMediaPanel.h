#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "library/client/studio/window/StudioPages.h"
#include "library/client/ui/CursorButton.h"
#include "platform/gdi/Pen.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

namespace tavlin {

struct UploadMovieData;

// The window that holds the upload form (the export window): it shows its page of choices again
// when the form is cancelled.
class IUploadMediaOwner {
public:
    virtual ~IUploadMediaOwner() = default;
    virtual void ShowChoicePage() = 0;
};

// The form in which a member describes a movie before it is uploaded: title, category, up to five
// tags, description, public or private. OK checks the texts (a non-ASCII character counts 2) and
// hands the record to the export logic with UEC::SetUploadData; a guest is shown the sign-up page
// first, and once signed up the form comes back and is sent without a second press. A child
// dialog of its owner, which creates, shows and deletes it. Main thread only.
class UploadMediaPanel : public ui::Dialog, public ISignUpOwner {
public:
    static constexpr uint32_t kTemplateId = 224;
    static constexpr int kTitleId = 1021;
    static constexpr int kCategoryId = 1057;
    static constexpr int kTagIds[5] = {1126, 1127, 1128, 1129, 1130};
    static constexpr int kDescriptionId = 1131;
    static constexpr int kPublicId = 1132;
    static constexpr int kPrivateId = 1135;
    static constexpr int kSignUpPromptId = 1138;
    static constexpr size_t kTitleBytes = 20;
    static constexpr size_t kDescriptionBytes = 128;
    static constexpr size_t kTagBytes = 10;
    static constexpr uint32_t kPromptMilliseconds = 1000;

    using Categories = std::vector<std::pair<int32_t, std::string>>;

    explicit UploadMediaPanel(ui::Wnd* parent);
    ~UploadMediaPanel() override;
    std::string_view GetRuntimeClassName() const override { return "UploadMediaPanel"; }

    bool Create(ui::Wnd* parent);
    // The sign-up page's calls: its document is there; the member signed up.
    void HideSignUpPrompt() override;
    void ResumeAfterSignUp(bool success) override;

    // The tags as the record takes them: each without ";" and outer white space, empties left out,
    // joined by ";"; false when one is longer than the limit.
    static bool JoinTags(const std::vector<std::string>& tags, std::string& joined);
    SignUpHtml* GetSignUpPage() const { return mSignUpPage; }

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    static const ui::HandlerTable kHandlers;
    const ui::HandlerTable& Handlers() const override { return kHandlers; }

protected:
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnDestroy() override;

private:
    friend struct UploadMediaPanelHandlers;

    // The radio buttons paint their captions on the form's colour.
    win::LRESULT OnButtonColor(win::WPARAM dc, win::LPARAM control);
    void ShowSignUpPage();
    void ShowForm();
    void ShowFields(bool show);
    std::string ItemText(int id) const;

    CursorButton mOkButton;
    CursorButton mCancelButton;
    ui::ComboBox mCategory;
    SignUpHtml* mSignUpPage = nullptr;
    std::string mParentTitle;
    int32_t mBackground = 0;
    gdi::Brush mBackgroundBrush;
    bool mHasCategory = false;
};

}  // namespace tavlin
