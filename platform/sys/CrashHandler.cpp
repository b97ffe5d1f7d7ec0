/*
 * Reports fatal signals through a callback and then lets the default action end the process.
 * InstallCrashHandler routes the signals to OnSignal, which fills a CrashContext from the signal
 * data and the saved registers. OnSignal runs on an alternate stack that belongs to one thread, so
 * each further thread has to call InstallThreadCrashStack itself. The remaining functions are
 * separate queries about the stack, sections, threads, modules and command line of the running
 * process, and share no state with the handler.
 */
#include "platform/sys/CrashHandler.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#define BOOST_STACKTRACE_LINK
#include <boost/stacktrace.hpp>

namespace sys {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
// OnSignal and the callback, with all it calls, have to fit in these 256 KiB.
constexpr size_t kAltStackSize = 256 * 1024;
constexpr size_t kMaxStackFrames = 128;

CrashCallback gCallback = nullptr;
std::atomic<CrashFilter> gFilter{nullptr};
// Entry i holds the former action for kSignals[i], which RestoreCrashHandler puts back.
struct sigaction gPrevious[kSignalCount];
bool gInstalled = false;
std::atomic<pid_t> gHandlingThread{0};  // the thread writing the report, 0 before the first crash

// One thread's alternate stack, given up when the thread ends.
struct ThreadCrashStack {
    void* memory = nullptr;
    ~ThreadCrashStack() {
        if (!memory) return;
        stack_t current{};
        // Other code may have set a different stack for this thread since, which is then left
        // alone. Ours is switched off before it is unmapped, so no signal is delivered onto
        // missing memory.
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }
        munmap(memory, kAltStackSize);
    }
};
thread_local ThreadCrashStack tCrashStack;

void FillRegisters(const ucontext_t* context, CrashContext& crash) {
#if defined(__x86_64__)
    const greg_t* r = context->uc_mcontext.gregs;
    crash.instruction = static_cast<uintptr_t>(r[REG_RIP]);
    // Bit 1 of the x86 page fault error code is set for a write: 6 & 2 is nonzero, while 4 & 2 is
    // 0 for a read.
    crash.isWrite = (r[REG_ERR] & 2) != 0;
    crash.registers = {{"RAX", r[REG_RAX]}, {"RBX", r[REG_RBX]},  {"RCX", r[REG_RCX]}, {"RDX", r[REG_RDX]},
                       {"RSI", r[REG_RSI]}, {"RDI", r[REG_RDI]},  {"RBP", r[REG_RBP]}, {"RSP", r[REG_RSP]},
                       {"R8", r[REG_R8]},   {"R9", r[REG_R9]},    {"R10", r[REG_R10]}, {"R11", r[REG_R11]},
                       {"R12", r[REG_R12]}, {"R13", r[REG_R13]},  {"R14", r[REG_R14]}, {"R15", r[REG_R15]},
                       {"RIP", r[REG_RIP]}, {"Flags", r[REG_EFL]}};
#elif defined(__aarch64__)
    crash.instruction = static_cast<uintptr_t>(context->uc_mcontext.pc);
    crash.registers = {{"SP", context->uc_mcontext.sp},
                       {"PC", context->uc_mcontext.pc},
                       {"PSTATE", context->uc_mcontext.pstate}};
#else
    (void)context;
    (void)crash;
#endif
}

