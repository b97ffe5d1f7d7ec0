/*
 * Shows the box that reports a finished export and offers links leading on from it. Create builds
 * the window from a template, and OnInitDialog subclasses, skins and places the controls. One of
 * the three Show methods then fills in the message and links and brings the box forward; it must
 * come after Create, because the setters skip controls that have no window. Each link owns its
 * command: for saved files one that opens a file or folder, for uploads one that leads to a page
 * of the site. Both buttons close the box by a posted message.
 */
#include "library/client/studio/exportflow/ExportBox.h"

#include <algorithm>
#include <mutex>

#include "library/client/ui/WndMethod.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"
#include "platform/sys/Process.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kButtonSkinId = 96, kMessageSkinId = 29, kLinkSkinId = 87;
constexpr int32_t kTitleString = 278, kExpressionTitleString = 323;
constexpr int32_t kMovieSavedString = 148, kNewMovieString = 321, kOpenVideoString = 322, kOpenFolderString = 320;
constexpr int32_t kExpressionSavedString = 318, kOpenExpressionString = 319, kOkString = 313;
constexpr int32_t kUploadedString = 140;
constexpr win::RECT kMessageRect{70, 29, 370, 49};
constexpr int32_t kLinkGap = 10;       // between two links of a row
constexpr int32_t kButtonPadding = 20;  // a button's room beside its words

// The width of the words in the control's font.
int32_t WordsWidth(ui::Wnd& control, const gdi::Font& font, const std::string& words) {
    gdi::WindowDc dc(control.GetSafeHwnd());
    // GetTextExtent measures in the selected font; without this the width would be that of the
    // device context's default font.
    dc.SelectFont(font);
    return dc.GetTextExtent(words).cx;
}
// ShowMovieSaved and ShowExpressionSaved write this prefix and Target looks for it, so both sides
// must use the same text.
constexpr const char* kSelectPrefix = "/select,";

// Link texts and the site's page of each link of an uploaded movie.
constexpr struct {
    // Row i belongs to mLinks[i]. Each page has one %d for the media id: 57 gives /media/show/57,
    // /card/make/57/0 and /media/send_to/57.
    int32_t textId;
    const char* page;
} kUploadedLinks[] = {{183, "/media/show/%d"}, {343, "/card/make/%d/0"}, {208, "/media/send_to/%d"}};

// The box in each language.
const ui::DialogItem kItemsChinese[] = {
    {"Button", ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON | win::WS_TABSTOP | win::WS_VISIBLE, 0, 66, 70, 50, 14},
    {"Button", ui::IDCANCEL, "关闭", ui::BS_PUSHBUTTON | win::WS_TABSTOP | win::WS_VISIBLE, 0, 126, 70, 50, 14},
    {"Static", ExportBox::kMessageId, "", 0, 0, 35, 18, 140, 10},
    {"Static", ExportBox::kLink1Id, "", ui::SS_NOTIFY, 0, 35, 30, 50, 10},
    {"Static", ExportBox::kLink2Id, "", ui::SS_NOTIFY, 0, 35, 42, 50, 10},
    {"Static", ExportBox::kLink3Id, "", ui::SS_NOTIFY, 0, 100, 42, 50, 10},
};
// The ids must match those of the Chinese list, because OnInitDialog finds the controls by id
// whichever language is loaded.
const ui::DialogItem kItemsEnglish[] = {
    {"Button", ui::IDOK, "OK", ui::BS_DEFPUSHBUTTON | win::WS_TABSTOP | win::WS_VISIBLE, 0, 66, 70, 50, 14},
    {"Button", ui::IDCANCEL, "Close", ui::BS_PUSHBUTTON | win::WS_TABSTOP | win::WS_VISIBLE, 0, 126, 70, 50, 14},
    {"Static", ExportBox::kMessageId, "", 0, 0, 35, 18, 140, 10},
    {"Static", ExportBox::kLink1Id, "", ui::SS_NOTIFY, 0, 35, 30, 50, 10},
    {"Static", ExportBox::kLink2Id, "", ui::SS_NOTIFY, 0, 35, 42, 50, 10},
    {"Static", ExportBox::kLink3Id, "", ui::SS_NOTIFY, 0, 100, 42, 50, 10},
};

void AddTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr win::DWORD kStyle = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | ui::DS_SETFONT;
        static const ui::DialogTemplate kChinese[] = {
            {ExportBox::kTemplateId, kStyle, 0, "TAVLIN", "MS Shell Dlg", 8, 0, 0, 186, 92, kItemsChinese}};
        static const ui::DialogTemplate kEnglish[] = {
            {ExportBox::kTemplateId, kStyle, 0, "TAVLIN", "MS Shell Dlg", 8, 0, 0, 186, 92, kItemsEnglish}};
        ui::AddDialogTemplates(kChinese, ui::kLanguageChinese);
        ui::AddDialogTemplates(kEnglish, ui::kLanguageEnglish);
    });
}

