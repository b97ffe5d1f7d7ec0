/*
 * Keeps a single folder path in a small file between runs, so that a later start knows where to
 * clean up. Remember derives the folder from the movie's path and writes it; Recorded reads it
 * back and checks it again, trusting nothing in the file. The other two functions both go through
 * Recorded, so a damaged record simply counts as none.
 */
#include "library/common/ExportFolder.h"

#include <filesystem>
#include <fstream>

#include "library/common/ConfigInstance.h"
#include "platform/sys/AtomicFile.h"

namespace tavlin::ExportFolder {
namespace {

constexpr const char* kRecordName = "last_export_folder";
constexpr size_t kLongestPath = 4096;

}  // namespace

bool Remember(const std::string& movieFile) {
    const ConfigInstance* config = ConfigInstance::GetInstance();
    if (!config || movieFile.empty()) return false;
    std::error_code error;
    const std::string folder = std::filesystem::absolute(movieFile, error).parent_path().string();
    // Recorded refuses a record that is too long or holds a newline, so neither is written in the
    // first place.
    if (error || folder.empty() || folder.size() > kLongestPath || folder.find('\n') != std::string::npos)
        return false;
    // An unchanged folder costs a read but no write. The record's name is appended without a
    // separator, so the program folder must end with one.
    if (Recorded(config->GetAppDirectory()) == folder) return true;
    return sys::WriteFileAtomic(config->GetAppDirectory() + kRecordName, folder.data(), folder.size(), 0600);
}

std::string Recorded(const std::string& programFolder) {
    std::ifstream in(programFolder + kRecordName, std::ios::binary);
    // The one extra byte tells an overlong record from one that just fits: a file of 5000 bytes
    // yields 4097 and is refused instead of being cut to some other path.
    std::string folder(kLongestPath + 1, '\0');
    in.read(folder.data(), static_cast<std::streamsize>(folder.size()));
    folder.resize(static_cast<size_t>(in.gcount()));
    std::error_code error;
    if (folder.empty() || folder.size() > kLongestPath || folder.front() != '/' ||
        folder.find_first_of(std::string("\n\0", 2)) != std::string::npos ||
        !std::filesystem::is_directory(folder, error))
        return {};
    return folder;
}

size_t RemoveStaleTemporaries(const std::string& programFolder) {
    const std::string folder = Recorded(programFolder);
    return folder.empty() ? 0 : sys::RemoveStaleTemporaries(folder, 0);
}

}  // namespace tavlin::ExportFolder
