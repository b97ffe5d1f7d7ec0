/*
 * Makes folders that belong to the user alone. PrivateRuntimeDir picks a place and relies on
 * EnsurePrivateDir's strict check, while MakePrivateFolders builds whole paths and accepts the
 * folders it finds.
 */
#include "platform/sys/RuntimeDir.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {

bool EnsurePrivateDir(const std::string& path) {
    if (path.empty()) return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    // lstat does not follow a link, so a symlink at `path` fails the folder test below even when
    // it leads to a folder.
    if (::lstat(path.c_str(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return false;
    if ((info.st_mode & 0077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
    return true;
}

bool MakePrivateFolders(const std::string& path) {
    if (path.empty()) return false;
    // The search starts at 1 to skip the root slash: "/a/b" makes "/a", then "/a/b" when no slash
    // is left.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string PrivateRuntimeDir() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        struct stat info {};
        if (::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) {
            std::string dir = std::string(runtime) + "/tavlin";
            // When this folder is refused, the temporary folder below is tried as well.
            if (EnsurePrivateDir(dir)) return dir;
        }
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp && *tmp == '/') ? tmp : "/tmp";
    std::string dir = base + "/tavlin-" + std::to_string(::getuid());
    return EnsurePrivateDir(dir) ? dir : std::string();
}

}  // namespace sys
