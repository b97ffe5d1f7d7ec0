/*
 * Carries an export from the choice of a file to its result. Interface events pick a name and set
 * mMode, StartExport records the formats in mFormats and asks for the rendering, and the start and
 * stop events from the Logic channel open and close the progress box. When the output stops, mMode
 * decides what follows: a result box for a local save, or an upload of files under the temporary
 * base name mUploadBaseName. The upload reports back through the listener methods, and each way it
 * can end there removes the temporary files and closes the progress box.
 */
#include "library/client/studio/exportflow/ExportLogic.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "library/client/net/NetworkEvent.h"
#include "library/client/net/TvThreadManager.h"
#include "library/client/studio/exportflow/ExportAnimationWnd.h"
#include "library/client/studio/exportflow/ExportBox.h"
#include "library/client/studio/window/ProgressWnd.h"
#include "library/client/ui/ResourceFormat.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/IniConfig.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/LoginStatus.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"
#include "library/common/UsingType.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Wnd.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr uint32_t kPromptMilliseconds = 1000;
// Suffixes that RemoveUploadFiles puts after mUploadBaseName. A further kind of file written under
// that base must be added here, or it stays on disk after the upload.
constexpr const char* kUploadExtensions[] = {".flv", ".3gp", ".tvs", ".jpg"};

ui::Wnd* StudioWnd() { return ui::Wnd::FromHandlePermanent(Helper::GetTavlinWndHandle()); }

// The studio's progress box. It frees itself with its window, which also closes by itself at the
// end of an export: every use first checks that the window still lives.
class StudioProgressBox : public ExportProgressBox {
public:
    // The handle is copied here, so the window must have been created already; with a null handle
    // every later call does nothing.
    explicit StudioProgressBox(ProgressWnd* box) : mBox(box), mHandle(box->GetSafeHwnd()) {}
    void Step(int32_t delta) override {
        if (Alive()) mBox->Step(delta);
    }
    // Only posts the close message, so the window still exists when this returns. Use CloseNow
    // where the next step needs it gone.
    void Close() override {
        if (!Alive()) return;
        mBox->SetFull();
        mBox->EnableWindow(false);
        // The box's own close message: it may have posted one already at the end of the output.
        win::PostMessage(mHandle, ProgressWnd::kCloseMessage, 0, 0);
    }
    void CloseNow() override {
        if (Alive()) mBox->DestroyWindow();
    }
    void Cancel() override {
        if (Alive()) win::PostMessage(mHandle, win::WM_CLOSE, 0, 0);
    }

private:
    // Asks about the handle and leaves mBox alone, because the object behind mBox is freed
    // together with its window.
    bool Alive() const { return mHandle && win::IsWindow(mHandle); }
    ProgressWnd* mBox;
    win::HWND mHandle;
};

// Sets one of the two cancel flags, so the box's cancel ends the upload or the output, not both.
// On nullptr the flow simply runs without a box: the users of mProgressBox test it first.
std::unique_ptr<ExportProgressBox> NewStudioProgressBox(bool upload, int32_t upper) {
    auto* box = new ProgressWnd(StudioWnd());
    box->mCancelUpload = upload;
    box->mCancelOutput = !upload;
    if (!box->Create(StudioWnd())) {
        TV_LOG_ERROR("create fail");
        return nullptr;
    }
    if (upload) box->SetTextId(ExportLogic::kUploadTextString);
    box->SetRange(0, upper);
    box->ShowCenter();
    return std::make_unique<StudioProgressBox>(box);
}

// One maker shared by all ExportLogic objects, set to the studio's box on first use.
ExportLogic::ProgressBoxFactory& Factory() {
    static ExportLogic::ProgressBoxFactory factory = &NewStudioProgressBox;
    return factory;
}

// The length is compared first because text.size() - end.size() is unsigned and would wrap for a
// text shorter than the ending.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

void ExportLogic::SetProgressBoxFactory(ProgressBoxFactory factory) {
    Factory() = factory ? std::move(factory) : ProgressBoxFactory(&NewStudioProgressBox);
}

ExportLogic::ExportLogic() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->Register(EventType::Logic, this);
        dispatcher->Register(EventType::UserInterface, this);
    }
}

