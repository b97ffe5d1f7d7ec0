#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "library/client/export/RenderFormat.h"
#include "library/client/net/UploadCallback.h"
#include "library/client/net/UploadMovieCmd.h"
#include "library/common/IEventHandler.h"
#include "platform/win/Types.h"

namespace tavlin {

class ExportBox;

// The progress box of an export or an upload, as the flow drives it: the studio's progress box
// unless SetProgressBoxFactory names another maker.
class ExportProgressBox {
public:
    virtual ~ExportProgressBox() = default;
    virtual void Step(int32_t delta) = 0;
    // Full, disabled and closed; nothing more is done with the box afterwards.
    virtual void Close() = 0;
    // Closed with its window gone before this returns, for a box that must not be owned by it.
    virtual void CloseNow() { Close(); }
    // Closed as by its own close box (the link to the service went down).
    virtual void Cancel() = 0;
};

// What happens around an export: the file name, the start through the movie controller, the
// progress box, and at the end the result box, the removal of an interrupted or failed export's
// files, or the upload of the exported files and the send-to-friend page. Main thread only.
//
// An export whose formats were not all written whole counts as failed: its files are removed and
// nothing is offered or uploaded. An upload's temporary files are removed when it ends.
class ExportLogic : public IEventHandler, public UploadCallbackListener {
public:
    enum Mode : int32_t { None = 0, SaveLocal = 1, Upload = 2, UploadAndSend = 3 };

    static constexpr int32_t kMovieFilterString = 135;
    static constexpr int32_t kExpressionFilterString = 192;
    static constexpr int32_t kInUsePrompt = 180;
    static constexpr int32_t kOverwriteQuestion = 188;
    static constexpr int32_t kInterruptedPrompt = 152;
    static constexpr int32_t kUploadTextString = 146;
    static constexpr int32_t kUploadFailedString = 124;
    static constexpr int32_t kProductNameString = 128;
    static constexpr int32_t kUploadInterruptedPrompt = 163;

    // upload: the box of an upload (its cancel sends UEC::CancelUpload), else of an export
    // (UEC::CancelOutput); shown over the studio window with the range 0 to upper. Empty: the
    // studio's progress box again.
    using ProgressBoxFactory = std::function<std::unique_ptr<ExportProgressBox>(bool upload, int32_t upper)>;
    static void SetProgressBoxFactory(ProgressBoxFactory factory);

    ExportLogic();
    ~ExportLogic() override;
    ExportLogic(const ExportLogic&) = delete;
    ExportLogic& operator=(const ExportLogic&) = delete;

    void Handle(Event* event) override;

    void OnBeforeUpload(int32_t total) override;
    void OnUploading(int32_t bytes) override;
    void OnAfterUpload(const std::string& reply) override;
    void OnInterrupt() override;
    void OnUploadFailed(const std::string& reason) override;

    // Asks for a file to save (a save dialog, no change of the current folder); on yes the name is
    // the path without its extension.
    bool AskFileName(const std::string& extension, int32_t filterStringId, const std::string& defaultName,
                     win::HWND parent, std::string& name);
    // The form's record with the member, the figure's items and body card.
    void FillUploadData(const UploadMovieData& form);
    // Removes name + the extension of every flag (8, 1, 2, 4); each failure is logged.
    static void DeleteExportFiles(const std::string& name, int32_t formats);
    // True when a file may be written at the path: no folder, and writable (or creatable there).
    static bool IsWritablePath(const std::string& path);
    // The item template ids of the upload: aspects, then a background other than 0.
    static std::string JoinItemIds(const std::vector<int32_t>& aspectIds, int32_t backgroundId);

    Mode mMode = None;
    int32_t mMediaId = -1;
    bool mInterrupted = false;
    UploadMovieData mUploadData;
    std::string mUploadBaseName;
    // The formats of the export this flow started.
    int32_t mFormats = 0;
    ExportBox* mExportBox = nullptr;

private:
    void OnStartOutputing();
    void OnStopOutputing(Event* event);
    void OnSaveLocalAnimation(win::HWND exportWnd);
    void OnSaveExpression();
    void OnSendToFriend();
    void OnCancelUpload();
    void OnSetUploadData(const UploadMovieData* data, win::HWND* exportWnd);
    void StartExport(const std::string& name, RenderFormat::Enum formats);
    void ShowProgress(bool upload, int32_t upper);
    void CloseProgress();
    void ReportUploadFailed();
    void RemoveUploadFiles();
    ExportBox* NewExportBox();

    std::unique_ptr<ExportProgressBox> mProgressBox;
};

}  // namespace tavlin
