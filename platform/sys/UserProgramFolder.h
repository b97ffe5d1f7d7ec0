#pragma once

#include <string>

namespace sys {

// The read-only data of an installed tree: "<prefix>/share/tavlin/" when the program's folder is
// "<prefix>/bin" of a tree that has it; empty otherwise (a build or a portable folder).
std::string InstalledDataFolder(const std::string& programFolder);

// Given by a client built in its source tree: that tree's "assets/" folder. Empty forgets it.
void UseBuildDataFolder(std::string folder);

// The program's read-only data: the installed tree's, else the build's folder when it holds "common/";
// empty for a portable folder (everything in the program's folder).
std::string ReadOnlyDataFolder(const std::string& programFolder);

// Lays out the member's program folder of an installed tree or a build in the user's folders and
// returns it ("<data home>/tavlin/"), or empty when it cannot be made. Inside it:
//   common  -> <config home>/tavlin: the settings; the shipped defaults copied in where missing;
//   res     -> <cache home>/tavlin/res: downloaded resources; each shipped resource linked in where
//              missing, so a download never writes into the read-only data;
//   sample  -> the shipped sample data;
// and the member's own files (user_files, chat logs, kept movies) as real folders. Files that an
// earlier run left in `oldFolder` (the program's folder, when writable) are moved in once: the
// settings, the member's files and the downloaded resources, each where the new place has none.
std::string PrepareUserProgramFolder(const std::string& dataFolder, const std::string& oldFolder);

// The folder behind the link "res" that the last PrepareUserProgramFolder made, opened (O_DIRECTORY)
// when `parent` is that member's folder and `name` is "res", and the link still belongs to this user
// and names the cache folder that was made then (the same folder, owned by this user). -1 for any
// other link or name, so a link planted anywhere else is never followed.
int OpenOwnResourceLink(int parent, const std::string& name);

}  // namespace sys
