/*
 * Runs the movie upload form from setup to hand-over. OnInitDialog lays out and skins the controls
 * and fills them through user interface events; OnOK reads them back, checks them and sends a
 * record to the parent's side. A guest is diverted before that send: ShowSignUpPage hides the
 * fields and shows a web page, and ResumeAfterSignUp brings the fields back and posts OK again.
 * The entered texts live only in the controls in the meantime, so the second pass reads and checks
 * everything anew.
 */
#include "library/client/studio/window/UploadMediaPanel.h"

#include "library/client/net/UploadMovieCmd.h"
#include "library/client/ui/ResourceFormat.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/TextHelpers.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"
#include "platform/gdi/Dc.h"
#include "platform/ui/CommonControlConstants.h"
#include "platform/ui/Constants.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kDialogSkinType = 218;
constexpr int32_t kDialogSkinId = 100;
constexpr int32_t kOkSkinId = 101;
constexpr int32_t kCancelSkinId = 102;
constexpr int32_t kLabelSkinId = 29;
constexpr int32_t kComboSkinType = 201;
constexpr int32_t kComboSkinId = 99;
constexpr int32_t kRadioSkinType = 225;
constexpr int32_t kRadioSkinId = 103;
// Horizontal distance from one tag box to the next; the boxes share a single layout rectangle.
constexpr int32_t kTagStep = 62;
constexpr int32_t kChoiceGap = 8;

constexpr int32_t kSignUpAddressId = 111;
constexpr int32_t kSignUpTitleId = 112;
constexpr int32_t kBadTitleId = 247;
constexpr int32_t kBadDescriptionId = 248;
constexpr int32_t kBadTagId = 249;
constexpr int32_t kNoCategoryId = 433;

constexpr int kNameCaptionId = 1133;
constexpr int kCategoryCaptionId = 1134;
constexpr int kTagCaptionId = 1136;
constexpr int kDescriptionCaptionId = 1137;

// Strips blanks at both ends and keeps those inside. For "  ab " the first kept index is 2 and the
// last 3, so 3 - 2 + 1 = 2 characters are taken. Text of blanks alone must return early, as there
// is no first index to cut from.
std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

// A friend of the panel, so that the table can name the private OnButtonColor.
struct UploadMediaPanelHandlers {
    static constexpr ui::HandlerEntry kEntries[] = {
        ui::OnMessage<&UploadMediaPanel::OnButtonColor>(ui::WM_CTLCOLORBTN),
    };
};

const ui::HandlerTable UploadMediaPanel::kHandlers =
    ui::MakeHandlerTable(&ui::Dialog::kHandlers, UploadMediaPanelHandlers::kEntries);

UploadMediaPanel::UploadMediaPanel(ui::Wnd* parent) : ui::Dialog(kTemplateId, parent) {}

// The window is destroyed here, while the object is still an UploadMediaPanel, so that this
// class's OnDestroy runs; from a base destructor the override would no longer be reached.
UploadMediaPanel::~UploadMediaPanel() {
    if (GetSafeHwnd()) DestroyWindow();
}

bool UploadMediaPanel::Create(ui::Wnd* parent) { return ui::Dialog::Create(kTemplateId, parent); }

