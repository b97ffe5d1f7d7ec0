#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The process's last-chance handler of fatal signals, and what a crash report reads about the process.
namespace sys {

struct CrashContext {
    int signal = 0;
    int code = 0;                // si_code
    bool sentByProcess = false;  // sent with kill or raise, not raised by a fault
    int senderPid = 0;
    uintptr_t faultAddress = 0;  // the inaccessible address of SIGSEGV and SIGBUS
    bool hasFaultAddress = false;
    bool isWrite = false;  // the faulting access was a write (x86 page-fault error code)
    uintptr_t instruction = 0;
    std::vector<std::pair<const char*, uint64_t>> registers;  // name, value
};

using CrashCallback = void (*)(const CrashContext& context);

// Installs the handler of SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT on an alternate stack. The
// callback runs once, on the crashing thread; then the signal's default action ends the process.
// Another thread that crashes meanwhile waits for that end.
bool InstallCrashHandler(CrashCallback callback);
// Gives the calling thread its own alternate stack, so that the handler also runs when the thread
// overflows its stack. Every thread the program starts calls it first; the stack goes with the thread.
bool InstallThreadCrashStack();
// Puts the previous handlers back.
void RestoreCrashHandler();
// Asked first on the crashing thread, with the signal: a filter that knows the fault for the
// consequence of an end already under way ends the process itself (or waits for that end) and does
// not return; otherwise it returns and the crash is reported. Null for none.
using CrashFilter = void (*)(int signal);
void SetCrashFilter(CrashFilter filter);

struct StackFrame {
    uintptr_t address = 0;
    std::string function;  // empty when unknown
    std::string file;      // empty when unknown
    unsigned line = 0;
};
// The calling thread's stack (its innermost 128 frames), starting at the frame of `from` when it
// is on the stack.
std::vector<StackFrame> CaptureStack(uintptr_t from);

struct SectionInfo {
    std::string module;    // the module's path
    std::string section;   // the ELF section holding the address
    uintptr_t offset = 0;  // the address's offset in that section
};
// False when no loaded module holds the address in one of its sections.
bool FindSection(uintptr_t address, SectionInfo& info);

struct ThreadEntry {
    int id = 0;
    std::string name;
    char state = '?';
};
std::vector<ThreadEntry> ListThreads();

struct ModuleEntry {
    uintptr_t begin = 0;
    uintptr_t end = 0;
    std::string path;
};
// The mapped files with executable code.
std::vector<ModuleEntry> ListModules();

// The process's arguments as one line, separated by blanks.
std::string GetCommandLine();

}  // namespace sys
