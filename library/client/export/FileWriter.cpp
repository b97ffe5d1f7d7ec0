/*
 * Writes files through an atomic file helper, either in one call with Write or in pieces with Open
 * followed by Finish. Both ways record their outcome in one flag, which CheckLastWrite combines
 * with the size of the file on disk.
 */
#include "library/client/export/FileWriter.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "library/common/Logger.h"
#include "platform/sys/AtomicFile.h"

namespace tavlin {

bool FileWriter::Write(const std::string& path, const void* bytes, size_t length) {
    mLastWriteSucceeded = sys::WriteFileAtomic(path, bytes, length, 0644);
    if (!mLastWriteSucceeded) {
        TV_LOG_ERROR("write " << path << " fail " << std::strerror(errno));
        return false;
    }
    TV_LOG_DEBUG("Write " << path << " succeed");
    return true;
}

std::unique_ptr<sys::AtomicFile> FileWriter::Open(const std::string& path) {
    auto file = std::make_unique<sys::AtomicFile>(path, 0644);
    if (file->IsOpen()) return file;
    // A failed open counts as a failed write; a successful one leaves the flag as it was until
    // Finish.
    mLastWriteSucceeded = false;
    TV_LOG_ERROR("create " << path << " fail " << std::strerror(errno));
    return nullptr;
}

bool FileWriter::Finish(const std::string& path, sys::AtomicFile& file) {
    mLastWriteSucceeded = file.Commit();
    if (!mLastWriteSucceeded) {
        TV_LOG_ERROR("write " << path << " fail " << std::strerror(errno));
        return false;
    }
    TV_LOG_DEBUG("Write " << path << " succeed");
    return true;
}

bool FileWriter::CheckLastWrite(const std::string& path) const {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // The flag is not tied to a path, so ask before another write replaces it. A missing file sets
    // error instead of throwing.
    return !error && size != 0 && mLastWriteSucceeded;
}

}  // namespace tavlin