ExportLogic::~ExportLogic() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

// The event type is tested before the code, since LEC and UEC are separate sets of codes and a
// code has a meaning only within its type.
void ExportLogic::Handle(Event* event) {
    if (!event) return;
    if (event->GetType() == EventType::Logic) {
        switch (event->GetCode()) {
            TV_CASE(LEC::StartOutputing, OnStartOutputing());
            TV_CASE(LEC::StopOutputing, OnStopOutputing(event));
            // Losing the link cancels whichever progress box is open, the one of a local export as
            // well as that of an upload.
            TV_CASE(LEC::LoginStatusChange, {
                const LoginStatus::Enum* status = event->GetUserData().Get<LoginStatus::Enum>();
                if (status && *status == LoginStatus::LinkLost && mProgressBox) mProgressBox->Cancel();
            });
            default: break;
        }
        return;
    }
    if (event->GetType() != EventType::UserInterface) return;
    switch (event->GetCode()) {
        TV_CASE(UEC::SaveLocalAnimation, {
            const win::HWND* window = event->GetPayload2().Get<win::HWND>();
            OnSaveLocalAnimation(window ? *window : nullptr);
        });
        TV_CASE(UEC::SaveExpression, OnSaveExpression());
        // Only the mode and the page are set up here. Rendering starts later, when SetUploadData
        // brings the filled form.
        TV_CASE(UEC::UploadAnimation, {
            mMode = Upload;
            Helper::SendEvent(EventType::Logic, LEC::ShowUploadPage);
        });
        TV_CASE(UEC::SendToFriend, OnSendToFriend());
        TV_CASE(UEC::CancelUpload, OnCancelUpload());
        TV_CASE(UEC::SetUploadData, OnSetUploadData(PointerParam<UploadMovieData>(event->GetUserData()),
                                                    PointerParam<win::HWND>(event->GetPayload3())));
        default: break;
    }
}


// ---- choosing the file ----

bool ExportLogic::IsWritablePath(const std::string& path) {
    // An existing path must be a regular file that opens for writing; for a missing one the folder
    // decides.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::exists(status)) {
        if (!std::filesystem::is_regular_file(status)) return false;
        // Opened without O_TRUNC or O_CREAT, so the test leaves the content of the member's file
        // as it was.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        ::close(fd);
        return true;
    }
    // A bare name such as "clip.mpg" has no parent path, so the current folder is tested. Creating
    // a file needs both write and search permission on the folder.
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    return std::filesystem::is_directory(folder, error) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// name is cleared first and stays empty on every false return: the dialog was cancelled or the
// path cannot be written.
bool ExportLogic::AskFileName(const std::string& extension, int32_t filterStringId, const std::string& defaultName,
                              win::HWND parent, std::string& name) {
    name.clear();
    ui::FileDialog dialog(false, extension, defaultName, ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT,
                          Helper::LoadResourceString(filterStringId), parent);
    if (dialog.DoModal() != ui::IDOK) return false;
    const std::string path = dialog.GetPathName();
    if (!IsWritablePath(path)) {
        TV_LOG_ERROR("cannot write " << TV_NV(path));
        Helper::ShowPromptBoxById(kInUsePrompt, Helper::GetTavlinWndHandle(), false, kPromptMilliseconds);
        return false;
    }
    const std::string suffix = "." + extension;
    // With extension "mpg", "/home/a/clip.mpg" gives "/home/a/clip"; a path without that ending is
    // kept whole. Callers and the renderer add their own extensions to this base.
    name = EndsWith(path, suffix) ? path.substr(0, path.size() - suffix.size()) : path;
    return true;
}

void ExportLogic::OnSaveLocalAnimation(win::HWND exportWnd) {
    std::string name;
    if (!AskFileName("mpg", kMovieFilterString, "", exportWnd, name)) return;
    // A template of the same name would be replaced: the member decides.
    if (!Helper::IsFileExist(name + ".mpg") && Helper::IsFileExist(name + ".tvs")) {
        // Asked only when no .mpg of that name exists yet; for an existing one the save dialog's
        // overwrite prompt has already put the question.
        const std::string question = FormatResourceString(kOverwriteQuestion, name + ".tvs");
        if (ui::MessageBox(Helper::GetTavlinWndHandle(), question, "", ui::MB_YESNO) != ui::IDYES) return;
    }
    // The export window closes only after the name is settled, so a cancelled dialog or a No
    // leaves it open for another try.
    ExportAnimationWnd::CloseLater(exportWnd);
    mMode = SaveLocal;
    StartExport(name, RenderFormat::Mpg);
}