// The category and role name events must be answered before SendEvent returns, because the results
// are read from locals straight after each call. The base class's result is kept and returned at
// the end.
bool UploadMediaPanel::OnInitDialog() {
    WndMethod::SkinWindow(GetSafeHwnd(), kDialogSkinType, kDialogSkinId);
    mBackground = WndMethod::SkinBkCreate(kDialogSkinId);
    if (mBackground) mBackgroundBrush = gdi::Brush::Solid(WndMethod::GetSkinBackgroundColor(kDialogSkinId));
    const bool result = ui::Dialog::OnInitDialog();
    // An id without a control in the template is passed over.
    const auto place = [this](int id, const win::RECT& rect) {
        if (const win::HWND item = GetDlgItem(id)) win::MoveWindow(item, rect.left, rect.top, rect.Width(), rect.Height(), true);
    };
    for (auto [button, id, rect, skin] : {std::tuple{&mOkButton, ui::IDOK, gLayout.UPLOAD_MEDIA_OK_BTN_RECT, kOkSkinId},
                                          std::tuple{&mCancelButton, ui::IDCANCEL, gLayout.UPLOAD_MEDIA_CANCEL_BTN_RECT,
                                                     kCancelSkinId}}) {
        place(id, rect);
        if (!button->SubclassDlgItem(id, this)) continue;
        WndMethod::SkinButton(button->GetSafeHwnd(), skin);
        button->mSkinId = skin;
    }
    for (auto [id, rect] : {std::pair{kNameCaptionId, gLayout.NAME_CAPTION_RECT},
                            std::pair{kCategoryCaptionId, gLayout.CATEGORY_CAPTION_RECT},
                            std::pair{kTagCaptionId, gLayout.TAG_CAPTION_RECT},
                            std::pair{kDescriptionCaptionId, gLayout.DESC_CAPTION_RECT},
                            std::pair{kSignUpPromptId, gLayout.SIGN_UP_PROMPT_RECT}}) {
        place(id, rect);
        WndMethod::FitCaptionHeight(GetDlgItem(id));
        WndMethod::SkinWindow(GetDlgItem(id), WndMethod::kControlSkinType, kLabelSkinId);
    }
    place(kTitleId, gLayout.NAME_EIDT_RECT);
    place(kCategoryId, gLayout.CATEGORY_COMBO_RECT);
    for (int i = 0; i < 5; ++i) {
        // A fresh copy on each pass, so the shift is 62 * i and does not add up: the boxes start
        // 0, 62, 124, 186 and 248 to the right of the layout rectangle.
        win::RECT rect = gLayout.TAB_EDIT_RECT;
        rect.left += kTagStep * i;
        rect.right += kTagStep * i;
        place(kTagIds[i], rect);
    }
    place(kDescriptionId, gLayout.DESC_EDIT_RECT);
    place(kPublicId, gLayout.PUBLIC_RADIO_RECT);
    place(kPrivateId, gLayout.PRIVATE_RAIDO_RECT);
    // Each choice as wide as its box and caption (English ones are longer): up to the next choice,
    // the last one up to the edits' right edge.
    WndMethod::FitCheckCaption(GetDlgItem(kPublicId), gLayout.PRIVATE_RAIDO_RECT.left - kChoiceGap);
    WndMethod::FitCheckCaption(GetDlgItem(kPrivateId), gLayout.DESC_EDIT_RECT.right);
    mCategory.SubclassDlgItem(kCategoryId, this);
    WndMethod::SkinWindow(mCategory.GetSafeHwnd(), kComboSkinType, kComboSkinId);
    for (int id : {kPublicId, kPrivateId}) WndMethod::SkinWindow(GetDlgItem(id), kRadioSkinType, kRadioSkinId);
    // Public is the initial choice. OnOK asks this button alone, so anything but a checked public
    // button counts as private.
    win::SendMessage(GetDlgItem(kPublicId), ui::BM_SETCHECK, ui::BST_CHECKED, 0);

    Categories categories;
    Helper::SendEvent(EventType::UserInterface, UEC::GetScriptCategories, &categories);
    for (const auto& [id, name] : categories) {
        const int index = mCategory.AddString(name);
        // The id is stored at the index AddString gave back, which lets OnOK get it from the
        // selection; a negative index means the entry was not added.
        if (index >= 0) mCategory.SetItemData(index, id);
    }
    mHasCategory = !categories.empty();
    if (mHasCategory) {
        mCategory.SetCurSel(0);
        // The second tag box starts with the first category's name, as setting the selection from
        // code sends no CBN_SELCHANGE to OnCommand. The first box gets the role name below.
        win::SetWindowText(GetDlgItem(kTagIds[1]), categories.front().second);
    }
    std::string roleName;
    Helper::SendEvent(EventType::UserInterface, UEC::GetPreviewRoleName, &roleName);
    win::SetWindowText(GetDlgItem(kTagIds[0]), roleName);

    // These limits do not replace the checks in OnOK, which count a non-ASCII character as 2:
    // eleven of them make 22, over the title's 20.
    win::SendMessage(GetDlgItem(kTitleId), ui::EM_LIMITTEXT, kTitleBytes, 0);
    win::SendMessage(GetDlgItem(kDescriptionId), ui::EM_LIMITTEXT, kDescriptionBytes, 0);
    for (int id : kTagIds) win::SendMessage(GetDlgItem(id), ui::EM_LIMITTEXT, kTagBytes, 0);
    return result;
}

