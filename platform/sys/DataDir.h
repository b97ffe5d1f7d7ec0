#pragma once

#include <cstddef>
#include <string>

namespace sys {

// The kinds of a user's folders of the desktop's base-directory convention.
enum class UserFolder {
    Config,  // $XDG_CONFIG_HOME, else ~/.config
    Cache,   // $XDG_CACHE_HOME, else ~/.cache
    Data,    // $XDG_DATA_HOME, else ~/.local/share
    State,   // $XDG_STATE_HOME, else ~/.local/state
};

// True when $TAVLIN_HOME names the program folder: the log, the settings, the downloads and the
// member's files, the saved password included, all stay under it (the demo and the tests).
bool UsesSingleFolder();

// The program's folder of the kind: "<base>/tavlin", the base being the kind's variable when that is an
// absolute path, otherwise its default under the home folder, home being $HOME when absolute, else the
// user's passwd entry's. Empty when the user has no home folder. Not created here.
std::string UserDir(UserFolder kind);

// The user's data folder of the program, UserDir(UserFolder::Data).
std::string UserDataDir();

// UserDir(kind) with a trailing '/', made when missing (the folders on the way as usual, the last with
// mode 0700); empty when it cannot be made.
std::string MakeUserDir(UserFolder kind);

// Removes the files of the folder whose names end in `suffix`, oldest first (names that sort first,
// as time-stamped names do), until at most `keep` remain.
void KeepNewestFiles(const std::string& folder, const std::string& suffix, size_t keep);

}  // namespace sys
