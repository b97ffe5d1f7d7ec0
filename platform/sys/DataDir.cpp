#include "platform/sys/DataDir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace sys {

namespace {

// The home folder of the user's passwd entry, or empty.
std::string PasswdHome() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir[0] == '/' ? std::string(found->pw_dir) : std::string();
}

}  // namespace

std::string UserDataDir() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return std::string(data) + "/tavlin";
    const char* home = std::getenv("HOME");
    const std::string folder = home && *home == '/' ? std::string(home) : PasswdHome();
    return folder.empty() ? std::string() : folder + "/.local/share/tavlin";
}

}  // namespace sys
