#pragma once

#include <string>

namespace sys {

// The user's data folder of the program: $XDG_DATA_HOME/tavlin when that is an absolute path,
// otherwise $HOME/.local/share/tavlin. Not created here.
std::string UserDataDir();

}  // namespace sys
