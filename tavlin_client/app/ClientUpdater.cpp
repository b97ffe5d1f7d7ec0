/*
 * Carries an update from the server's announcement to a running update program. StartUpdate stores
 * both versions and requests the list, Handle keeps the list and decides whether to refuse, report
 * or download, and OnSucceed checks the downloaded bytes and launches them. The stored versions
 * and list are what the download is later checked against, so the calls must come in that order. A
 * refusal shows its reason and leaves the client running, whereas a failed download or a
 * successful launch stops it.
 */
#include "tavlin_client/app/ClientUpdater.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string_view>

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/client/net/TvThreadManager.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/IniConfig.h"
#include "library/common/LEC.h"
#include "library/common/Md5.h"
#include "library/common/NEC.h"
#include "library/common/SingleInstance.h"
#include "platform/sys/Process.h"
#include "platform/sys/TempFile.h"

namespace tavlin {

namespace {

// An MD5 digest has 16 bytes, and each is written as two hex digits.
constexpr size_t kChecksumLength = 32;

// "," and "=" are left out because BuildArguments joins entries with commas and "=" separates a
// name from its checksum. The cast matters because isalnum is undefined for negative char values.
bool IsNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' || c == '/';
}

// Writes the high half of each byte first, so 0x3F becomes "3f". The digits are lower case, which
// is why the caller lowers the checksum it compares with.
std::string Md5Hex(std::string_view bytes) {
    uint8_t digest[Md5::kDigestSize];
    Md5::Compute(bytes.data(), bytes.size(), digest);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

// The bytes of a file of at most `limit` bytes; false for a larger or unreadable file.
bool ReadSmallFile(const std::string& path, uintmax_t limit, std::string& bytes) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > limit) return false;
    std::ifstream file(path, std::ios::binary);
    bytes.assign(static_cast<size_t>(size), '\0');
    // The read must deliver every measured byte and the peek must then find the end, so a file
    // that shrank or grew after its size was taken is rejected.
    return file && file.read(bytes.data(), static_cast<std::streamsize>(size)) &&
           file.peek() == std::char_traits<char>::eof();
}

