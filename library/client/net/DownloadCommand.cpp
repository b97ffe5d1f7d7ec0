/*
 * Downloads one file and reports its course through the callback. Execute runs Download, which
 * checks the local path, then lets the HTTP client feed a DownloadFileSink: the response opens the
 * temporary file and reports the length, and each piece of body is written and reported as
 * progress. Finish then weighs the transfer's outcome against what the sink recorded, and commits
 * the file only if both agree. One closing report, succeeded or failed, follows in either case.
 */
#include "library/client/net/DownloadCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "library/common/Logger.h"
#include "platform/sys/AtomicFile.h"
#include "platform/sys/UserProgramFolder.h"

namespace tavlin {
namespace {

// Opens the folder of a relative "/"-separated path beneath root, making missing folders; a
// symbolic link anywhere on the way is refused, but for the member's resource link that the program
// made itself. The folder's descriptor, or -1.
int OpenFolderBeneath(const std::string& root, const std::string& relativePath) {
    std::error_code error;
    // The error is not examined, because a root that could not be made shows up as a failed open
    // on the next line.
    std::filesystem::create_directories(root, error);
    int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    size_t start = 0;
    // Only parts followed by a slash are opened as folders. For "a/b/c.txt" the loop enters "a",
    // then "b", and leaves "c.txt" to the caller.
    for (size_t slash = relativePath.find('/'); folder >= 0 && slash != std::string::npos;
         slash = relativePath.find('/', start)) {
        const std::string name = relativePath.substr(start, slash - start);
        start = slash + 1;
        ::mkdirat(folder, name.c_str(), 0755);
        // The mkdirat before this normally fails because the folder exists, so its result is
        // ignored and this open decides. O_NOFOLLOW makes it fail on a symbolic link.
        int inner = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) inner = sys::OpenOwnResourceLink(folder, name);
        ::close(folder);
        // The parent is closed at each step, so one descriptor at most is left to the caller. A
        // failed step stores -1 here, which ends the loop and is returned.
        folder = inner;
    }
    return folder;
}

}  // namespace

// Writes the body to a temporary file beside the target and puts it in place when complete. The
// target's folder is opened beneath the download folder without following a link, and the file is
// written through that open folder.
class DownloadFileSink : public sys::http::ResponseSink {
public:
    DownloadFileSink(DownloadCommand& command, std::string root, std::string localPath)
        : mCommand(command), mRoot(std::move(root)), mTarget(std::move(localPath)) {}

    ~DownloadFileSink() override {
        // The file's path runs through mFolder's descriptor number, so the file is released while
        // that number still refers to the folder.
        mFile.reset();
        if (mFolder >= 0) {
            ::close(mFolder);
        }
    }

    bool OnResponse(const sys::http::Response& response) override {
        const int32_t dwStatus = response.status;
        TV_LOG_DEBUG(TV_NV(dwStatus));
        // Checked before anything is opened, so the body of an error page, such as a 404, never
        // reaches the disk.
        if (response.status < 200 || response.status > 299) {
            mResult = DownloadCommand::NotFoundInServer;
            return false;
        }
        mLength = response.contentLength;
        if (mLength < 0) {
            TV_LOG_ERROR("no Content-Length " << TV_NV(mTarget));
        } else {
            const int64_t len = mLength;
            TV_LOG_DEBUG(TV_NV(len));
        }
        if (!OpenTemporary()) {
            mResult = DownloadCommand::NotFoundInLocal;
            return false;
        }
        // An unknown length is reported as 0, but mLength stays negative so that Finish knows
        // there is nothing to compare with.
        mCommand.OnBeforeDownload(mLength < 0 ? 0 : mLength);
        return true;
    }

    bool OnBody(const char* data, size_t size) override {
        if (!mFile->Write(data, size)) {
            TV_LOG_ERROR("cannot write " << TV_NV(mTarget));
            mResult = DownloadCommand::NotFoundInLocal;
            return false;
        }
        mReceived += static_cast<int64_t>(size);
        mCommand.OnDownloading(static_cast<int64_t>(size));
        return true;
    }

    DownloadCommand::Result Finish(sys::http::Outcome outcome) {
        if (outcome == sys::http::Outcome::ConnectFailed) {
            return DownloadCommand::ConnectFailed;
        }
        // A failure recorded by OnResponse or OnBody comes before the outcome test, since stopping
        // the transfer from there would otherwise be reported as TransferBroken.
        if (mResult != DownloadCommand::AllSucceed) {
            return mResult;
        }
        // With a stated length of 1000 and 900 bytes received the file is not committed. With no
        // stated length, a completed transfer is enough.
        if (outcome != sys::http::Outcome::Completed || !mFile || (mLength >= 0 && mReceived != mLength)) {
            TV_LOG_ERROR("download cut short " << TV_NV(mTarget) << TV_NV(mReceived) << TV_NV(mLength));
            return DownloadCommand::TransferBroken;
        }
        if (!mFile->Commit()) {
            TV_LOG_ERROR("cannot put the file in place " << TV_NV(mTarget));
            return DownloadCommand::NotFoundInLocal;
        }
        return DownloadCommand::AllSucceed;
    }

private:
    bool OpenTemporary() {
        mFolder = OpenFolderBeneath(mRoot, mTarget);
        if (mFolder < 0) {
            TV_LOG_ERROR("the folder is refused or cannot be made " << TV_NV(mTarget));
            return false;
        }
        // For "a/b.txt" this gives "b.txt". Without a slash, rfind returns npos, adding 1 wraps to
        // 0, and the whole string is taken.
        const std::string name = mTarget.substr(mTarget.rfind('/') + 1);
        // Going through /proc/self/fd reaches the folder already opened, so its path is not looked
        // up a second time.
        mFile =
            std::make_unique<sys::AtomicFile>("/proc/self/fd/" + std::to_string(mFolder) + "/" + name, 0644);
        if (!mFile->IsOpen()) {
            TV_LOG_ERROR("cannot create a file beside " << TV_NV(mTarget));
            return false;
        }
        return true;
    }