void ExportLogic::OnSaveExpression() {
    int32_t index = 0;
    std::string defaultName;
    // The answer is written through the pointers before SendEvent returns. If nobody answers,
    // defaultName stays empty and the dialog opens without a suggestion.
    Helper::SendEvent(EventType::Logic, LEC::GetMakeAnimationName, &index, &defaultName);
    std::string name;
    if (!AskFileName("gif", kExpressionFilterString, defaultName, Helper::GetTavlinWndHandle(), name)) return;
    mMode = SaveLocal;
    StartExport(name, RenderFormat::Gif);
}

// mFormats is set before the event goes out, so OnStopOutputing can compare what was written with
// what was asked, however soon the output ends.
void ExportLogic::StartExport(const std::string& name, RenderFormat::Enum formats) {
    mFormats = formats;
    std::string fileName = name;
    Helper::SendEvent(EventType::UserInterface, UEC::SaveAnimation, &fileName, formats);
}

// An id of 1 or more comes from a finished upload and goes straight to the send page. The initial
// -1, or 0 after an unreadable reply, leads through the upload page first.
void ExportLogic::OnSendToFriend() {
    if (mMediaId >= 1) {
        Helper::SendEvent(EventType::Logic, LEC::ShowSendPage, &mMediaId);
        return;
    }
    mMode = UploadAndSend;
    Helper::SendEvent(EventType::Logic, LEC::ShowUploadPage);
}

// ---- upload request ----

std::string ExportLogic::JoinItemIds(const std::vector<int32_t>& aspectIds, int32_t backgroundId) {
    // The comma is added only when something already stands in ids: {12, 7} with background 30
    // gives "12,7,30", and an empty list with background 0 gives an empty text.
    std::string ids;
    for (int32_t id : aspectIds) ids += (ids.empty() ? "" : ",") + std::to_string(id);
    if (backgroundId != 0) ids += (ids.empty() ? "" : ",") + std::to_string(backgroundId);
    return ids;
}

// Joins three sources: the form's fields, the session and account of the current user, and the
// figure's items read by events. The file path is missing until OnStopOutputing sets it. Locals
// start at 0, so an unanswered question yields no background and card "0".
void ExportLogic::FillUploadData(const UploadMovieData& form) {
    mUploadData.title = form.title;
    mUploadData.description = form.description;
    mUploadData.categoryId = form.categoryId;
    mUploadData.tags = form.tags;
    mUploadData.security = form.security;
    const UserInfo& user = UserInfo::GetInstance();
    mUploadData.sessionId = user.mSessionId;
    mUploadData.accountId = user.mAccountId;
    std::vector<int32_t> aspectIds;
    Helper::SendEvent(EventType::Logic, LEC::GetMovieAspectIds, &aspectIds);
    int32_t backgroundId = 0;
    Helper::SendEvent(EventType::Logic, LEC::GetMovieBackgroundId, &backgroundId);
    mUploadData.itemTemplateIds = JoinItemIds(aspectIds, backgroundId);
    int32_t bodyCardId = 0;
    Helper::SendEvent(EventType::Logic, LEC::GetMovieRoleBodyCardId, &bodyCardId);
    mUploadData.bodyCardId = std::to_string(bodyCardId);
}

// The export window is closed even when the form's data is missing.
void ExportLogic::OnSetUploadData(const UploadMovieData* data, win::HWND* exportWnd) {
    if (exportWnd) ExportAnimationWnd::CloseLater(*exportWnd);
    if (!data) {
        TV_LOG_ERROR("inf is null ");
        return;
    }
    FillUploadData(*data);
    if (!Helper::GetTempFileNameA(mUploadBaseName)) return;
    bool saved = false;
    std::string name = mUploadBaseName;
    Helper::SendEvent(EventType::UserInterface, UEC::SaveScript, &name, &saved);
    // The form may arrive while mMode still says SaveLocal or None; left so, OnStopOutputing would
    // not upload. UploadAndSend is kept because it leads on to the send page.
    if (mMode != Upload && mMode != UploadAndSend) mMode = Upload;
    StartExport(mUploadBaseName, static_cast<RenderFormat::Enum>(RenderFormat::Flv | RenderFormat::Gp3));
}