// The bytes of an even-length hex text, or false.
bool FromHex(const std::string& hex, std::string& bytes) {
    // Checking all digits first keeps stoi below from throwing. An empty text passes and gives no
    // bytes, so callers test the resulting length themselves.
    if (hex.size() % 2 != 0 ||
        !std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return true;
}

// A missing configuration, store or value all come out as an empty string, which
// WhyNotSelfUpdating reports as no key being configured.
std::string PublicKeySetting() {
    const ConfigInstance* config = ConfigInstance::GetInstance();
    const IniConfig* store = config ? config->GetSystemConfig() : nullptr;
    const char* key =
        store ? store->GetString(ClientUpdater::kSection, ClientUpdater::kPublicKeyKey, "") : "";
    return key ? key : "";
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

ClientUpdater::~ClientUpdater() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

void ClientUpdater::StartUpdate(const std::string& clientVersion, const std::string& serverVersion) {
    // Registered before the request goes out, so that the reply finds a listener.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher())
        dispatcher->Register(EventType::Network, this);
    mClientVersion = clientVersion;
    mServerVersion = serverVersion;
    // The event gets the addresses of the member copies, which remain valid after this call
    // returns for as long as this object lives.
    Helper::SendEvent(EventType::Logic, LEC::GetUpdateList, UserData(), UserData(&mServerVersion),
                      UserData(&mClientVersion));
}

void ClientUpdater::Handle(Event* event) {
    if (event->GetCode() != NEC::UpdateList) return;
    std::vector<std::string>* const* list = event->GetUserData().Get<std::vector<std::string>*>();
    // A missing list becomes an empty one. That passes the entry check below, since there is
    // nothing to test, and is then refused for having no checksum.
    mUpdateList = list && *list ? **list : std::vector<std::string>();
    if (!IsValidVersion(mClientVersion) || !IsValidVersion(mServerVersion) ||
        !std::all_of(mUpdateList.begin(), mUpdateList.end(), &ClientUpdater::IsValidEntry)) {
        Refuse("update refused: the update list or the version is malformed");
        return;
    }
    if (ExpectedChecksum().empty()) {
        Refuse("update refused: the update list gives no checksum for the update program");
        return;
    }
    // Tested with the very arguments OnSucceed will pass, so a list that is too long is refused
    // before anything is transferred.
    for (const std::string& argument : BuildArguments(mClientVersion, mUpdateList, gClientConst.WebHost)) {
        if (argument.size() >= sys::kMaxArgumentLength) {
            Refuse("update refused: the update list is too long to pass to the update program");
            return;
        }
    }
    if (!IsNewerVersion(mServerVersion, mClientVersion)) {
        Refuse(NotNewer());
        return;
    }
    // Not being able to install here is no error: the user is told of the new version and the
    // reason, and no transfer starts.
    if (const std::string why = WhyNotSelfUpdating(); !why.empty()) {
        const std::string text =
            "version " + mServerVersion + " of the client is available; it is not installed here: " + why;
        TV_LOG_INFO(text);
        Helper::ShowMessageBox(text, "update");
        return;
    }
    Download();
}

void ClientUpdater::Download() {
    if (!mTransfers) {
        Refuse("update refused: no transfers");
        return;
    }
    mTransfers->DownloadUpdate(kProgramName, kProgramName, this);
}

void ClientUpdater::OnSucceed(const std::string& localPath) {
    // Stops listening first, so that a further update list does not replace the one this download
    // is checked against.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher())
        dispatcher->Unregister(EventType::Network, this);
    // A relative path is appended to the application directory as plain text, so that directory
    // has to end in a separator.
    const std::string downloaded = std::filesystem::path(localPath).is_absolute()
                                       ? localPath
                                       : ConfigInstance::GetInstance()->GetAppDirectory() + localPath;
    // Every check below reads this copy and the same copy is started, so later changes to the
    // downloaded file have no effect on what runs.
    const std::string program = CopyToPrivateFolder(downloaded);
    if (program.empty()) {
        Refuse("update refused: the update program cannot be put into a private folder");
        return;
    }
    // Refusals from here on must also delete the private folder, so they go through this helper
    // instead of calling Refuse directly.
    auto refuse = [&](const std::string& reason) {
        RemovePrivateCopy(program);
        Refuse(reason);
    };
    const std::string notVerified = "update refused: the update program's signature does not verify";
    // Handle tested this before the download, but the key setting or the program folder may have
    // changed while the transfer ran.
    if (!WhyNotSelfUpdating().empty()) return refuse(notVerified);
    if (!IsNewerVersion(mServerVersion, mClientVersion)) return refuse(NotNewer());
    std::string download;
    if (!ReadSmallFile(program, kMaxDownloadSize, download) || download.size() <= kSignatureSize)
        return refuse(notVerified);
    // The last 64 bytes are the signature: a download of 1064 bytes holds a program of 1000. The
    // size test above keeps this subtraction from wrapping, and the view stays valid only while
    // `download` is unchanged.
    const std::string_view programBytes(download.data(), download.size() - kSignatureSize);
    if (Md5Hex(programBytes) != Lower(ExpectedChecksum()))
        return refuse("update refused: the update program's checksum does not match");
    if (!IsSignedUpdate(download, mUpdateList, mServerVersion, PublicKeySetting())) return refuse(notVerified);
    std::error_code error;
    // Cuts the signature off the file on disk, so that what starts is exactly the bytes the
    // checksum covered.
    std::filesystem::resize_file(program, programBytes.size(), error);
    if (error) return refuse("update refused: the update program cannot be put into a private folder");
    std::vector<std::string> argv{program};
    for (std::string& argument : BuildArguments(mClientVersion, mUpdateList, gClientConst.WebHost)) {
        argv.push_back(std::move(argument));
    }
    // The single-instance mutex is given up before the start so that the new process does not find
    // it held. If the start fails, this client goes on running and takes it back.
    SingleInstance::CloseMutex();
    if (!StartProgram(argv)) {
        SingleInstance::ReopenMutex();
        RemovePrivateCopy(program);
        Refuse("update failed: the update program cannot be started");
        return;
    }
    // The private copy stays on disk, because the program just started runs from it.
    Helper::StopApp();
}

void ClientUpdater::OnFailed(const std::string& localPath) {
    const std::string text = "download failed " + FormatNameValue("filepath", localPath);
    TV_LOG_ERROR(text);
    Helper::ShowMessageBox(text, "download failed");
    Helper::StopApp();
}

// UpdateMessage signs the element at index 1, so changing the order or the format here invalidates
// existing signatures. Entries "a.dll" and "b.dll" give "update_list=a.dll,b.dll," with the
// trailing comma included.
std::vector<std::string> ClientUpdater::BuildArguments(const std::string& clientVersion,
                                                       const std::vector<std::string>& updateList,
                                                       const std::string& webHost) {
    std::string files = "update_list=";
    for (const std::string& entry : updateList) files += entry + ",";
    return {"client_version=" + clientVersion, files, "web_host=" + webHost};
}

bool ClientUpdater::IsValidEntry(const std::string& entry) {
    const size_t equals = entry.find('=');
    const std::string name = entry.substr(0, equals);
    // A leading "/" would make the path absolute, and a leading "-" could be read as an option.
    if (name.empty() || name[0] == '/' || name[0] == '-' ||
        !std::all_of(name.begin(), name.end(), IsNameCharacter)) {
        return false;
    }
    // Compares whole path components, so "a/../b" is refused while "a..b" is accepted.
    for (const auto& part : std::filesystem::path(name)) {
        if (part == "..") return false;
    }
    // A bare name is valid, but an "=" must be followed by a complete checksum, so "a.dll=" is
    // refused.
    if (equals == std::string::npos) return true;
    const std::string checksum = entry.substr(equals + 1);
    return checksum.size() == kChecksumLength &&
           std::all_of(checksum.begin(), checksum.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// The version becomes a line of the signed message, so a line break must not get in. This is
// looser than IsNewerVersion: "1.2-beta" is valid here but never counts as newer.
bool ClientUpdater::IsValidVersion(const std::string& version) {
    return !version.empty() && version[0] != '-' &&
           std::all_of(version.begin(), version.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '_' || c == '-'; });
}

bool ClientUpdater::IsNewerVersion(const std::string& candidate, const std::string& running) {
    auto numbers = [](const std::string& version, std::vector<unsigned long>& out) {
        size_t start = 0;
        for (;;) {
            const size_t dot = std::min(version.find('.', start), version.size());
            const std::string_view part(version.data() + start, dot - start);
            // Nine digits at most keep stoul within even a 32-bit unsigned long. Empty parts, as
            // in "1..2" or "1.", make the whole version unusable.
            if (part.empty() || part.size() > 9 ||
                !std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); }))
                return false;
            out.push_back(std::stoul(std::string(part)));
            if (dot == version.size()) return true;
            start = dot + 1;
        }
    };
    std::vector<unsigned long> newer, older;
    if (!numbers(candidate, newer) || !numbers(running, older)) return false;
    const size_t count = std::max(newer.size(), older.size());
    // Padding with zeros makes "1.2" equal to "1.2.0", so neither is newer. Comparing numbers
    // instead of text puts "1.10" above "1.9".
    newer.resize(count, 0);
    older.resize(count, 0);
    return newer > older;
}