void OnSignal(int signal, siginfo_t* info, void* rawContext) {
    // Runs for each signal before a thread claims the report, so a filter that does not return
    // leaves gHandlingThread as it was.
    if (const CrashFilter filter = gFilter.load()) filter(signal);
    const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
    pid_t idle = 0;
    // On failure idle receives the id of the thread that holds the claim. If thread 101 is
    // reporting and 102 crashes, 102 sees 101 and waits below. If 101 crashes again inside the
    // callback, it sees its own id, skips the report and goes on to the default action. The claim
    // is never given back, so there is one report per process.
    if (gHandlingThread.compare_exchange_strong(idle, self)) {
        CrashContext crash;
        crash.signal = signal;
        crash.code = info ? info->si_code : 0;
        // Codes of 0 or less mark signals sent by a process, such as by kill or raise, where
        // si_pid is filled in and there is no fault address.
        if (info && info->si_code <= 0) {
            crash.sentByProcess = true;
            crash.senderPid = info->si_pid;
        } else if (info && (signal == SIGSEGV || signal == SIGBUS)) {
            crash.faultAddress = reinterpret_cast<uintptr_t>(info->si_addr);
            crash.hasFaultAddress = true;
        }
        if (rawContext) FillRegisters(static_cast<const ucontext_t*>(rawContext), crash);
        if (gCallback) gCallback(crash);
    } else if (idle != self) {
        // Another thread writes the report, and its signal ends the process when it is done.
        for (;;) pause();
    }
    // The default action ends the process when the signal is raised again.
    std::signal(signal, SIG_DFL);
    // A real fault happens again by itself when the handler returns to the same instruction. A
    // sent signal or an abort does not, so it is raised here; it stays blocked until the handler
    // returns.
    if (signal == SIGABRT || (info && info->si_code <= 0)) raise(signal);
}

// The section of the module file that holds the file-relative address.
bool FindFileSection(const std::string& path, uintptr_t relative, SectionInfo& info) {
    std::ifstream file(path, std::ios::binary);
    Elf64_Ehdr header{};
    // Accepts only 64-bit ELF files whose section headers have the size of the struct used here.
    // The last test guarantees a valid index for the name table and also refuses a file without
    // section headers, as 0 >= 0 holds.
    if (!file.read(reinterpret_cast<char*>(&header), sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum) {
        return false;
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    file.seekg(static_cast<std::streamoff>(header.e_shoff));
    if (!file.read(reinterpret_cast<char*>(sections.data()),
                   static_cast<std::streamsize>(sections.size() * sizeof(Elf64_Shdr)))) {
        return false;
    }
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    std::string nameTable(names.sh_size, '\0');
    file.seekg(static_cast<std::streamoff>(names.sh_offset));
    if (!file.read(nameTable.data(), static_cast<std::streamsize>(nameTable.size()))) return false;
    for (const Elf64_Shdr& section : sections) {
        // Sections without SHF_ALLOC are not loaded and usually have address 0, so they could
        // match a small address by mistake. The end is exclusive: a section at 0x1000 of size
        // 0x200 holds 0x1010 at offset 0x10, but not 0x1200.
        if (!(section.sh_flags & SHF_ALLOC) || relative < section.sh_addr ||
            relative >= section.sh_addr + section.sh_size || section.sh_name >= nameTable.size()) {
            continue;
        }
        info.section = nameTable.c_str() + section.sh_name;
        info.offset = relative - section.sh_addr;
        return true;
    }
    return false;
}

}  // namespace

bool InstallThreadCrashStack() {
    // sigaltstack applies to the calling thread alone, so this test is per thread and a repeated
    // call changes nothing. Without such a stack, a stack overflow would leave the handler no room
    // to run.
    if (tCrashStack.memory) return true;
    void* memory = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return false;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackSize;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(memory, kAltStackSize);
        return false;
    }
    // Stored only after registration succeeded, so the thread's destructor takes over the mapping
    // just in that case.
    tCrashStack.memory = memory;
    return true;
}

bool InstallCrashHandler(CrashCallback callback) {
    // Set before the handlers are in place, so the first signal already finds it. A later call
    // only swaps the callback.
    gCallback = callback;
    if (gInstalled) return true;
    if (!InstallThreadCrashStack()) return false;
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // Other signals are not held back during the handler; the one being handled is blocked by the
    // system.
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &gPrevious[i]);
    gInstalled = true;
    return true;
}

void SetCrashFilter(CrashFilter filter) {
    // The filter is independent of installation: it may be set before it, survives
    // RestoreCrashHandler, and null turns it off.
    gFilter = filter;
}

