#pragma once

#include <memory>
#include <string>
#include <vector>

#include "library/client/net/DownloadCallback.h"

namespace tavlin {

// Downloads movie script files into new files of the private temporary folder and announces each
// result: LEC::ScriptDownloadDone or LEC::ScriptDownloadFailed with p1 the local file
// (std::string*), p2 the address given to Download (std::string*), p3 the int 0. Downloads may
// overlap; each result carries its own address. A failed download leaves no file. Main thread only.
class DownloadScript {
public:
    DownloadScript() = default;
    // Pending downloads report to nobody any more.
    ~DownloadScript();
    DownloadScript(const DownloadScript&) = delete;
    DownloadScript& operator=(const DownloadScript&) = delete;

    // Queues the download of the address, unchanged; false (nothing sent) without a temporary file
    // or the transfer manager.
    bool Download(const std::string& url);
    size_t PendingCount() const { return mPending.size(); }

private:
    // One download: its address and file, the listener of its transfer.
    class Transfer : public DownloadCallbackListener {
    public:
        Transfer(DownloadScript& owner, std::string url, std::string file)
            : mOwner(owner), mUrl(std::move(url)), mFile(std::move(file)) {}
        void OnBeforeDownload(int32_t) override {}
        void OnDownloading(int32_t) override {}
        void OnSucceed(const std::string&) override { mOwner.Finish(*this, true); }
        void OnFailed(const std::string&) override { mOwner.Finish(*this, false); }

        DownloadScript& mOwner;
        std::string mUrl;
        std::string mFile;
    };

    // Sends the result; the transfer is freed after its callback, at the next Download or destruction.
    void Finish(Transfer& transfer, bool succeeded);

    std::vector<std::unique_ptr<Transfer>> mPending;
    std::vector<std::unique_ptr<Transfer>> mFinished;
};

}  // namespace tavlin