// Only the list argument is taken from BuildArguments, so the version and the empty host passed to
// it do not matter. The size line fixes where the program begins and ends.
std::string ClientUpdater::UpdateMessage(const std::string& program, const std::vector<std::string>& updateList,
                                         const std::string& version) {
    return "tavlin update\nversion=" + version + "\n" + BuildArguments(version, updateList, "")[1] + "\nprogram=" + std::to_string(program.size()) +
           "\n" + program;
}

bool ClientUpdater::IsSignedUpdate(const std::string& download, const std::vector<std::string>& updateList,
                                   const std::string& version, const std::string& publicKeyHex) {
    std::string key;
    if (!FromHex(publicKeyHex, key) || key.size() != 32 || download.size() <= kSignatureSize) return false;
    const size_t programSize = download.size() - kSignatureSize;
    const std::string message = UpdateMessage(download.substr(0, programSize), updateList, version);
    EVP_PKEY* publicKey = EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // The chain stops at the first failure, so a null key or context is never used. Ed25519 takes
    // no separate digest, hence the null digest argument, and verifies the whole message in one
    // call.
    const bool valid =
        publicKey && context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, publicKey) == 1 &&
        EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(download.data()) + programSize,
                         kSignatureSize, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size()) == 1;
    // Both free functions accept null, so this also cleans up after a failed creation.
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(publicKey);
    return valid;
}