// Only requests the stop. Closing the box and removing the files is the work of OnInterrupt.
void ExportLogic::OnCancelUpload() {
    mInterrupted = true;
    if (TvThreadManager* manager = Helper::GetThreadManager()) manager->InterruptUploadMovie();
}

// ---- the export ----

void ExportLogic::ShowProgress(bool upload, int32_t upper) {
    // An older box is closed first: dropping its wrapper alone would leave its window on the
    // screen.
    CloseProgress();
    if (Factory()) mProgressBox = Factory()(upload, upper);
}

void ExportLogic::CloseProgress() {
    if (mProgressBox) mProgressBox->Close();
    mProgressBox.reset();
}

void ExportLogic::OnStartOutputing() { ShowProgress(false, 100); }

void ExportLogic::DeleteExportFiles(const std::string& name, int32_t formats) {
    for (int32_t flag : {RenderFormat::Gif, RenderFormat::Mpg, RenderFormat::Flv, RenderFormat::Gp3}) {
        // Formats outside the mask are skipped, so a file with the same base name but another
        // extension survives.
        if (!(formats & flag)) continue;
        const std::string path = name + GetExtensionByFlag(flag);
        std::error_code error;
        // remove returns false without an error for a file that does not exist; only a real
        // failure is logged.
        if (!std::filesystem::remove(path, error) && error) {
            TV_LOG_ERROR("remove file failed " << path << " " << FormatNameValue("flag", formats));
        }
    }
}

void ExportLogic::RemoveUploadFiles() {
    // With an empty base the loop would delete files named just ".flv" or ".jpg" in the current
    // folder. The base is cleared at the end, so a second call does nothing.
    if (mUploadBaseName.empty()) return;
    for (const char* extension : kUploadExtensions) {
        std::error_code error;
        if (!std::filesystem::remove(mUploadBaseName + extension, error) && error) {
            TV_LOG_ERROR("remove file failed " << mUploadBaseName << extension);
        }
    }
    std::error_code error;
    std::filesystem::remove(mUploadBaseName, error);
    mUploadBaseName.clear();
}

// The box belongs to its own window and frees itself, so mExportBox is a plain pointer that must
// not be deleted. On nullptr the callers show no result.
ExportBox* ExportLogic::NewExportBox() {
    auto* box = new ExportBox(StudioWnd());
    if (!box->Create(StudioWnd())) return nullptr;
    mExportBox = box;
    return box;
}

