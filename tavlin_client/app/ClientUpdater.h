#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "library/client/net/DownloadCallback.h"
#include "library/common/IEventHandler.h"

namespace tavlin {

class TvThreadManager;

// Updates the client when the server reports a newer version: asks for the update list, downloads
// the update program, checks it, starts it from a private folder with the versions, files and web
// host as its arguments, and stops the client. Entries of the update list are file names, each
// optionally followed by "=" and the file's MD5; the entry of the update program itself gives the
// checksum the download must have.
//
// The download is the update program followed by an Ed25519 signature (kSignatureSize bytes) of the
// update message, which binds the program to the update list and the version it installs:
//   "tavlin update\n" "version=" <server version> "\n" "update_list=" <each entry followed by ","> "\n"
//   "program=" <the program's size in decimal> "\n" <the program's bytes>
// The update program's entry gives the MD5 of the program without the signature. The program runs
// only when the signature verifies under the public key of the setting "PublicKey" of section
// "UpdateOption" (64 hex digits) and the version is newer than the client's, so neither a changed
// list nor an older signed update runs. Without a key, and in an installed tree (the program's folder
// lies in a prefix with "share/tavlin" beside it, or cannot be written), the newer version is
// reported and nothing is downloaded or run.
class ClientUpdater : public IEventHandler, public DownloadCallbackListener {
public:
    static constexpr const char* kProgramName = "updater.exe";
    static constexpr const char* kSection = "UpdateOption";
    static constexpr const char* kPublicKeyKey = "PublicKey";
    static constexpr size_t kSignatureSize = 64;
    static constexpr uintmax_t kMaxDownloadSize = 256u << 20;

    explicit ClientUpdater(TvThreadManager* transfers) : mTransfers(transfers) {}
    ~ClientUpdater() override;

    // Registers on channel 1 and asks the server for the update list (LEC::GetUpdateList).
    void StartUpdate(const std::string& clientVersion, const std::string& serverVersion);
    // NEC::UpdateList: keeps the list and downloads the update program. A malformed list, one without
    // the update program's checksum or one too long to pass as an argument is refused (reported, the
    // client keeps running).
    void Handle(Event* event) override;

    void OnBeforeDownload(int32_t) override {}
    void OnDownloading(int32_t) override {}
    // Checks and starts the update program, then stops the client; a refused or failed start is
    // reported and the client keeps running.
    void OnSucceed(const std::string& localPath) override;
    // Reported; the client stops.
    void OnFailed(const std::string& localPath) override;

    // "client_version=<v>", "update_list=<each entry followed by ,>", "web_host=<host>".
    static std::vector<std::string> BuildArguments(const std::string& clientVersion,
                                                   const std::vector<std::string>& updateList,
                                                   const std::string& webHost);
    // A relative file name of letters, digits, ".", "_", "-" and "/", optionally "=" and 32 hex digits.
    static bool IsValidEntry(const std::string& entry);
    static bool IsValidVersion(const std::string& version);
    // True when both versions are numbers separated by dots and the candidate's is the greater
    // (compared number by number, a missing number counting as 0).
    static bool IsNewerVersion(const std::string& candidate, const std::string& running);
    // The bytes the signature covers.
    static std::string UpdateMessage(const std::string& program, const std::vector<std::string>& updateList,
                                     const std::string& version);
    // True when the download is a program followed by a signature of its update message under the raw
    // Ed25519 public key given as 64 hex digits.
    static bool IsSignedUpdate(const std::string& download, const std::vector<std::string>& updateList,
                               const std::string& version, const std::string& publicKeyHex);

    const std::vector<std::string>& GetUpdateList() const { return mUpdateList; }

protected:
    // Asks the transfers for the update program.
    virtual void Download();
    // Starts the program without a shell; false when it cannot be started.
    virtual bool StartProgram(const std::vector<std::string>& argv);
    // The folder of the running program.
    virtual std::string ProgramFolder() const;

private:
    // The checksum the update list gives for the update program, or empty.
    std::string ExpectedChecksum() const;
    // Why this client does not update itself, or empty when it may.
    std::string WhyNotSelfUpdating() const;
    // A copy of the download in a new private folder, or empty.
    std::string CopyToPrivateFolder(const std::string& downloaded) const;
    static void RemovePrivateCopy(const std::string& program);
    // The reason given for a version that is not newer than the client's.
    std::string NotNewer() const;
    void Refuse(const std::string& reason);

    TvThreadManager* mTransfers;
    std::string mClientVersion;
    std::string mServerVersion;
    std::vector<std::string> mUpdateList;
};

}  // namespace tavlin
