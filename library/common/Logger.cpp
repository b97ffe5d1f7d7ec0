/*
 * Turns log calls into text lines and hands them to a list of appenders. Create builds the single
 * instance with a debugger channel and a file. Log then takes, for each appender, its own outputer
 * or else the shared one, drops the message if its level number is above that outputer's
 * threshold, and passes the formatted line to Write. The mutex guards the appender list but not
 * sInstance, so Create must finish before other threads log, and Destroy must wait until they have
 * stopped.
 */
#include "library/common/Logger.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iomanip>

#include "platform/sys/DebugOutput.h"

namespace tavlin {

Logger* Logger::sInstance = nullptr;

std::string_view LogLevel::Word(int32_t level) {
    switch (level) {
        case Error:
            return "ERROR  ";
        case Notice:
            return "NOTICE ";
        case Info:
            return "INFO   ";
        case Debug:
            return "DEBUG  ";
        case Func:
            return "FUNC   ";
        default:
            return {};
    }
}

namespace {

// The width is a minimum: 7 in width 3 gives "007", while a thread id longer than five digits is
// written whole.
void AppendNumber(std::string& out, uint64_t value, int width) {
    std::ostringstream text;
    text << std::setw(width) << std::setfill('0') << value;
    out += text.str();
}

// Control characters of a message are written as escapes, so that no text can end its line and
// forge another; a tab stays.
void AppendMessage(std::string_view text, std::string& out) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (char c : text) {
        // The cast keeps bytes from 0x80 up, such as those of UTF-8 text, from counting as
        // negative and being escaped. Byte 0x1B becomes \x1b.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 0x20 && byte != 0x7F) || c == '\t') {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += "\\x";
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0xF];
        }
    }
}

}  // namespace

bool Outputer::Format(std::string& out, int32_t level, std::string_view text, std::string_view function,
                      std::string_view file, int32_t line) {
    if (mPositionFirst && mShowPosition) AppendPosition(file, line, out);
    if (mShowThreadId) AppendThreadId(out);
    if (mShowDate || mShowTime) {
        const LocalTime now = CurrentLocalTime();
        if (mShowDate) {
            // tm_year counts from 1900 and tm_mon from 0, so 5 March 2024 (124, 2, 5) is written
            // as 240305.
            AppendNumber(out, now.calendar.tm_year % 100, 2);
            AppendNumber(out, now.calendar.tm_mon + 1, 2);
            AppendNumber(out, now.calendar.tm_mday, 2);
            out += ' ';
        }
        if (mShowTime) {
            AppendNumber(out, now.calendar.tm_hour, 2);
            out += ':';
            AppendNumber(out, now.calendar.tm_min, 2);
            out += ':';
            AppendNumber(out, now.calendar.tm_sec, 2);
            out += '.';
            AppendNumber(out, now.milliseconds, 3);
            out += ' ';
        }
    }
    if (mBreakAfterHeader) AppendHeaderBreak(out);
    // A threshold of 0 also leaves out the level word.
    if (mLevel != 0) AppendLevel(level, out);
    if (mShowFunction) AppendFunction(function, out);
    AppendMessage(text, out);
    if (!mPositionFirst && mShowPosition) AppendLineTag(line, out);
    AppendLineEnd(out);
    return true;
}

void Outputer::AppendThreadId(std::string& out) {
    AppendNumber(out, CurrentThreadId(), 5);
    out += ' ';
}

void Outputer::AppendLevel(int32_t level, std::string& out) {
    out += LogLevel::Word(level);
}

void Outputer::AppendFunction(std::string_view function, std::string& out) {
    out += function;
}

void Outputer::AppendPosition(std::string_view file, int32_t line, std::string& out) {
    out += file;
    out += '(';
    out += std::to_string(line);
    out += "): ";
}

void Outputer::AppendHeaderBreak(std::string& out) {
    out += '\n';
}

void Outputer::AppendLineTag(int32_t line, std::string& out) {
    out += "L:";
    out += std::to_string(line);
}

void Outputer::AppendLineEnd(std::string& out) {
    out += '\n';
}

uint64_t Outputer::CurrentThreadId() {
    return static_cast<uint64_t>(::syscall(SYS_gettid));
}

Outputer::LocalTime Outputer::CurrentLocalTime() {
    // Seconds and milliseconds come from one clock reading; two readings could straddle a second
    // and pair the wrong halves.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    LocalTime result;
    localtime_r(&seconds, &result.calendar);
    result.milliseconds = static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    return result;
}

