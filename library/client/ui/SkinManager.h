#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "library/client/net/DownloadCallback.h"
#include "library/client/ui/SkinProxy.h"
#include "platform/gdi/Dc.h"
#include "platform/win/Types.h"

namespace tavlin {

// The one way the client talks to the skin library: puts the service's skin files in force (downloaded
// when missing or damaged, checked by MD5), skins windows and frame buttons, and hands out background
// pictures from a reference-counted cache. Local paths are relative to the program folder. Main thread.
class SkinManager : public DownloadCallbackListener {
public:
    static constexpr int32_t kLocalSkinFolderString = 166;
    static constexpr int32_t kFrameButtonSkinType = 227;

    // Starts the download of a server path to a local path (relative to the program folder).
    using Downloader =
        std::function<void(const std::string& serverPath, const std::string& localPath, DownloadCallbackListener*)>;

    explicit SkinManager(std::unique_ptr<ISkinProxy> proxy = std::make_unique<DirectSkinProxy>());
    ~SkinManager() override;
    SkinManager(const SkinManager&) = delete;
    SkinManager& operator=(const SkinManager&) = delete;

    // Sets the local skin folder from the string table.
    void Initialize();
    void SetDownloader(Downloader downloader) { mDownloader = std::move(downloader); }

    // "a/b/c.urf" → "<skin folder>b/c.urf" ("\" read as "/"); empty for a result outside the skin
    // folder (absolute, "..", control characters).
    std::string GetLocalPath(const std::string& serverPath) const;
    // With `check`, a local file whose checksum holds is put in force, otherwise it is downloaded.
    // Without, an existing local file is put in force.
    void LoadSkinFile(const std::string& serverPath, const std::string& checksum, bool check);
    // Puts a skin file in force by its local path as it stands (the start-up skin).
    bool LoadLocalSkinFile(const std::string& localPath);
    bool CheckSum(const std::string& localPath, const std::string& checksum) const;

    bool SkinWindow(win::HWND hwnd, int32_t skinType, int32_t skinId);
    bool SkinFrameBtn(win::HWND hwnd, int32_t skinId);
    bool NoSkinWindow(win::HWND hwnd);

    int32_t SkinBkCreate(int32_t skinId);
    void SkinBkRelease(int32_t handle);
    bool SkinBkDraw(int32_t handle, gdi::Dc& dc, const gdi::Rect* rect);
    // Releases the backgrounds nothing holds; the others stay and are logged.
    void ClearBkCache();
    // At exit: ClearBkCache, then ExitSkin.
    void Release();

    void OnBeforeDownload(int32_t length) override;
    void OnDownloading(int32_t bytes) override;
    void OnSucceed(const std::string& localPath) override;
    void OnFailed(const std::string& localPath) override;

    const std::string& GetCurrentSkinFile() const { return mCurrentSkinFile; }
    // Reference count of a cached skin id; -1 when not cached.
    int32_t GetBkRefCount(int32_t skinId) const;
    // The skin ids asked for (windows, frame buttons, backgrounds) that the skin in force has no
    // picture of; each is logged once, when first asked for.
    const std::set<int32_t>& GetMissingIds() const { return mMissingIds; }

    std::string mLocalSkinFolder;

private:
    struct BkEntry {
        int32_t ref = 0;
        int32_t handle = 0;
    };

    std::string FullPath(const std::string& localPath) const;
    // Unpacks the skin file beside it and loads the pictures; the skin in force stays on failure.
    bool PutInForce(const std::string& localPath);
    void CheckPicture(int32_t skinId);

    std::unique_ptr<ISkinProxy> mProxy;
    std::map<int32_t, BkEntry> mBkCache;
    std::set<int32_t> mMissingIds;
    std::string mCurrentSkinFile;
    std::string mDownLoadingSkinFile;
    std::string mDownLoadingChecksum;
    Downloader mDownloader;
};

}  // namespace tavlin