std::string UploadMediaPanel::ItemText(int id) const {
    const win::HWND item = GetDlgItem(id);
    return item ? win::GetWindowText(item) : std::string();
}

// A ";" inside a tag becomes a space, since it would otherwise split the tag in the joined text: "
// a;b ", "" and "c" give "a b;c". The length is measured after trimming. On false, joined holds
// the tags taken so far and is not to be used.
bool UploadMediaPanel::JoinTags(const std::vector<std::string>& tags, std::string& joined) {
    joined.clear();
    for (std::string tag : tags) {
        for (char& c : tag) {
            if (c == ';') c = ' ';
        }
        tag = Trim(tag);
        if (tag.empty()) continue;
        if (CountTextBytes(tag) > kTagBytes) return false;
        if (!joined.empty()) joined += ';';
        joined += tag;
    }
    return true;
}

// Each failed check shows its prompt and returns, leaving the form open for correction. An empty
// title is refused, an empty description is not. The guest test comes last, so the sign-up page
// appears only for a form that has passed the other checks.
void UploadMediaPanel::OnOK() {
    UploadMovieData data;
    data.title = ItemText(kTitleId);
    if (data.title.empty() || CountTextBytes(data.title) > kTitleBytes) {
        Helper::ShowPromptBoxById(kBadTitleId, GetSafeHwnd(), true, kPromptMilliseconds);
        return;
    }
    data.description = ItemText(kDescriptionId);
    if (CountTextBytes(data.description) > kDescriptionBytes) {
        Helper::ShowPromptBoxById(kBadDescriptionId, GetSafeHwnd(), true, kPromptMilliseconds);
        return;
    }
    // Without a category the site would take the movie nowhere.
    const int selected = mCategory.GetSafeHwnd() ? mCategory.GetCurSel() : -1;
    if (!mHasCategory || selected < 0) {
        Helper::ShowPromptBoxById(kNoCategoryId, GetSafeHwnd(), true, kPromptMilliseconds);
        return;
    }
    data.categoryId = static_cast<int32_t>(mCategory.GetItemData(selected));
    std::vector<std::string> tags;
    for (int id : kTagIds) tags.push_back(ItemText(id));
    if (!JoinTags(tags, data.tags)) {
        Helper::ShowPromptBoxById(kBadTagId, GetSafeHwnd(), true, kPromptMilliseconds);
        return;
    }
    data.security = win::SendMessage(GetDlgItem(kPublicId), ui::BM_GETCHECK, 0, 0) == ui::BST_CHECKED;
    if (Helper::IsGuestAccount(UserInfo::GetInstance().mAccountName)) {
        ShowSignUpPage();
        return;
    }
    win::HWND parent = win::GetParent(GetSafeHwnd());
    // Both arguments are addresses of locals, so a handler must copy whatever it needs after this
    // call.
    Helper::SendEvent(EventType::UserInterface, UEC::SetUploadData, &data, &parent);
}

// The form is hidden, not destroyed, and keeps its texts. A parent that is not an
// IUploadMediaOwner is simply not told.
void UploadMediaPanel::OnCancel() {
    ShowWindow(win::SW_HIDE);
    if (auto* owner = dynamic_cast<IUploadMediaOwner*>(ui::Wnd::FromHandlePermanent(win::GetParent(GetSafeHwnd())))) {
        owner->ShowChoicePage();
    }
}

