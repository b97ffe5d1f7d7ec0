#include "platform/sys/UserProgramFolder.h"
#include "platform/web/webkit/WebKitEngine.h"
#include "tavlin_client/app/ClientProgram.h"

// The page engine's and the desktop bus's libraries keep allocations of their own until the
// process ends; a sanitizer build of the program leaves them out of its leak report.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjavascriptcoregtk\n"
           "leak:libwebkit2gtk\n"
           "leak:libgtk-3\n"
           "leak:libgdk-3\n"
           "leak:libglib-2.0\n"
           "leak:libgobject-2.0\n"
           "leak:libfontconfig\n"
           "leak:libdbus-1\n";
}

int main(int argc, char** argv) {
    if (const std::optional<int> status =
            tavlin::AnswerInformationOption(argc, argv, TAVLIN_CLIENT_VERSION, stdout))
        return *status;
    sys::UseBuildDataFolder(TAVLIN_SOURCE_ASSETS);
    tavlin::BeginRun();
    web::UseWebKitEngine();
    return tavlin::RunClient(argc, argv);
}
