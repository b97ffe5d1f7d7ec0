#pragma once

#include <cstdint>
#include <string>

#include "library/client/net/DownloadCallback.h"
#include "library/client/net/ThreadCommand.h"
#include "platform/sys/http/HttpClient.h"

namespace tavlin {

// Fetches one file of the web host with GET into a path under a local folder. The body goes to a
// temporary file that is renamed into place only when the whole body has arrived.
class DownloadCommand : public ThreadCommand {
public:
    enum Result : int32_t {
        AllSucceed = 0,
        ConnectFailed = 1,
        NotFoundInServer = 2,
        NotFoundInLocal = 3,  // the local path is refused or cannot be written
        TransferBroken = 4,   // the body was cut short, timed out or failed to arrive
    };

    struct Target {
        std::string folder;     // the folder every download is confined to
        std::string localPath;  // relative to folder, "/"-separated
    };

    DownloadCommand(std::string remotePath, Target target, std::string host, DownloadCallback& callback,
                    DownloadCallback::Requester requester, sys::http::Timeouts timeouts = {});

    void Execute() override;
    // Reported as a broken transfer.
    void OnFailed(const std::string& reason) override;
    // The result of the last Execute.
    Result GetResult() const { return mResult; }

    static const char* ResultText(int32_t result);
    // The full URL of a remote path: "http://" + host + "/" + path; a host that names its scheme keeps it.
    static std::string MakeUrl(const std::string& host, const std::string& remotePath);
    // Joins a relative path to its folder; false for an absolute path, "..", ".", an empty segment, a
    // backslash or a control character.
    static bool ResolveLocalPath(const std::string& folder, const std::string& localPath, std::string& out);

private:
    Result Download();
    void OnBeforeDownload(int64_t length);
    void OnDownloading(int64_t bytes);
    void OnDownloadResult(Result result);

    friend class DownloadFileSink;

    std::string mRemotePath;
    Target mTarget;
    std::string mHost;
    DownloadCallback& mCallback;
    DownloadCallback::Requester mRequester;
    sys::http::Timeouts mTimeouts;
    Result mResult = AllSucceed;
};

}  // namespace tavlin
