// Dereferences null with the crash logger installed; the log goes to the program folder.
#include "library/common/ConfigInstance.h"
#include "library/common/ExceptionLogger.h"
#include "library/common/Logger.h"

namespace {

__attribute__((noinline)) void CrashNow(volatile int* target) {
    *target = 1;
}

}  // namespace

int main() {
    using namespace tavlin;
    const std::string home = ConfigInstance::GetInstance()->GetAppDirectory();
    Logger::Create(home + "client.log", true)->SetLevel(LogLevel::Func);
    CExceptionLogger::Install();
    CrashNow(nullptr);
    return 0;
}
