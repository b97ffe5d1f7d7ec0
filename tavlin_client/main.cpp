#include "platform/sys/Process.h"
#include "platform/sys/UserProgramFolder.h"
#include "platform/web/EngineModule.h"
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
    // Beside the program in a build, in the library folder once installed.
    const std::string program = sys::GetProgramPath();
    const std::string folder = program.substr(0, program.rfind('/') + 1);
    web::UseEngineModule({folder + TAVLIN_ENGINE_MODULE, folder + TAVLIN_INSTALLED_MODULES "/" TAVLIN_ENGINE_MODULE});
    return tavlin::RunClient(argc, argv);
}
