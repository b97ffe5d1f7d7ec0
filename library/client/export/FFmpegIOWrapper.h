#pragma once

#include <cstdint>
#include <string>

struct AVIOContext;

namespace tavlin {

// The muxer's output held in memory: FFmpeg writes and seeks through the byte I/O context of
// Open, and Close writes the whole file in one piece through the FileWriter, so no partial
// file is ever left on disk.
class FFmpegIOWrapper {
public:
    explicit FFmpegIOWrapper(std::string path);
    ~FFmpegIOWrapper();
    FFmpegIOWrapper(const FFmpegIOWrapper&) = delete;
    FFmpegIOWrapper& operator=(const FFmpegIOWrapper&) = delete;

    // The byte I/O context for the muxer (writable and seekable); null when it cannot be made.
    AVIOContext* Open();
    // Flushes the context and writes the bytes to the path; false (logged) when the file could
    // not be written.
    bool Close();

    // Appends or overwrites at the current position; returns size, or -1 (logged "write failed").
    int32_t Write(const uint8_t* bytes, int32_t size);
    // whence SEEK_SET, SEEK_CUR or SEEK_END; the new position, or -1 for a position outside the
    // bytes written (logged "write failed") and for any other whence, FFmpeg's size query
    // included.
    int64_t Seek(int64_t offset, int32_t whence);

    const std::string& GetBytes() const { return mBytes; }
    const std::string& GetPath() const { return mPath; }

private:
    std::string mPath;
    std::string mBytes;
    size_t mPosition = 0;
    AVIOContext* mContext = nullptr;
};

}  // namespace tavlin
