/*
 * Composes the user's folder paths from the environment, creates them on request and thins out old
 * files. UserDir picks a base through BaseOf and falls back from its variable to HOME and then to
 * PasswdHome; MakeUserDir takes the resulting path to disk. An empty string stands for failure all
 * the way up, so test for it before appending a name.
 */
#include "platform/sys/DataDir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace sys {

namespace {

// The home folder of the user's passwd entry, or empty.
std::string PasswdHome() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no size, so a fixed one stands in.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry yields 0 with a null result, so both are checked. pw_dir points into
    // buffer and must be copied before that goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir[0] == '/' ? std::string(found->pw_dir) : std::string();
}

struct Base {
    const char* variable;
    const char* underHome;
};

Base BaseOf(UserFolder kind) {
    switch (kind) {
        case UserFolder::Config:
            return {"XDG_CONFIG_HOME", "/.config"};
        case UserFolder::Cache:
            return {"XDG_CACHE_HOME", "/.cache"};
        case UserFolder::Data:
            break;
        case UserFolder::State:
            return {"XDG_STATE_HOME", "/.local/state"};
    }
    return {"XDG_DATA_HOME", "/.local/share"};
}

}  // namespace

bool UsesSingleFolder() {
    const char* home = std::getenv("TAVLIN_HOME");
    return home && *home;
}

std::string UserDir(UserFolder kind) {
    const Base base = BaseOf(kind);
    // A relative value is ignored: XDG_CACHE_HOME=/tmp/c gives /tmp/c/tavlin, while "c" falls
    // through to the home folder.
    if (const char* value = std::getenv(base.variable); value && *value == '/')
        return std::string(value) + "/tavlin";
    const char* home = std::getenv("HOME");
    const std::string folder = home && *home == '/' ? std::string(home) : PasswdHome();
    return folder.empty() ? std::string() : folder + base.underHome + "/tavlin";
}

std::string UserDataDir() {
    return UserDir(UserFolder::Data);
}

std::string MakeUserDir(UserFolder kind) {
    const std::filesystem::path folder = UserDir(kind);
    if (folder.empty()) return {};
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    // EEXIST is also reported for a plain file of that name, which is refused here.
    if (!std::filesystem::is_directory(folder, error)) return {};
    return folder.string() + "/";
}

void KeepNewestFiles(const std::string& folder, const std::string& suffix, size_t keep) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            entry.is_regular_file(error))
            files.push_back(entry.path());
    }
    if (files.size() <= keep) return;
    std::sort(files.begin(), files.end());
    // With 5 files and keep 2, i takes 0, 1 and 2, so the last two names stay.
    for (size_t i = 0; i + keep < files.size(); ++i) std::filesystem::remove(files[i], error);
}

}  // namespace sys