bool UploadMediaPanel::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    if (win::LOWORD(wParam) == kCategoryId && win::HIWORD(wParam) == ui::CBN_SELCHANGE) {
        std::string name;
        // Choosing a category replaces whatever the second tag box holds; if the name cannot be
        // read, the box stays as it is.
        if (mCategory.GetLBText(mCategory.GetCurSel(), name)) win::SetWindowText(GetDlgItem(kTagIds[1]), name);
        return true;
    }
    return ui::Dialog::OnCommand(wParam, lParam);
}

win::LRESULT UploadMediaPanel::OnButtonColor(win::WPARAM, win::LPARAM) {
    // The result points at the member brush, which therefore has to live as long as the window
    // paints.
    return mBackground ? reinterpret_cast<win::LRESULT>(&mBackgroundBrush) : 0;
}

bool UploadMediaPanel::OnEraseBkgnd(win::WPARAM dc) {
    if (mBackground && dc) WndMethod::SkinBkDraw(mBackground, *reinterpret_cast<gdi::Dc*>(dc), GetClientRect());
    return true;
}

// The prompt and the sign-up page are left out because they are visible when the fields are not,
// and their callers switch them separately.
void UploadMediaPanel::ShowFields(bool show) {
    for (win::HWND child : ui::DialogControls(GetSafeHwnd())) {
        if (win::GetWindowLongPtr(child, win::GWLP_ID) == kSignUpPromptId) continue;
        if (mSignUpPage && child == mSignUpPage->GetSafeHwnd()) continue;
        win::ShowWindow(child, show ? win::SW_SHOW : win::SW_HIDE);
    }
}

void UploadMediaPanel::ShowSignUpPage() {
    ShowFields(false);
    win::ShowWindow(GetDlgItem(kSignUpPromptId), win::SW_SHOW);
    if (mSignUpPage) {
        mSignUpPage->ShowWindow(win::SW_SHOW);
    } else {
        auto* page = new SignUpHtml();  // frees itself with its window
        if (!page->Create(GetClientRect(), this, this)) {
            TV_LOG_ERROR("create fail");
            // With no window nothing else would free the page; once it has one, deleting it here
            // as well would free it twice.
            if (!page->GetSafeHwnd()) delete page;
            ShowFields(true);
            HideSignUpPrompt();
            return;
        }
        mSignUpPage = page;
    }
    mSignUpPage->Navigate2(FormatWithWebHost(kSignUpAddressId));
    const win::HWND parent = win::GetParent(GetSafeHwnd());
    if (parent) {
        // Saved before the title is replaced, for ShowForm to put back. The failure path above
        // returns earlier, so it has no title to restore.
        mParentTitle = win::GetWindowText(parent);
        win::SetWindowText(parent, Helper::LoadResourceString(kSignUpTitleId));
    }
}

void UploadMediaPanel::HideSignUpPrompt() { win::ShowWindow(GetDlgItem(kSignUpPromptId), win::SW_HIDE); }

// Failure leaves the sign-up page up. OK is posted, not called, so this call from the page returns
// before OnOK runs; the fields are shown first, so OnOK's prompts appear over the form.
void UploadMediaPanel::ResumeAfterSignUp(bool success) {
    if (!success) return;
    ShowForm();
    win::PostMessage(GetSafeHwnd(), win::WM_COMMAND, ui::IDOK, 0);
}

// Without a page the fields were never hidden, so there is nothing to undo. The page is only
// hidden and is used again by the next ShowSignUpPage.
void UploadMediaPanel::ShowForm() {
    if (!mSignUpPage) return;
    ShowFields(true);
    HideSignUpPrompt();
    mSignUpPage->ShowWindow(win::SW_HIDE);
    if (const win::HWND parent = win::GetParent(GetSafeHwnd())) win::SetWindowText(parent, mParentTitle);
}

void UploadMediaPanel::OnDestroy() {
    if (mSignUpPage && mSignUpPage->GetSafeHwnd()) mSignUpPage->DestroyWindow();
    // The page frees itself with its window, so the pointer must not be kept past this point.
    mSignUpPage = nullptr;
    WndMethod::SkinBkRelease(mBackground);
    mBackground = 0;
    ui::Dialog::OnDestroy();
}

}  // namespace tavlin
