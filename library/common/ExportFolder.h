#pragma once

#include <cstddef>
#include <string>

// The folder of the member's last export, kept in the program folder (the file "last_export_folder",
// the folder's absolute path), so that the next start removes what a writer killed mid-write left
// beside the movie ("<movie>.tmp<pid>-<n>"). Main thread only.
namespace tavlin::ExportFolder {

// Records the folder of the file an export is about to write; false when it cannot be kept.
bool Remember(const std::string& movieFile);
// The recorded folder; empty when none is recorded or the record is no absolute folder path.
std::string Recorded(const std::string& programFolder);
// Removes the temporaries of writers that are gone from the recorded folder itself (not below it);
// how many went.
size_t RemoveStaleTemporaries(const std::string& programFolder);

}  // namespace tavlin::ExportFolder
