/*
 * Unpacks a zip of numbered pictures into a skin folder, replacing the folder only when the whole
 * archive has been accepted. Entries are checked by name, type and size and copied into a
 * temporary folder next to the target. A failure before the swap leaves the existing folder as it
 * was, sets `error` and lets the temporary folder's destructor clean up. After a successful swap
 * Release tells that destructor there is nothing left to remove.
 */
#include "library/client/ui/SkinArchive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

namespace tavlin {

namespace fs = std::filesystem;

namespace {

using ArchivePtr = std::unique_ptr<archive, decltype(&archive_read_free)>;

std::string Lower(std::string text) {
    // The unsigned parameter matters: tolower is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A fresh folder beside `folder`, removed again unless released.
class TempFolder {
public:
    explicit TempFolder(const std::string& folder) {
        // mkdtemp replaces the six X in place and creates the folder. Sharing the target's parent
        // lets the later rename work as a plain move. An empty mPath tells the caller that it
        // failed.
        std::string pattern = folder + ".unpack-XXXXXX";
        if (::mkdtemp(pattern.data())) mPath = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!mPath.empty()) fs::remove_all(mPath, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return mPath; }
    void Release() { mPath.clear(); }

private:
    std::string mPath;
};

// Copies the entry's data into the file, counting against both limits.
bool CopyEntry(archive* reader, const std::string& path, uint64_t& total, const SkinArchiveLimits& limits,
               std::string& error) {
    std::ofstream out(path, std::ios::binary);
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    std::array<char, 64 * 1024> buffer;
    uint64_t written = 0;
    for (;;) {
        // Zero marks the end of the entry and a negative count an error.
        la_ssize_t got = archive_read_data(reader, buffer.data(), buffer.size());
        if (got == 0) break;
        if (got < 0) {
            error = archive_error_string(reader) ? archive_error_string(reader) : "damaged entry";
            return false;
        }
        // Counts the unpacked bytes, since the size in the header may be absent or wrong. Both
        // limits are tested before the block is written, and `total` carries on from entry to
        // entry.
        written += static_cast<uint64_t>(got);
        total += static_cast<uint64_t>(got);
        if (written > limits.maxEntryBytes) {
            error = "entry too large";
            return false;
        }
        if (total > limits.maxArchiveBytes) {
            error = "archive too large";
            return false;
        }
        out.write(buffer.data(), got);
    }
    // Closing flushes the last buffered bytes, so a full disk may show up only in the test after
    // it.
    out.close();
    if (!out) error = "cannot write " + path;
    return static_cast<bool>(out);
}

bool ReplaceFolder(const std::string& from, const std::string& folder, std::string& error) {
    std::error_code code;
    // A rename cannot replace a folder that has files in it, so the old one goes first. A missing
    // folder is no error here, which covers the first install.
    fs::remove_all(folder, code);
    if (code) {
        error = "cannot remove " + folder;
        return false;
    }
    fs::rename(from, folder, code);
    if (code) error = "cannot rename into " + folder;
    return !code;
}

}  // namespace

bool IsSkinPictureName(const std::string& name) {
    const size_t dot = name.find('.');
    // Takes one to nine digits before the first dot: "114.png" and "7.JPG" pass, while ".png" and
    // "1234567890.png" fail. All that follows that dot must be a listed extension, so "1.old.png"
    // fails too. An accepted name therefore holds no slash and lands directly in the temporary
    // folder.
    if (dot == 0 || dot == std::string::npos || dot > 9) return false;
    for (size_t i = 0; i < dot; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    }
    static const std::array<const char*, 5> kExtensions = {"png", "bmp", "jpg", "gif", "dds"};
    const std::string extension = Lower(name.substr(dot + 1));
    return std::any_of(kExtensions.begin(), kExtensions.end(), [&](const char* e) { return extension == e; });
}

bool UnpackSkinArchive(const std::string& archivePath, const std::string& folder, std::string& error,
                       const SkinArchiveLimits& limits) {
    std::error_code code;
    const uintmax_t size = fs::file_size(archivePath, code);
    if (code) {
        error = "cannot read " + archivePath;
        return false;
    }
    if (size > limits.maxArchiveBytes) {
        error = "archive too large";
        return false;
    }
    TempFolder temp(folder);
    if (temp.Path().empty()) {
        error = "cannot make a folder beside " + folder;
        return false;
    }
    ArchivePtr reader(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK) {
        error = "not a skin archive";
        return false;
    }
    size_t entries = 0;
    uint64_t total = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        // Even a mere warning from the reader refuses the archive.
        if (status != ARCHIVE_OK) {
            error = "damaged archive";
            return false;
        }
        if (++entries > limits.maxEntries) {
            error = "too many entries";
            return false;
        }
        const char* name = archive_entry_pathname(entry);
        if (!name || !IsSkinPictureName(name) || archive_entry_filetype(entry) != AE_IFREG) {
            error = std::string("refused entry ") + (name ? name : "");
            return false;
        }
        // Turns away a declared oversize before anything is written; CopyEntry still counts the
        // real bytes.
        if (archive_entry_size_is_set(entry) &&
            static_cast<uint64_t>(archive_entry_size(entry)) > limits.maxEntryBytes) {
            error = "entry too large";
            return false;
        }
        if (!CopyEntry(reader.get(), temp.Path() + "/" + name, total, limits, error)) return false;
    }
    if (!ReplaceFolder(temp.Path(), folder, error)) return false;
    temp.Release();
    return true;
}

}  // namespace tavlin
