#include "webadapter/DetachedStart.h"

#include <system_error>
#include <thread>

#include "platform/sys/Process.h"

namespace tavlin {

bool StartDetached(const std::vector<std::string>& argv) {
    pid_t pid = sys::StartProcess(argv);
    if (pid <= 0) return false;
    try {
        std::thread([pid] { sys::WaitProcess(pid); }).detach();
    } catch (const std::system_error&) {
        // No thread for collecting it: the process still runs.
    }
    return true;
}

}  // namespace tavlin