std::string Printf(const char* pattern, int32_t value) {
    // The pattern must hold exactly one int conversion. The longest result from the table is 15
    // characters of /media/send_to/ plus 11 for the lowest int32_t, 26 in all, so 64 bytes leave
    // ample room.
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

}  // namespace

// ---- the shell command ----

HyperStaticOpenShellCmd::HyperStaticOpenShellCmd(std::string file, std::string parameters, Opener opener)
    : mFile(std::move(file)), mParameters(std::move(parameters)), mOpener(std::move(opener)) {}

// Turns a select request into the folder to open, so the file itself is not highlighted.
// "/select,/home/me/a.mpg" gives "/home/me", "/select,/a.mpg" gives "/", and "/select,a.mpg" has
// no slash and gives ".". With other parameters the result is mFile, and the parameters are not
// used.
std::string HyperStaticOpenShellCmd::Target() const {
    if (mParameters.rfind(kSelectPrefix, 0) == 0) {
        const std::string path = mParameters.substr(std::string(kSelectPrefix).size());
        const size_t slash = path.find_last_of('/');
        return slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
    }
    return mFile;
}

void HyperStaticOpenShellCmd::Execute() {
    const std::string target = Target();
    // An opener given to the constructor takes the place of the system's; a failure of either is
    // logged and goes no further.
    const bool opened = mOpener ? mOpener(target) : sys::ShellOpen(target);
    if (!opened) TV_LOG_ERROR("ShellExecute fail " << TV_NV(target));
}

// ---- the box ----

ExportBox::ExportBox(ui::Wnd* parent) : CommonBox(kTemplateId, parent) { AddTemplate(); }

bool ExportBox::Create(ui::Wnd* parent) {
    if (NormalDialog::Create(kTemplateId, parent)) return true;
    TV_LOG_ERROR("create fail");
    return false;
}

bool ExportBox::OnInitDialog() {
    const bool result = CommonBox::OnInitDialog();
    const win::RECT& box = gLayout.COMMON_BOX_RECT;
    win::SetWindowPos(GetSafeHwnd(), nullptr, 0, 0, box.right - box.left, box.bottom - box.top,
                      win::SWP_NOMOVE | win::SWP_NOZORDER);
    mFont.CreatePointFont(90, Helper::LoadResourceString(194));
    const auto font = reinterpret_cast<win::WPARAM>(&mFont);
    const struct {
        ui::Button& button;
        int id;
        const win::RECT& rect;
    } buttons[] = {{mOk, ui::IDOK, gLayout.OK_BTN_RECT}, {mClose, ui::IDCANCEL, gLayout.CANCEL_BTN_RECT}};
    for (const auto& b : buttons) {
        // A control that cannot be subclassed is skipped and keeps a null handle, which the
        // setters and Show methods test later.
        if (!b.button.SubclassDlgItem(b.id, this)) continue;
        WndMethod::SkinButton(b.button.GetSafeHwnd(), kButtonSkinId);
        b.button.MoveWindow(b.rect);
        b.button.SendMessage(ui::WM_SETFONT, font, 1);
    }
    if (mMessage.SubclassDlgItem(kMessageId, this)) {
        mMessage.MoveWindow(kMessageRect);
        WndMethod::SkinControl(mMessage.GetSafeHwnd(), kMessageSkinId);
        mMessage.SendMessage(ui::WM_SETFONT, font, 1);
    }
    const win::RECT* linkRects[] = {&gLayout.HYPER_TEXT_1_RECT, &gLayout.HYPER_TEXT_2_RECT, &gLayout.HYPER_TEXT_3_RECT};
    for (int i = 0; i < 3; ++i) {
        if (!mLinks[i].SubclassDlgItem(kLink1Id + i, this)) continue;
        mLinks[i].MoveWindow(*linkRects[i]);
        WndMethod::SkinControl(mLinks[i].GetSafeHwnd(), kLinkSkinId);
        mLinks[i].SendMessage(ui::WM_SETFONT, font, 1);
    }
    // The two saved messages use two links; SetLink shows the third again when ShowMovieUploaded
    // fills it.
    if (mLinks[2].GetSafeHwnd()) mLinks[2].ShowWindow(win::SW_HIDE);
    CenterWindow();
    Helper::SendEvent(EventType::UserInterface, UEC::OpenExportBox);
    SetWindowText(Helper::LoadResourceString(kTitleString));
    return result;
}

void ExportBox::OnOK() {
    Helper::SendEvent(EventType::UserInterface, UEC::ClearAnimaiton);
    // The handle is tested after the event because its handlers have run in between. The message
    // is posted so that the box is destroyed after the button's own handlers have unwound.
    if (GetSafeHwnd()) win::PostMessage(GetSafeHwnd(), kCloseMessage, 0, 0);
}

void ExportBox::OnCancel() {
    if (GetSafeHwnd()) win::PostMessage(GetSafeHwnd(), kCloseMessage, 0, 0);
}

