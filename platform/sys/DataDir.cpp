#include "platform/sys/DataDir.h"

#include <cstdlib>

namespace sys {

std::string UserDataDir() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return std::string(data) + "/tavlin";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/tavlin";
}

}  // namespace sys
