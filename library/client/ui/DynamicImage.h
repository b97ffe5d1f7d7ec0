#pragma once

#include <string>

#include "library/client/net/DownloadCallback.h"
#include "platform/gdi/Image.h"
#include "platform/ui/Wnd.h"

namespace tavlin {

// A child window showing a picture from the service's web host, cut round its middle. Downloads
// land in a cache file named by the address's MD5 under "res/image/dynamic/"; a request for another
// address made while one runs is dropped, one for the same address is made once that has ended.
class DynamicImage : public ui::Wnd, public DownloadCallbackListener {
public:
    static constexpr const char* kCacheFolder = "res/image/dynamic/";

    std::string_view GetRuntimeClassName() const override { return "DynamicImage"; }

    bool Create(const win::RECT* rect, ui::Wnd* parent, int32_t unused = 0);
    // The address is the text without its first character; an empty address downloads nothing.
    void SetImageUrl(const std::string& text);
    // Downloads the current address again.
    void Refresh() { SetImageUrl("/" + mUrl); }

    bool IsDownloading() const { return mDownloading; }
    bool HasImage() const { return !mImage.IsNull(); }
    static std::string CachePath(const std::string& address);

    void OnBeforeDownload(int32_t) override {}
    void OnDownloading(int32_t) override {}
    void OnSucceed(const std::string& localPath) override;
    void OnFailed(const std::string& localPath) override;

protected:
    void OnPaint() override;
    void OnDestroy() override;

private:
    gdi::Image mImage;
    bool mDownloading = false;
    bool mAgain = false;  // the running download's address was asked for again
    std::string mUrl;
};

}  // namespace tavlin
