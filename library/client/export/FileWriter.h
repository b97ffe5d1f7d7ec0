#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "library/common/SingletonBase.h"

namespace sys {
class AtomicFile;
}  // namespace sys

namespace tavlin {

// The process-wide writer of a whole byte buffer to a file. The bytes go to a temporary file
// beside the target, which is renamed into place only when every byte reached the disk, so a
// failed or short write never leaves a partial file.
class FileWriter : public SingletonBase<FileWriter> {
public:
    // Logs "create <path> fail" when the file cannot be made, "write <path> fail" when the bytes
    // cannot all be written; "Write <path> succeed" at debug level.
    bool Write(const std::string& path, const void* bytes, size_t length);
    // A file written in pieces: its temporary file, or null (logged) when it cannot be made.
    std::unique_ptr<sys::AtomicFile> Open(const std::string& path);
    // Puts the pieces written into the file in place, logging and recording the result as Write.
    bool Finish(const std::string& path, sys::AtomicFile& file);
    // True when the file at path is not empty and the last Write succeeded.
    bool CheckLastWrite(const std::string& path) const;

private:
    bool mLastWriteSucceeded = true;
};

}  // namespace tavlin
