#pragma once

#include <string>

namespace sys {

// The user's data folder of the program: $XDG_DATA_HOME/tavlin when that is an absolute path,
// otherwise <home>/.local/share/tavlin, home being $HOME when absolute, else the user's passwd
// entry's. Empty when the user has no home folder. Not created here.
std::string UserDataDir();

}  // namespace sys
