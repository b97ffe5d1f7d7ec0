#pragma once

#include <string>

namespace tavlin {

class CommandLine;
class IniConfig;

// Makes sure only one client runs: the named mutex "single.tavlin" marks a running client, and a
// second start hands its action to the running client's main window.
class SingleInstance {
public:
    // Parses the arguments into `commandLine` (dashes removed) and makes it the process's command line.
    // With "SingleClient" of section "DebugOption" off (default on; a null store counts as default) the
    // process goes on. Otherwise true when this is the only client; false when another runs, after
    // forwarding this start's action (when the command line has one) to the window titled `mainWndTitle`,
    // and false (with a message on the error output) when no lock can be made at all.
    static bool Check(CommandLine& commandLine, int argc, const char* const* argv, const IniConfig* systemStore,
                      const std::string& mainWndTitle);

    // Sends the command line's action to the running client's main window; false when no such window
    // exists or the record cannot be built (nothing is sent then).
    static bool Forward(const CommandLine& commandLine, const std::string& mainWndTitle);

    // Asks the running client's main window to show the client's window (a plain second start);
    // false when no such window answers.
    static bool AskToShow(const std::string& mainWndTitle);

    // Closes the mutex when this process created it (at exit, and before the updater starts).
    static void CloseMutex();
    // Takes the mutex again after CloseMutex (when the updater could not be started).
    static void ReopenMutex();

    // True when the last Check that found another client handed this start's action to it.
    static bool Forwarded();
    // True when the last Check refused the start because no lock could be taken.
    static bool NoLock();

    // The command line set by Check; null before.
    static const CommandLine* GetCommandLine();

    // Lets the mutex go and forgets the command line, as before the first Check (tests).
    static void ResetForTests();
};

}  // namespace tavlin
