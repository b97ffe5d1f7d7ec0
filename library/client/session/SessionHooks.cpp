/*
 * Holds the process's one table of hooks and the helpers that use it: a redirect page goes through
 * the address opener, which calls the table's openUrl entry.
 */
#include "library/client/session/SessionHooks.h"

#include <mutex>
#include <set>
#include <string>

#include "library/common/Helper.h"
#include "library/common/Logger.h"

namespace tavlin {

SessionHooks& GetSessionHooks() {
    static SessionHooks hooks;
    return hooks;
}

void OpenWebAddress(const std::string& address) {
    if (!address.empty() && GetSessionHooks().openUrl) GetSessionHooks().openUrl(address);
}

void OpenRedirectPage(int32_t stringId) {
    OpenWebAddress(Helper::MakeRedirectUrlById(stringId));
}

void ReportMissingHook(const char* name) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> lock(mutex);
    // insert yields true just for a new name, so repeats stay silent.
    if (reported.insert(name).second) TV_LOG_NOTICE(name << " is not available ");
}

}  // namespace tavlin