void RestoreCrashHandler() {
    if (!gInstalled) return;
    for (size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
    gInstalled = false;
    // Cleared after the old actions are back, so a signal arriving in between is still reported.
    // The alternate stack stays until its thread ends.
    gCallback = nullptr;
}

std::vector<StackFrame> CaptureStack(uintptr_t from) {
    // Bounded: an overflowed stack holds thousands of frames.
    const boost::stacktrace::stacktrace trace(0, kMaxStackFrames);
    size_t first = 0;
    for (size_t i = 0; i < trace.size(); ++i) {
        const uintptr_t address = reinterpret_cast<uintptr_t>(trace[i].address());
        // Skips the frames of the handler itself, so the trace begins at the crash: if from is
        // found at index 5, the first five are dropped. The unwinder's address may be one past the
        // instruction, so 0x401000 also matches 0x401001. With from 0 or not found, the whole
        // trace is returned.
        if (from != 0 && address >= from && address <= from + 1) {
            first = i;
            break;
        }
    }
    std::vector<StackFrame> frames;
    for (size_t i = first; i < trace.size(); ++i) {
        StackFrame frame;
        frame.address = reinterpret_cast<uintptr_t>(trace[i].address());
        frame.function = trace[i].name();
        frame.file = trace[i].source_file();
        frame.line = static_cast<unsigned>(trace[i].source_line());
        frames.push_back(std::move(frame));
    }
    return frames;
}

bool FindSection(uintptr_t address, SectionInfo& info) {
    Dl_info symbol{};
    link_map* map = nullptr;
    if (dladdr1(reinterpret_cast<void*>(address), &symbol, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) ==
            0 ||
        !map) {
        return false;
    }
    // Filled in before the section is looked up, so the module is known even when the result is
    // false.
    info.module = symbol.dli_fname && *symbol.dli_fname ? symbol.dli_fname : "";
    // The main program has an empty name in the link map, so its file is reached through /proc.
    std::string file = map->l_name && *map->l_name ? map->l_name : "/proc/self/exe";
    if (info.module.empty()) info.module = file;
    // l_addr is the difference between the addresses in memory and those in the file: for a module
    // loaded at 0x7f0000000000, address 0x7f0000001010 becomes 0x1010.
    return FindFileSection(file, address - map->l_addr, info);
}

std::vector<ThreadEntry> ListThreads() {
    std::vector<ThreadEntry> threads;
    DIR* folder = opendir("/proc/self/task");
    if (!folder) return threads;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        ThreadEntry thread;
        thread.id = std::atoi(entry->d_name);
        const std::string base = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream(base + "/comm") >> thread.name;
        std::string stat;
        std::getline(std::ifstream(base + "/stat"), stat);
        // The thread's name stands in parentheses and may itself contain some, so the last one
        // counts. In "42 (a) b) S 1" the state S is two characters after it.
        const size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size()) thread.state = stat[close + 2];
        threads.push_back(std::move(thread));
    }
    closedir(folder);
    return threads;
}

std::vector<ModuleEntry> ListModules() {
    std::vector<ModuleEntry> modules;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, path;
        fields >> range >> permissions >> offset >> device >> inode >> path;
        // Keeps the executable mappings of files; anonymous memory and entries such as [vdso] have
        // no path starting with a slash. A file with several such mappings gets several entries.
        if (permissions.size() < 3 || permissions[2] != 'x' || path.empty() || path[0] != '/') continue;
        ModuleEntry module;
        module.begin = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        module.end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
        module.path = path;
        modules.push_back(std::move(module));
    }
    return modules;
}

std::string GetCommandLine() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string line, argument;
    // The arguments are separated by null bytes, so app and -v come out as "app -v". Spaces inside
    // an argument are not quoted.
    while (std::getline(file, argument, '\0')) {
        if (!line.empty()) line += ' ';
        line += argument;
    }
    return line;
}

}  // namespace sys