void ExportLogic::OnStopOutputing(Event* event) {
    CloseProgress();
    const RenderFormat::Enum* written = event->GetUserData().Get<RenderFormat::Enum>();
    const bool* canceled = PointerParam<bool>(event->GetPayload2());
    const std::string* output = PointerParam<std::string>(event->GetPayload3());
    if (!written || !canceled || !output) {
        TV_LOG_ERROR("StopOutputing payload is null ");
        return;
    }
    // mFormats is 0 when the export was not started by StartExport; then whatever was written
    // counts as requested.
    const int32_t requested = mFormats != 0 ? mFormats : *written;
    // With Flv and Gp3 requested but only Flv written, the mask leaves Flv alone, which differs
    // from the request, so the export counts as failed.
    const bool whole = (*written & requested) == requested;
    if (*canceled || !whole) {
        Helper::ShowPromptBoxById(kInterruptedPrompt, Helper::GetTavlinWndHandle(), false, kPromptMilliseconds);
        // Only a whole export replaces a file: what stands at the member's path is the old file.
        if (mMode == Upload || mMode == UploadAndSend) {
            DeleteExportFiles(*output, requested);
            RemoveUploadFiles();
        }
        mFormats = 0;
        return;
    }
    // Cleared so that a later export begun elsewhere is not measured against this one's formats.
    mFormats = 0;
    if (mMode == SaveLocal) {
        // The member's current tab, not the file format, chooses between the movie and the
        // expression wording.
        UsingType::Enum tab = UsingType::Enum{};
        Helper::SendEvent(EventType::Logic, LEC::GetUsingType, &tab);
        if (ExportBox* box = NewExportBox()) {
            if (tab == UsingType::Movie) {
                box->ShowMovieSaved(*output);
            } else {
                box->ShowExpressionSaved(*output);
            }
        }
    } else if (mMode == Upload || mMode == UploadAndSend) {
        bool saved = false;
        std::string name = mUploadBaseName;
        Helper::SendEvent(EventType::UserInterface, UEC::SaveSnapShot, &name, &saved);
        mUploadData.fileBasePath = *output;
        TvThreadManager* manager = Helper::GetThreadManager();
        if (!manager) {
            TV_LOG_ERROR("TvThreadManager is null ");
            // No upload starts, so no listener call will come to remove the temporary files; it
            // must happen here.
            RemoveUploadFiles();
            return;
        }
        // Undoes an InterruptUploadMovie from an earlier cancel, which could otherwise stop this
        // upload too.
        manager->ResumeUploadMovie();
        // From here control comes back through the listener methods, so this object must outlive
        // the upload.
        manager->UploadMovie(mUploadData, this);
    }
}

// ---- the upload ----

void ExportLogic::OnBeforeUpload(int32_t total) {
    TV_LOG_DEBUG(FormatNameValue("lower", 0) << FormatNameValue("upper", total));
    // The range is the byte total and OnUploading steps by bytes, so the box fills as the steps
    // add up to total.
    ShowProgress(true, total);
    mInterrupted = false;
}

void ExportLogic::OnUploading(int32_t bytes) {
    if (!mProgressBox) return;
    TV_LOG_DEBUG(FormatNameValue("step", bytes));
    mProgressBox->Step(bytes);
}

void ExportLogic::OnAfterUpload(const std::string& reply) {
    // A number out of range names no movie of the member's.
    if (!ParseIntChecked(reply.c_str(), mMediaId)) mMediaId = 0;
    // Catches both an unreadable reply, set to 0 above, and a number that is zero or negative.
    if (mMediaId <= 0) {
        RemoveUploadFiles();
        ReportUploadFailed();
        return;
    }
    CloseProgress();
    RemoveUploadFiles();
    if (mMode == UploadAndSend) {
        Helper::SendEvent(EventType::Logic, LEC::ShowSendPage, &mMediaId);
    } else if (mMode == Upload) {
        // StopUploading carries 1 for a finished upload; OnInterrupt sends the same event with 0.
        int32_t done = 1;
        Helper::SendEvent(EventType::Logic, LEC::StopUploading, &done);
        if (ExportBox* box = NewExportBox()) box->ShowMovieUploaded(mMediaId);
        Helper::SendEvent(EventType::Logic, LEC::RefreshToken);
    }
}

void ExportLogic::OnInterrupt() {
    // Lifts the interruption again, so the manager is ready for the next upload.
    if (TvThreadManager* manager = Helper::GetThreadManager()) manager->ResumeUploadMovie();
    int32_t done = 0;
    Helper::SendEvent(EventType::Logic, LEC::StopUploading, &done);
    CloseProgress();
    RemoveUploadFiles();
    Helper::ShowPromptBoxById(kUploadInterruptedPrompt, Helper::GetTavlinWndHandle(), false, kPromptMilliseconds);
}

void ExportLogic::OnUploadFailed(const std::string& reason) {
    TV_LOG_ERROR("upload failed " << reason);
    RemoveUploadFiles();
    ReportUploadFailed();
}

// Takes CloseNow rather than CloseProgress, which only posts the close and would leave the window
// alive while the message box opens.
void ExportLogic::ReportUploadFailed() {
    // The progress box goes first: the report is owned by the active window and would go with it.
    if (mProgressBox) mProgressBox->CloseNow();
    mProgressBox.reset();
    Helper::ShowMessageBox(Helper::LoadResourceString(kUploadFailedString),
                           Helper::LoadResourceString(kProductNameString));
}

}  // namespace tavlin
