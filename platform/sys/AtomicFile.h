#pragma once

#include <cstddef>
#include <string>

namespace sys {

// Writes a file whole or not at all: the bytes go to a temporary file beside the target, which Commit
// syncs to disk and renames over the target. A replaced file keeps its permissions. Destroyed without
// a successful Commit, the temporary file is removed and the target is left as it was. A target that
// is a symbolic link is replaced by a regular file (the link's own target is left untouched), so a
// link planted at the path never redirects the write.
class AtomicFile {
public:
    // mode: the permissions of a new file, less the umask.
    explicit AtomicFile(std::string path, unsigned mode = 0666);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False when the temporary file could not be created.
    bool IsOpen() const { return mFd >= 0; }
    // All of the bytes, or false (and Commit fails).
    bool Write(const void* data, size_t size);
    // Sync, close, rename into place, sync the folder; false on any failure (nothing is put in place).
    bool Commit();

private:
    void Discard();

    std::string mPath;
    std::string mTemporary;
    int mFd = -1;
    bool mFailed = false;
};

// Removes the temporary files ("<name>.tmp<pid>-<n>") under the folder, its subfolders to `depth`
// levels (symlinks are not followed), whose writer process is gone; returns how many went.
size_t RemoveStaleTemporaries(const std::string& folder, int depth = 8);

// One whole file through AtomicFile.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size, unsigned mode = 0666);

}  // namespace sys
