#include "webadapter/LauncherSettings.h"

#include "platform/sys/Registry.h"

namespace tavlin {

std::string ConfiguredWebHost() {
    return sys::Registry::GetString(kLauncherKey, kWebHostValue).value_or(kDefaultWebHost);
}

}  // namespace tavlin
