/*
 * Reports an installation under a random id for as long as it is not marked as opened. The mark is
 * a registry value, while the id is kept in a file in the user data folder, so repeated reports
 * before Mark carry the same id. The static functions do nothing when Helper has no FirstOpen.
 */
#include "library/client/net/FirstOpen.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "library/client/net/TvThreadManager.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "platform/sys/AtomicFile.h"
#include "platform/sys/Registry.h"

namespace tavlin {
namespace {

constexpr size_t kInstallIdLength = 32;

bool IsInstallId(const std::string& text) {
    return text.size() == kInstallIdLength && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string MakeInstallId() {
    std::random_device device;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string id;
    for (size_t i = 0; i < kInstallIdLength; ++i) {
        id += "0123456789abcdef"[digit(device)];
    }
    return id;
}

}  // namespace

FirstOpen::FirstOpen(TvThreadManager& manager, std::string userDataFolder)
    : mManager(manager), mUserDataFolder(std::move(userDataFolder)) {}

void FirstOpen::ReportFirstOpen() {
    if (FirstOpen* firstOpen = Helper::GetFirstOpen()) {
        firstOpen->Report();
    }
}

void FirstOpen::MarkOpened() {
    if (FirstOpen* firstOpen = Helper::GetFirstOpen()) {
        firstOpen->Mark();
    }
}

void FirstOpen::Report() {
    if (IsFirstOpen()) {
        ReportId(GetInstallId());
    }
}

void FirstOpen::ReportId(const std::string& id) {
    mManager.UploadFirstOpen(id, this);
}

void FirstOpen::Mark() {
    if (!sys::Registry::SetDword(kKey, kValue, 1)) {
        TV_LOG_ERROR("cannot mark the first sign-in");
    }
}

bool FirstOpen::IsFirstOpen() const {
    // A value that is missing counts as 0, so a fresh installation is a first open.
    return sys::Registry::GetDword(kKey, kValue).value_or(0) == 0;
}

std::string FirstOpen::GetInstallId() const {
    if (mUserDataFolder.empty()) {
        TV_LOG_ERROR("no user data folder (no home folder): the install id is not kept");
        return {};
    }
    const std::string path = mUserDataFolder + "/" + kInstallIdFile;
    std::string id;
    // Reading by word drops a trailing newline. A missing, shortened or altered id fails the check
    // and is replaced by a new one below.
    if (std::ifstream file(path); file >> id && IsInstallId(id)) {
        return id;
    }
    id = MakeInstallId();
    std::error_code error;
    std::filesystem::create_directories(mUserDataFolder, error);
    if (!sys::WriteFileAtomic(path, id.data(), id.size(), 0600)) {
        TV_LOG_ERROR("cannot keep the install id " << TV_NV(path));
        // An id that could not be stored is not handed out, since the next call would make a
        // different one.
        return {};
    }
    return id;
}

}  // namespace tavlin