    DownloadCommand& mCommand;
    std::string mRoot;
    std::string mTarget;  // relative to mRoot
    int mFolder = -1;
    std::unique_ptr<sys::AtomicFile> mFile;
    int64_t mLength = -1;
    int64_t mReceived = 0;
    // Starts as success, meaning that no callback has recorded a failure yet.
    DownloadCommand::Result mResult = DownloadCommand::AllSucceed;
};

DownloadCommand::DownloadCommand(std::string remotePath, Target target, std::string host,
                                 DownloadCallback& callback, DownloadCallback::Requester requester,
                                 sys::http::Timeouts timeouts)
    : mRemotePath(std::move(remotePath)),
      mTarget(std::move(target)),
      mHost(std::move(host)),
      mCallback(callback),
      mRequester(std::move(requester)),
      mTimeouts(timeouts) {}

void DownloadCommand::Execute() {
    mResult = Download();
    OnDownloadResult(mResult);
}

void DownloadCommand::OnFailed(const std::string&) {
    mResult = TransferBroken;
    OnDownloadResult(mResult);
}

DownloadCommand::Result DownloadCommand::Download() {
    std::string target;
    // Used here only as a check. The sink gets folder and relative path separately, and its walk
    // relies on "..", empty parts and a leading slash having been refused.
    if (!ResolveLocalPath(mTarget.folder, mTarget.localPath, target)) {
        TV_LOG_ERROR("local path refused " << TV_NV(mTarget.localPath));
        return NotFoundInLocal;
    }
    sys::http::Request request;
    request.url = MakeUrl(mHost, mRemotePath);
    request.timeouts = mTimeouts;
    DownloadFileSink sink(*this, mTarget.folder, mTarget.localPath);
    std::string error;
    const sys::http::Outcome outcome = sys::http::Get(request, sink, &error);
    if (outcome != sys::http::Outcome::Completed) {
        TV_LOG_INFO(TV_NV(request.url)
                    << "outcome=" << sys::http::OutcomeText(outcome) << ' ' << TV_NV(error));
    }
    return sink.Finish(outcome);
}

const char* DownloadCommand::ResultText(int32_t result) {
    switch (result) {
        case AllSucceed:
            return "all succeed";
        case ConnectFailed:
            return "connect server failed";
        case NotFoundInServer:
            return "file not found in server";
        case NotFoundInLocal:
            return "file not found in local";
        case TransferBroken:
            return "transfer broken off";
    }
    return "";
}

std::string DownloadCommand::MakeUrl(const std::string& host, const std::string& remotePath) {
    const bool hasScheme = host.starts_with("http://") || host.starts_with("https://");
    return (hasScheme ? host : "http://" + host) + "/" + remotePath;
}

bool DownloadCommand::ResolveLocalPath(const std::string& folder, const std::string& localPath,
                                       std::string& out) {
    if (localPath.empty() || localPath.front() == '/') {
        return false;
    }
    for (const char c : localPath) {
        // The cast keeps bytes above 0x7f, as in UTF-8 names, from counting as negative and so as
        // control characters where char is signed.
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return false;
        }
    }
    size_t start = 0;
    // The comparison includes the end so that a trailing slash is caught: for "a/" the second
    // round starts at 2, finds an empty segment and refuses the path.
    while (start <= localPath.size()) {
        size_t end = localPath.find('/', start);
        if (end == std::string::npos) {
            end = localPath.size();
        }
        const std::string_view segment(localPath.data() + start, end - start);
        if (segment.empty() || segment == "." || segment == "..") {
            return false;
        }
        start = end + 1;
    }
    out = folder.empty() || folder.back() == '/' ? folder + localPath : folder + "/" + localPath;
    return true;
}

void DownloadCommand::OnBeforeDownload(int64_t length) {
    TV_LOG_DEBUG(TV_NV(length));
    mCallback.Report(mRequester, DownloadCallback::LengthKnown, length, mTarget.localPath);
}

void DownloadCommand::OnDownloading(int64_t bytes) {
    mCallback.Report(mRequester, DownloadCallback::Progress, bytes, mTarget.localPath);
}

void DownloadCommand::OnDownloadResult(Result result) {
    TV_LOG_DEBUG(ResultText(result));
    const auto state = result == AllSucceed ? DownloadCallback::Succeeded : DownloadCallback::Failed;
    // The path reported is the relative one the command was given, not the joined path.
    mCallback.Report(mRequester, state, result, mTarget.localPath);
}

}  // namespace tavlin
