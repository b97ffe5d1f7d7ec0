/*
 * Answers questions about files, loads a whole file into memory, and makes folders and temporary
 * files. Paths handed in by callers go through WithSlashes before the system sees them, so both
 * kinds of slash work. The functions share no state; failure shows in the return value, and some
 * log it as well.
 */
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "library/common/PerformanceMonitor.h"
#include "platform/sys/RuntimeDir.h"
#include "platform/sys/TempFile.h"

namespace tavlin::Helper {

namespace {

// Backslashes of Windows-style paths separate folders too.
std::string WithSlashes(std::string path) {
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

// Folders count as no file here. The caller may use info only after true; an empty path leaves it
// untouched.
bool StatFile(const std::string& path, struct stat& info) {
    return !path.empty() && ::stat(WithSlashes(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

bool IsFileExist(const std::string& path) {
    TV_PROFILE_NAMED("tavlin::Helper::IsFileExist");
    struct stat info {};
    return StatFile(path, info);
}

bool IsFileInUse(const std::string& path) {
    if (path.empty()) return false;
    const int fd = ::open(WithSlashes(path).c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened, a missing one included, counts as in use.
    if (fd < 0) return true;
    // LOCK_NB makes flock fail at once instead of waiting for the holder. The lock is advisory, so
    // only holders that lock the file too are noticed; one gained here ends with the close below.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

uint32_t GetFileSize(const std::string& path) {
    struct stat info {};
    return StatFile(path, info) ? static_cast<uint32_t>(info.st_size) : 0;
}

bool LoadFileBlock(const std::string& path, std::vector<uint8_t>& block) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(WithSlashes(path), error)) return false;
    std::ifstream file(WithSlashes(path), std::ios::binary);
    if (!file) return false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0) return false;
    block.resize(static_cast<size_t>(size));
    file.seekg(0, std::ios::beg);
    // An empty file gives an empty block and true without a read.
    if (size > 0 && !file.read(reinterpret_cast<char*>(block.data()), size)) {
        TV_LOG_ERROR("read block fail " << FormatNameValue("fileName", path));
        return false;
    }
    return true;
}

bool CreateDirectoryA(const std::string& path) {
    // mkdir makes one level, so the parent has to exist; a name already there counts as success.
    if (::mkdir(WithSlashes(path).c_str(), 0755) == 0 || errno == EEXIST) return true;
    TV_LOG_ERROR("cannot create directory: " << path);
    return false;
}

bool CreateAppDirectory(const std::string& relativePath, const std::string& baseFolder) {
    const std::string relative = WithSlashes(relativePath);
    // The program's folders hold the member's own data: those made here are the user's alone.
    if (sys::MakePrivateFolders(WithSlashes(baseFolder) + relative)) return true;
    TV_LOG_ERROR("cannot create directory: " << relative);
    return false;
}

bool GetTempFileNameA(std::string& fileName) {
    const std::string folder = sys::GetTempPath();
    if (folder.empty()) {
        TV_LOG_ERROR("GetTempPath" << FormatNameValue("error", errno));
        return false;
    }
    std::string name = sys::GetTempFileNameA(folder, "tv", 0);
    if (name.empty()) {
        TV_LOG_ERROR("GetTempFileName" << FormatNameValue("error", errno));
        return false;
    }
    // Assigned only on success, so a failure leaves the caller's name as it was.
    fileName = std::move(name);
    return true;
}

}  // namespace tavlin::Helper