// The box closes once the handlers of its button have returned.
win::LRESULT ExportBox::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == kCloseMessage) {
        DestroyWindow();
        return 0;
    }
    return CommonBox::WindowProc(message, wParam, lParam);
}

void ExportBox::OnDestroy() {
    Helper::SendEvent(EventType::UserInterface, UEC::CloseExportBox);
    CommonBox::OnDestroy();
}

void ExportBox::SetLink(int index, int32_t textId, std::unique_ptr<HyperStaticCommand> command) {
    HyperStatic& link = mLinks[index];
    if (!link.GetSafeHwnd()) return;
    const std::string words = Helper::LoadResourceString(textId);
    link.SetWindowText(words);
    link.SetCommand(std::move(command));
    // As wide as its words, up to the message's right edge or the next link of its row: a longer
    // caption would wrap onto the row below.
    win::RECT rect = WndMethod::GetWindowRect(link.GetSafeHwnd());
    // GetWindowRect gives screen coordinates, while MoveWindow expects those of the parent's
    // client area.
    win::POINT corner{rect.left, rect.top};
    win::ScreenToClient(GetSafeHwnd(), &corner);
    int32_t right = kMessageRect.right;
    // The test is whether the third link exists, not whether it is visible, so the second link
    // leaves room for it even while it is hidden.
    if (index == 1 && mLinks[2].GetSafeHwnd()) right = gLayout.HYPER_TEXT_3_RECT.left - kLinkGap;
    // A link starting at x = 70 has 370 - 70 = 300 pixels: words 120 wide give 122, words 400 wide
    // give 300. The inner max keeps the upper bound at 1 or more, since std::clamp is undefined
    // when its bounds cross.
    const int32_t width = std::clamp(WordsWidth(link, mFont, words) + 2, 1, std::max(right - corner.x, 1));
    link.MoveWindow({corner.x, corner.y, corner.x + width, corner.y + rect.Height()});
    link.ShowWindow(win::SW_SHOW);
}

void ExportBox::SetOkCaption(int32_t textId) {
    if (!mOk.GetSafeHwnd()) return;
    const std::string words = Helper::LoadResourceString(textId);
    mOk.SetWindowText(words);
    // Wider to the left when its words need it; the close button stays where it is.
    const win::RECT& place = gLayout.OK_BTN_RECT;
    // If the layout places the button from 100 to 180 and the words are 90 wide, 90 + 20 = 110
    // beats 80 and the left edge moves to 70. Starting from the layout and not the present
    // position keeps repeated calls from adding up.
    const int32_t width = std::max(place.right - place.left, WordsWidth(mOk, mFont, words) + kButtonPadding);
    mOk.MoveWindow({std::max(place.right - width, 0), place.top, place.right, place.bottom});
}

void ExportBox::SetMessage(int32_t stringId) {
    if (!mMessage.GetSafeHwnd()) return;
    mMessage.SetWindowText(Helper::LoadResourceString(stringId));
    mMessage.ShowWindow(win::SW_SHOW);
}

void ExportBox::Present() {
    ShowWindow(win::SW_SHOW);
    win::SetForegroundWindow(GetSafeHwnd());
}

// The name comes without its extension: "clip" makes the first link open "clip.mpg" and the second
// its folder, which Target works out from the select parameter.
void ExportBox::ShowMovieSaved(const std::string& name) {
    const std::string path = name + ".mpg";
    SetMessage(kMovieSavedString);
    SetOkCaption(kNewMovieString);
    SetLink(0, kOpenVideoString, std::make_unique<HyperStaticOpenShellCmd>(path, ""));
    SetLink(1, kOpenFolderString, std::make_unique<HyperStaticOpenShellCmd>("explorer.exe", kSelectPrefix + path));
    Present();
}

void ExportBox::ShowExpressionSaved(const std::string& name) {
    SetWindowText(Helper::LoadResourceString(kExpressionTitleString));
    const std::string path = name + ".gif";
    SetMessage(kExpressionSavedString);
    SetLink(0, kOpenExpressionString, std::make_unique<HyperStaticOpenShellCmd>(path, ""));
    SetLink(1, kOpenFolderString, std::make_unique<HyperStaticOpenShellCmd>("explorer.exe", kSelectPrefix + path));
    SetOkCaption(kOkString);
    // With the close button hidden, OK is the one button left in the row.
    if (mClose.GetSafeHwnd()) mClose.ShowWindow(win::SW_HIDE);
    Present();
}

// Fills all three links, which also brings the third into view, and leaves the OK button with the
// caption it already has.
void ExportBox::ShowMovieUploaded(int32_t mediaId) {
    for (int i = 0; i < 3; ++i) {
        // The address is made at the click, with the member's session of that moment.
        const std::string page = Printf(kUploadedLinks[i].page, mediaId);
        SetLink(i, kUploadedLinks[i].textId, std::make_unique<HyperStaticRedirectCmd>(page));
    }
    SetMessage(kUploadedString);
    Present();
}

}  // namespace tavlin
