/*
 * Reads, writes and deletes one registry string value, keeping no state between calls.
 */
#include "library/client/ui/AutoStart.h"

#include <string>

#include "library/common/ConfigInstance.h"
#include "library/common/Logger.h"
#include "platform/sys/Registry.h"

namespace tavlin::AutoStart {

namespace {

constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kValueName = "tavlin";

// The quotes keep a directory with spaces in one piece.
std::string QuotedProgramPath() {
    return "\"" + ConfigInstance::GetInstance()->GetAppDirectory() + "tavlin\"";
}

}  // namespace

bool IsOn() {
    const auto value = sys::Registry::GetString(kRunKey, kValueName);
    return value && !value->empty();
}

// Turning off when IsOn is already false succeeds without a delete; that includes a value with
// empty data, which stays.
bool Set(bool on) {
    const bool done = on ? sys::Registry::SetString(kRunKey, kValueName, QuotedProgramPath())
                         : (!IsOn() || sys::Registry::DeleteValue(kRunKey, kValueName));
    if (!done) TV_LOG_ERROR("auto start not " << (on ? "written" : "deleted"));
    return done;
}

}  // namespace tavlin::AutoStart
