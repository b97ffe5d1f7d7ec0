#include "library/client/export/FileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <filesystem>
#include <vector>

#include "library/common/Logger.h"

namespace tavlin {

namespace {

bool WriteAll(int fd, const void* bytes, size_t length) {
    const char* data = static_cast<const char*>(bytes);
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

bool FileWriter::Write(const std::string& path, const void* bytes, size_t length) {
    mLastWriteSucceeded = false;
    std::string temporary = path + ".XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        TV_LOG_ERROR("create " << path << " fail");
        return false;
    }
    ::fchmod(fd, 0644);
    const bool written = WriteAll(fd, bytes, length) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(name.data(), path.c_str()) != 0) {
        TV_LOG_ERROR("write " << path << " fail " << std::strerror(errno));
        std::remove(name.data());
        return false;
    }
    mLastWriteSucceeded = true;
    TV_LOG_DEBUG("Write " << path << " succeed");
    return true;
}

bool FileWriter::CheckLastWrite(const std::string& path) const {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return !error && size != 0 && mLastWriteSucceeded;
}

}  // namespace tavlin
