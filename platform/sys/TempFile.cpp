/*
 * Builds the paths of temporary files and reserves fresh ones. When asked for a fresh number,
 * GetTempFileNameA creates the empty file itself, so the returned path already exists and stays
 * until the caller removes it.
 */
#include "platform/sys/TempFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/sys/RuntimeDir.h"

namespace sys {
namespace {

std::string FormName(const std::string& folder, const std::string& prefix, uint32_t number) {
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%X", number & 0xFFFFu);
    std::string name = folder;
    if (!name.empty() && name.back() != '/') name += '/';
    return name + prefix.substr(0, 3) + hex + ".tmp";
}

}  // namespace

std::string GetTempPath() {
    std::string runtime = PrivateRuntimeDir();
    if (runtime.empty()) return {};
    std::string dir = runtime + "/tmp";
    return EnsurePrivateDir(dir) ? dir + "/" : std::string();
}

std::string GetTempFileNameA(const std::string& folder, const std::string& prefix, uint32_t unique) {
    if (folder.empty() || prefix.find('/') != std::string::npos) return {};
    if (unique != 0) return FormName(folder, prefix, unique);
    // Starting from the process id makes two processes likely to try different numbers; O_EXCL
    // below settles any clash that remains.
    static std::atomic<uint32_t> counter{static_cast<uint32_t>(::getpid())};
    for (int attempt = 0; attempt < 0x10000; ++attempt) {
        uint32_t number = counter.fetch_add(1) & 0xFFFFu;
        if (number == 0) continue;
        std::string path = FormName(folder, prefix, number);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name is worth another try: a missing folder or denied access would most
        // likely fail for the next number too.
        if (errno != EEXIST) return {};
    }
    return {};
}

}  // namespace sys
