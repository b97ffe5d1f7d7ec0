/*
 * Looks for a session bus through the environment and the socket file only; it never connects, so
 * true does not prove that anything answers.
 */
#include "platform/sys/SessionBus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace sys {

bool HasSessionBus() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    return runtime && *runtime == '/' && ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 &&
           S_ISSOCK(info.st_mode);
}

}  // namespace sys
