/*
 * Fetches a picture into a cache file, loads it and paints it, with one download at a time.
 * SetImageUrl starts the transfer, and OnSucceed or OnFailed ends it and starts another if the
 * same address was requested meanwhile.
 */
#include "library/client/ui/DynamicImage.h"

#include "library/client/net/TvThreadManager.h"
#include "library/client/ui/ImageWnd.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "platform/gdi/WindowDc.h"
#include "platform/win/Constants.h"

namespace tavlin {

bool DynamicImage::Create(const win::RECT* rect, ui::Wnd* parent, int32_t) {
    return rect && CreateEx(0, ui::AfxRegisterWndClass(win::CS_DBLCLKS), "DynamicImage",
                            win::WS_CHILD | win::WS_VISIBLE, *rect, parent ? parent->GetSafeHwnd() : nullptr, 0xFFFF);
}

std::string DynamicImage::CachePath(const std::string& address) {
    return kCacheFolder + Helper::GetMD5String(address);
}

void DynamicImage::SetImageUrl(const std::string& text) {
    if (mDownloading) {
        // The picture may have changed since that download began: it is fetched again after it.
        if (!text.empty() && text.substr(1) == mUrl) mAgain = true;
        return;
    }
    mAgain = false;
    // "/a/b.png" is kept as "a/b.png", which is why Refresh puts a slash in front. An empty text
    // keeps the current address and downloads it again.
    if (!text.empty()) mUrl = text.substr(1);
    if (mUrl.empty()) return;
    TvThreadManager* transfers = Helper::GetThreadManager();
    if (!transfers) return;
    // Set before the call, so a callback arriving during it is not overwritten.
    mDownloading = true;
    transfers->DownloadImage(mUrl, CachePath(mUrl), this);
}

void DynamicImage::OnSucceed(const std::string& localPath) {
    // This has to come before Refresh, since SetImageUrl starts nothing while the flag is set.
    mDownloading = false;
    if (mAgain) {
        Refresh();
        return;
    }
    mImage.Destroy();
    const ConfigInstance* config = ConfigInstance::GetInstance();
    if (!mImage.Load((config ? config->GetAppDirectory() : std::string()) + localPath)) {
        mImage.Destroy();
        TV_LOG_ERROR("not a picture " << TV_NV(localPath));
    }
    // The repaint also follows a failed load, which removes the old picture from view.
    win::RedrawWindow(GetSafeHwnd(), nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW);
}

void DynamicImage::OnFailed(const std::string&) {
    mDownloading = false;
    // A failure alone is not retried, and the picture shown before stays.
    if (mAgain) Refresh();
}

void DynamicImage::OnPaint() {
    gdi::PaintDc dc(GetSafeHwnd());
    ImageWnd::DrawCentred(mImage, dc, GetClientRect());
}

void DynamicImage::OnDestroy() {
    ui::Wnd::OnDestroy();
    mImage.Destroy();
}

}  // namespace tavlin
