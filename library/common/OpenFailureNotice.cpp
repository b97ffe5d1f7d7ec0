#include "library/common/OpenFailureNotice.h"

#include <string>
#include <vector>

#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "platform/sys/Process.h"
#include "platform/sys/TextCodec.h"
#include "platform/win/Window.h"

namespace tavlin {
namespace {

constexpr int32_t kOpenFailedStringId = 788;
constexpr uint32_t kPromptMilliseconds = 5000;
constexpr size_t kShownTargetBytes = 120;

// An address shows only its scheme and host: its path may carry the member's session. A file shows
// its path, cut at a character when it is long.
std::string ShownTarget(std::string target) {
    const size_t scheme = target.find("://");
    if (scheme != std::string::npos) target = target.substr(0, target.find_first_of("/?#", scheme + 3));
    if (target.size() <= kShownTargetBytes) return target;
    size_t end = 0;
    while (end < target.size()) {
        const size_t next = end + sys::DecodeUtf8Char(std::string_view(target).substr(end)).length;
        if (next > kShownTargetBytes) break;
        end = next;
    }
    return target.substr(0, end) + "…";
}

}  // namespace

void TellFailedOpens() {
    const std::vector<std::string> failed = sys::TakeFailedOpens();
    if (failed.empty()) return;
    TV_LOG_NOTICE("the desktop could not open " << failed.size() << " address(es) or file(s)");
    // Over the window the member clicked in, not under it.
    Helper::ShowPromptBox(Helper::LoadResourceString(kOpenFailedStringId) + " " + ShownTarget(failed.back()),
                          win::GetForegroundWindow(), false, kPromptMilliseconds);
}

}  // namespace tavlin
