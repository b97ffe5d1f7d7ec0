/*
 * Produces a crash report covering cause, process, threads, modules, registers and call stack.
 * Install sets the report path and registers OnCrash; when a crash arrives, OnCrash checks the
 * setting and lets WriteReport run the four sections in turn. Each section sends its text through
 * Print, which formats into one shared buffer and passes it to the logger, or to the error output
 * when there is none.
 */
#include "library/common/ExceptionLogger.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include "library/common/ConfigInstance.h"
#include "library/common/Logger.h"
#include "library/common/SecretText.h"
#include "platform/sys/CrashHandler.h"
#include "platform/sys/DataDir.h"
#include "platform/sys/Process.h"

namespace tavlin {

namespace {

// The Windows code for an access violation, used here for memory faults in place of the signal
// number.
constexpr uint32_t kAccessViolation = 0xC0000005u;
constexpr const char* kFailureText =
    "Procedures lead to errors, inconvenience and reserved. We will strive to do better";

std::string gReportPath;
char gBuffer[CExceptionLogger::kBufferSize];

bool IsReportEnabled() {
    const IniConfig* store = gSysCfg;
    // Off unless the setting turns it on.
    return store && store->GetBool("DebugOption", "ExceptionHandler", false);
}

// A fault of memory access; the same signal sent by a process is reported as the signal.
uint32_t ExceptionCode(const sys::CrashContext& context) {
    // On Linux SIGSEGV is 11: a bad memory access gives 0xC0000005, the same signal sent with kill
    // gives 0x0000000b.
    const bool fault = (context.signal == SIGSEGV || context.signal == SIGBUS) && !context.sentByProcess;
    return fault ? kAccessViolation : static_cast<uint32_t>(context.signal);
}

void WriteHeader(const sys::CrashContext& context) {
    using P = CExceptionLogger;
    P::Print("-----------------------------------------------------\n");
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // tm_mon counts from 0 and tm_year from 1900, hence the two additions; tv_usec is in
    // microseconds, so 45678 prints as 045.
    P::Print("Time of Exception: %02d:%02d:%02d.%03d %d/%d/%d (D/M/Y)\n", local.tm_hour, local.tm_min,
             local.tm_sec, static_cast<int>(now.tv_usec / 1000), local.tm_mday, local.tm_mon + 1,
             local.tm_year + 1900);
    P::Print("Exception Code: 0x%08x\n", ExceptionCode(context));
    P::Print("Signal: %d (%s), code %d\n", context.signal, strsignal(context.signal), context.code);
    if (context.sentByProcess) P::Print("Signal sent by process %d\n", context.senderPid);
    if (ExceptionCode(context) == kAccessViolation && context.hasFaultAddress) {
        P::Print(context.isWrite ? "Access Violation Exception: Due to the thread attempting to write to an "
                                   "inaccessible address\n"
                                 : "Access Violation Exception: Due to the thread attempting to read from an "
                                   "inaccessible address\n");
        P::Print("Access Violation Address: 0x%016zX\n", context.faultAddress);
    }
    P::Print("Exception is noncontinuable\n");
    sys::SectionInfo section;
    // The offset inside the section does not depend on where the module was loaded, so it can be
    // compared between runs.
    if (sys::FindSection(context.instruction, section)) {
        P::Print("Exception Address Details: 0x%016zX [%s]:0x%08zX %s\n", context.instruction,
                 section.section.c_str(), section.offset, section.module.c_str());
    } else {
        P::Print("Exception Address Details: 0x%016zX [UNKNOWN]\n", context.instruction);
    }
}

void WriteProcess() {
    using P = CExceptionLogger;
    P::Print("Process Path: %s\n", sys::GetProgramPath().c_str());
    char folder[4096] = "";
    P::Print("Current Directory: %s\n", getcwd(folder, sizeof folder) ? folder : "");
    P::Print("Command Line: %s\n", CExceptionLogger::RedactCommandLine(sys::GetCommandLine()).c_str());
    P::Print("Process ID: 0x%08X\n", static_cast<unsigned>(getpid()));
    // gettid names the calling thread, so this holds only while the crash handler runs on the
    // thread that failed.
    P::Print("Thread ID where exception has occurred: 0x%08X\n", static_cast<unsigned>(gettid()));
    P::Print("\nThreads:\n");
    for (const sys::ThreadEntry& thread : sys::ListThreads()) {
        P::Print(" 0x%08X %c %s\n", static_cast<unsigned>(thread.id), thread.state, thread.name.c_str());
    }
    P::Print("Modules:\n");
    for (const sys::ModuleEntry& module : sys::ListModules()) {
        P::Print(" 0x%016zX-0x%016zX %s\n", module.begin, module.end, module.path.c_str());
    }
}

void WriteRegisters(const sys::CrashContext& context) {
    CExceptionLogger::Print("\nRegisters:\n");
    for (const auto& [name, value] : context.registers) {
        CExceptionLogger::Print(" %-6s %016llX\n", name, static_cast<unsigned long long>(value));
    }
}

void WriteStack(const sys::CrashContext& context) {
    CExceptionLogger::Print("\nCall Stack:\n");
    for (const sys::StackFrame& frame : sys::CaptureStack(context.instruction)) {
        std::string line;
        sys::SectionInfo section;
        char piece[1024];
        if (sys::FindSection(frame.address, section)) {
            // snprintf cuts this part at 1023 characters; the function and source position are
            // appended to the string and escape that limit.
            std::snprintf(piece, sizeof piece, " 0x%016zX [%s]:0x%08zX %s", frame.address,
                          section.section.c_str(), section.offset, section.module.c_str());
        } else {
            std::snprintf(piece, sizeof piece, " 0x%016zX [UNKNOWN]", frame.address);
        }
        line += piece;
        if (!frame.function.empty()) line += " " + frame.function;
        if (!frame.file.empty()) line += " " + frame.file + " line " + std::to_string(frame.line);
        // Passed as an argument, not as the format: a percent sign in a function or file name
        // would otherwise be read as a conversion.
        CExceptionLogger::Print("%s\n", line.c_str());
    }
}

}  // namespace

void CExceptionLogger::Install() {
    // Beside the program in a single folder; otherwise the program's folder may be read-only.
    const std::string state =
        sys::UsesSingleFolder() ? std::string() : sys::MakeUserDir(sys::UserFolder::State);
    // The state folder must end in a separator, since the name is joined directly. An empty one
    // puts the path beside the program: "/opt/app/client" gives "/opt/app/client.exception".
    gReportPath = state.empty() ? sys::GetProgramPath() + ".exception" : state + "tavlin.exception";
    // Registered last, so OnCrash does not run with the path still unset.
    sys::InstallCrashHandler(&CExceptionLogger::OnCrash);
}

void CExceptionLogger::Restore() {
    sys::RestoreCrashHandler();
}

const std::string& CExceptionLogger::GetReportPath() {
    return gReportPath;
}

void CExceptionLogger::Print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // Longer text is cut to kBufferSize - 1 characters and loses its final newline; the return
    // value is then the full length, so only a negative one means failure.
    const int length = std::vsnprintf(gBuffer, sizeof gBuffer, format, arguments);
    va_end(arguments);
    if (length < 0) return;
    if (Logger* logger = Logger::GetInstance()) {
        logger->Broadcast(gBuffer);
    } else {
        std::fputs(gBuffer, stderr);
    }
}

