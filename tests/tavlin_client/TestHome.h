#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/testservice/PresenceServer.h"
#include "tools/testservice/web/WebHost.h"

namespace tavlin::test {

// This test process's private folders, made before any test runs: the program folder (also
// $TAVLIN_HOME) and the runtime folder ($XDG_RUNTIME_DIR), so parallel test processes never meet.
const std::string& TestHome();

// A new program folder, fresh on every call, with "common/system.ini" holding the given text.
std::string MakeProgramFolder(const std::string& name, const std::string& systemIni);
std::string ReadFile(const std::string& path);
// Copies the sample set's "res", "sample" and "common" folders of the source tree into the folder.
void CopySampleAssets(const std::string& folder);
// A stand-in for the desktop chooser "zenity" that prints the path as zenity does, written into
// folder + "chooser-bin"; the PATH with that folder first, for the program to find it.
std::string ChooserStandInPath(const std::string& folder, const std::string& printed);
// Ends a started program with SIGTERM, and with SIGKILL when it has not ended within a minute.
void EndProgram(pid_t pid);
// Waits (polling) until the file holds the text; false after the time-out.
bool WaitForText(const std::string& path, const std::string& text, int timeoutMilliseconds = 30000);
// The stand-in presence server's script of the sample set's member in its first outfit, from the
// sample items under the program folder.
testservice::PresenceScript SampleMember(const std::string& folder);
// A started stand-in web host of the folder that knows the demo member, with the folder's "WebHost"
// option pointing at it; null when it cannot start.
std::unique_ptr<testservice::WebHost> StartDemoWebHost(const std::string& folder);

}  // namespace tavlin::test
