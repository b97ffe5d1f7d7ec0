// tavlin-link: the desktop's handler of "tavlin:" links. Reads the link into the command line that
// the launcher control builds and runs the client beside this program with it; the client hands it
// on when one already runs. A link aims only at the service's hosts (the launcher's settings).
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/sys/Process.h"
#include "webadapter/LauncherSettings.h"
#include "webadapter/ModuleFolder.h"
#include "webadapter/SchemeLink.h"

int main(int argc, char** argv) {
    const std::string client = tavlin::FolderOf(sys::GetProgramPath()) + "/tavlin";
    if (argc < 2) {
        execl(client.c_str(), client.c_str(), static_cast<char*>(nullptr));
        std::fprintf(stderr, "tavlin-link: cannot start %s\n", client.c_str());
        return 1;
    }
    if (argc > 2) {
        std::fputs("tavlin-link: give one tavlin: link\n", stderr);
        return 2;
    }
    std::string reason;
    const tavlin::ClientCommand command =
        tavlin::SchemeLink::BuildCommand(client, argv[1], tavlin::ServiceHosts(), reason);
    if (command.argv.empty()) {
        std::fprintf(stderr, "tavlin-link: the link is refused: %s\n", reason.c_str());
        return 2;
    }
    std::vector<char*> pointers;
    for (const std::string& argument : command.argv) pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    execv(client.c_str(), pointers.data());
    std::fprintf(stderr, "tavlin-link: cannot start %s\n", client.c_str());
    return 1;
}