bool ClientUpdater::StartProgram(const std::vector<std::string>& argv) {
    return sys::StartProcess(argv) > 0;
}

std::string ClientUpdater::ProgramFolder() const {
    return std::filesystem::path(sys::GetProgramPath()).parent_path().string();
}

std::string ClientUpdater::WhyNotSelfUpdating() const {
    const std::string key = PublicKeySetting();
    if (key.empty()) return "no update key is configured";
    std::string bytes;
    if (!FromHex(key, bytes) || bytes.size() != 32) return "the update key is malformed";
    const std::filesystem::path folder = ProgramFolder();
    std::error_code error;
    // For a program in /usr/bin this looks for /usr/share/tavlin. An error while looking counts as
    // not found, and the write test then decides.
    if (folder.empty() || std::filesystem::is_directory(folder.parent_path() / "share" / "tavlin", error) ||
        ::access(folder.c_str(), W_OK) != 0)
        return "the client is installed for the system; update it with the system's package manager";
    return {};
}

std::string ClientUpdater::ExpectedChecksum() const {
    // Including "=" in the prefix keeps "updater.exe.bak=..." from matching, and an entry without
    // a checksum is passed over too. The first match wins.
    const std::string prefix = std::string(kProgramName) + "=";
    for (const std::string& entry : mUpdateList) {
        if (entry.rfind(prefix, 0) == 0) return entry.substr(prefix.size());
    }
    return {};
}

std::string ClientUpdater::CopyToPrivateFolder(const std::string& downloaded) const {
    const std::string temp = sys::GetTempPath();
    if (temp.empty()) return {};
    std::string pattern = temp + "update-XXXXXX";
    // mkdtemp replaces the X characters in place and creates the folder for its owner alone, so
    // `pattern` holds the real folder name afterwards.
    if (!mkdtemp(pattern.data())) return {};
    const std::string program = pattern + "/" + kProgramName;
    std::error_code error;
    std::filesystem::copy_file(downloaded, program, error);
    // The copy needs the execute permission to be started, and 0700 gives it to the owner only.
    if (error || ::chmod(program.c_str(), 0700) != 0) {
        std::filesystem::remove_all(pattern, error);
        return {};
    }
    return program;
}

// Deletes the parent folder with everything in it, so pass only a path that CopyToPrivateFolder
// returned.
void ClientUpdater::RemovePrivateCopy(const std::string& program) {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(program).parent_path(), ignored);
}

std::string ClientUpdater::NotNewer() const {
    return "update refused: version " + mServerVersion + " is not newer than the client's " + mClientVersion;
}

void ClientUpdater::Refuse(const std::string& reason) {
    TV_LOG_ERROR(reason);
    Helper::ShowMessageBox(reason, "update failed");
}

}  // namespace tavlin