FileAppender::FileAppender(std::string path, bool truncate) : mPath(std::move(path)), mTruncate(truncate) {
    // Emptying happens once, here; Write opens in append mode, so later lines add to the file.
    if (mTruncate) {
        if (std::FILE* file = std::fopen(mPath.c_str(), "w")) std::fclose(file);
    }
}

void FileAppender::Write(std::string_view text) {
    std::FILE* file = std::fopen(mPath.c_str(), "a");
    // When the file can't be opened the line is dropped and the caller isn't told.
    if (!file) return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
    std::fclose(file);
}

void WindowsConsoleAppender::Write(std::string_view text) {
    sys::OutputDebugString(text);
}

Logger::Logger() : mOutputer(std::make_unique<Outputer>()) {}

Logger* Logger::Create(const std::string& path, bool truncate) {
    // Deletes any earlier instance, so pointers obtained from GetInstance before this call must
    // not be used afterwards.
    Destroy();
    sInstance = new Logger();
    sInstance->AddAppender(new WindowsConsoleAppender());
    auto* file = new FileAppender(path, truncate);
    // The file gets its own outputer, so its lines end with a tag such as "L:12", while the
    // debugger channel uses the shared one and starts with "file(12): ".
    file->mOutputer = std::make_unique<Outputer>();
    file->mOutputer->mPositionFirst = false;
    file->mOutputer->mBreakAfterHeader = false;
    sInstance->AddAppender(file);
    return sInstance;
}

void Logger::Destroy() {
    // Deleting null does nothing, so this also works before the first Create. With the pointer
    // back at null, TV_LOG skips its work.
    delete sInstance;
    sInstance = nullptr;
}

bool Logger::AddAppender(Appender* appender) {
    if (!appender) return false;
    MutexLock lock(mMutex);
    for (const auto& existing : mAppenders) {
        // Adding the same pointer twice would give it two owners and delete it twice.
        if (existing.get() == appender) return false;
    }
    mAppenders.emplace_back(appender);
    return true;
}

void Logger::Log(int32_t level, std::string_view text, std::string_view function, std::string_view file,
                 int32_t line) {
    // Held through formatting and writing, so lines from different threads reach the appenders
    // whole and in the same order. The logger's own mLevel isn't tested here; TV_LOG does that
    // before building the text.
    MutexLock lock(mMutex);
    std::string shared;
    for (const auto& appender : mAppenders) {
        if (appender->mOutputer) {
            if (level > appender->mOutputer->mLevel) continue;
            std::string own;
            appender->mOutputer->Format(own, level, text, function, file, line);
            appender->Write(own);
        } else {
            if (level > mOutputer->mLevel) continue;
            // Formatted at the first appender that needs it, then reused, so those sharing the
            // outputer get the same timestamp.
            if (shared.empty()) mOutputer->Format(shared, level, text, function, file, line);
            appender->Write(shared);
        }
    }
}

void Logger::Broadcast(std::string_view text) {
    MutexLock lock(mMutex);
    // The text goes out as given: no header, level test, escaping or added line end.
    for (const auto& appender : mAppenders) appender->Write(text);
}

std::string QualifiedFunctionName(std::string_view pretty) {
    // The parameter list opens at the first '(' outside template brackets that is not
    // part of an operator name such as "operator()".
    int depth = 0;
    size_t open = std::string_view::npos;
    for (size_t i = 0; i < pretty.size(); ++i) {
        const char c = pretty[i];
        if (c == '<')
            ++depth;
        else if (c == '>' && depth > 0)
            --depth;
        else if (c == '(' && depth == 0) {
            // In "bool A::operator()(int)" the first parenthesis pair belongs to the name; both
            // characters are skipped and the next '(' opens the parameters.
            if (i >= 8 && pretty.substr(i - 8, 8) == "operator" && pretty.substr(i, 2) == "()") {
                ++i;
                continue;
            }
            open = i;
            break;
        }
    }
    // With no '(' found, open is still npos and the whole text is kept.
    std::string_view head = pretty.substr(0, open);
    depth = 0;
    size_t start = 0;
    // Scans backwards for the blank, '*' or '&' that ends the return type. Blanks inside template
    // brackets don't count, so "void A<int, long>::f" gives "A<int, long>::f". A constructor has
    // no return type, so start stays 0.
    for (size_t i = head.size(); i-- > 0;) {
        const char c = head[i];
        if (c == '>')
            ++depth;
        else if (c == '<' && depth > 0)
            --depth;
        else if ((c == ' ' || c == '*' || c == '&') && depth == 0) {
            start = i + 1;
            break;
        }
    }
    std::string name(head.substr(start));
    name += "(): ";
    return name;
}

}  // namespace tavlin