void CExceptionLogger::OnCrash(const sys::CrashContext& context) {
    // Ends before the report file is opened, so one left by an earlier crash stays as it was.
    if (!IsReportEnabled()) {
        std::fprintf(stderr, "%s\n", kFailureText);
        TV_LOG_ERROR(FormatNameValue("ret", 1));
        return;
    }
    std::fprintf(stderr, "Crash UnHandledExceptionFilter\n");
    const int file = ::open(gReportPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) return;
    WriteReport(context);
    ::close(file);
}

// The cause goes out first: if gathering the later lists fails in turn, the time, signal and
// address have already been printed.
void CExceptionLogger::WriteReport(const sys::CrashContext& context) {
    WriteHeader(context);
    WriteProcess();
    WriteRegisters(context);
    WriteStack(context);
}

std::string CExceptionLogger::RedactCommandLine(const std::string& commandLine) {
    std::istringstream words(commandLine);
    std::vector<std::string> arguments;
    // Splitting at whitespace loses its width: three spaces between two words come back as one.
    for (std::string word; words >> word;) arguments.push_back(word);
    std::string line;
    for (const std::string& argument : RedactArguments(arguments)) {
        if (!line.empty()) line += ' ';
        line += argument;
    }
    return line;
}

}  // namespace tavlin
