/*
 * Builds ZIP files for the tests with libarchive. Names, types and link targets go into the
 * archive as the caller gives them, so a test can also produce entries that an unpacker has to
 * refuse.
 */
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <utility>
#include <vector>

namespace tavlin::test {

// The defaults let a test write a plain file as a name and its data; folders and links add a type,
// and links a target.
struct ZipEntry {
    ZipEntry(std::string entryName, std::string entryData = {}, unsigned entryType = AE_IFREG,
             std::string entryLink = {})
        : name(std::move(entryName)), data(std::move(entryData)), type(entryType), linkTarget(std::move(entryLink)) {}

    std::string name;
    std::string data;
    unsigned type = AE_IFREG;
    std::string linkTarget;
};

// Writes a ZIP archive of the entries.
inline void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_open_filename(writer, path.c_str());
    for (const ZipEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, 0644);
        if (!e.linkTarget.empty()) archive_entry_set_symlink(entry, e.linkTarget.c_str());
        // The size belongs to the header and must be set before it is written. Folders and links
        // carry no data, so theirs is 0 and the data write below is skipped.
        archive_entry_set_size(entry, e.type == AE_IFREG ? static_cast<la_int64_t>(e.data.size()) : 0);
        archive_write_header(writer, entry);
        if (e.type == AE_IFREG) archive_write_data(writer, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    // Closing writes the ZIP's central directory, without which the file could not be read back.
    archive_write_close(writer);
    archive_write_free(writer);
}

}  // namespace tavlin::test
