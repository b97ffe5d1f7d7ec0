#pragma once

#include <string>

namespace sys {
struct CrashContext;
}

namespace tavlin {

// The process's last-chance handler of crashes. With the option "ExceptionHandler" (section
// "DebugOption", default off) it writes a crash report into the log: the signal, the process, its
// threads and modules, the registers and the call stack with functions and source lines. Without
// it the user is told that the program failed. Session ids are kept out of the report.
class CExceptionLogger {
public:
    static constexpr size_t kBufferSize = 4096;

    // Installs the handler and sets the report path: the program path followed by ".exception" under
    // $TAVLIN_HOME, otherwise "tavlin.exception" in the user's state folder (the former when that cannot
    // be made).
    static void Install();
    static void Restore();
    // printf-style into the shared buffer (cut to it), handed to the logger's Broadcast.
    static void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // The handler's work; exposed for tests.
    static void OnCrash(const sys::CrashContext& context);
    static void WriteReport(const sys::CrashContext& context);
    // The command line with the values of secret options (session ids, passwords) replaced.
    static std::string RedactCommandLine(const std::string& commandLine);
    static const std::string& GetReportPath();
};

}  // namespace tavlin
