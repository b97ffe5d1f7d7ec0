#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "library/common/Mutex.h"

namespace tavlin {

struct LogLevel {
    enum Enum : int32_t { Error = 1, Notice = 2, Info = 3, Debug = 4, Func = 10 };
    // The fixed seven-character word of a level; empty for any other level.
    static std::string_view Word(int32_t level);
};

// Formats one log line.
class Outputer {
public:
    struct LocalTime {
        std::tm calendar{};
        int32_t milliseconds = 0;
    };

    virtual ~Outputer() = default;

    virtual bool Format(std::string& out, int32_t level, std::string_view text, std::string_view function,
                        std::string_view file, int32_t line);
    virtual void AppendThreadId(std::string& out);
    virtual void AppendLevel(int32_t level, std::string& out);
    virtual void AppendFunction(std::string_view function, std::string& out);
    virtual void AppendPosition(std::string_view file, int32_t line, std::string& out);
    virtual void AppendHeaderBreak(std::string& out);
    virtual void AppendLineTag(int32_t line, std::string& out);
    virtual void AppendLineEnd(std::string& out);

    int32_t mLevel = 10;
    bool mShowThreadId = true;
    bool mShowDate = true;
    bool mShowTime = true;
    bool mShowFunction = true;
    bool mPositionFirst = true;
    bool mBreakAfterHeader = false;
    bool mShowPosition = true;

protected:
    // Seams for tests: the calling thread's id and the current local time.
    virtual uint64_t CurrentThreadId();
    virtual LocalTime CurrentLocalTime();
};

// A sink of log lines.
class Appender {
public:
    virtual ~Appender() = default;
    virtual void Write(std::string_view text) = 0;

    std::unique_ptr<Outputer> mOutputer;
};

// Appends each line to a file, opened and closed per write so the log survives a crash.
class FileAppender : public Appender {
public:
    FileAppender(std::string path, bool truncate);
    void Write(std::string_view text) override;

    std::string mPath;
    bool mTruncate;
};

// The debugger output channel (stderr when TAVLIN_DEBUG_OUTPUT is set).
class WindowsConsoleAppender : public Appender {
public:
    void Write(std::string_view text) override;
};

class Logger {
public:
    static Logger* Create(const std::string& path, bool truncate);
    static Logger* GetInstance() { return sInstance; }
    static void Destroy();

    // Takes ownership; false (ownership stays with the caller) for null or an appender already added.
    bool AddAppender(Appender* appender);
    void Log(int32_t level, std::string_view text, std::string_view function, std::string_view file,
             int32_t line);
    void LogError(std::string_view text, std::string_view function, std::string_view file, int32_t line) {
        Log(LogLevel::Error, text, function, file, line);
    }
    void LogInfo(std::string_view text, std::string_view function, std::string_view file, int32_t line) {
        Log(LogLevel::Info, text, function, file, line);
    }
    void LogDebug(std::string_view text, std::string_view function, std::string_view file, int32_t line) {
        Log(LogLevel::Debug, text, function, file, line);
    }
    void LogFunc(std::string_view function, std::string_view file, int32_t line) {
        Log(LogLevel::Func, "", function, file, line);
    }
    bool IsLevelEnabled(int32_t level) const { return mLevel.load(std::memory_order_relaxed) >= level; }
    void SetLevel(int32_t level) { mLevel.store(level, std::memory_order_relaxed); }
    int32_t GetLevel() const { return mLevel.load(std::memory_order_relaxed); }
    void Broadcast(std::string_view text);

private:
    Logger();
    ~Logger() = default;

    static Logger* sInstance;

    // Destroyed in reverse: the appenders in list order, then the shared outputer, then the mutex.
    Mutex mMutex;
    std::atomic<int32_t> mLevel{10};
    std::unique_ptr<Outputer> mOutputer;
    std::vector<std::unique_ptr<Appender>> mAppenders;
};

// "ns::Class::Method(): " from a compiler's __PRETTY_FUNCTION__ text.
std::string QualifiedFunctionName(std::string_view prettyFunction);

// One value as a text stream writes it (a bool as 1 or 0).
template <class T>
std::string ToString(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// The value and a blank.
template <class T>
std::string FormatValue(const T& value) {
    return ToString(value) + ' ';
}

// name=value and a blank, as every log text writes values.
template <class T>
std::string FormatNameValue(std::string_view name, const T& value) {
    return std::string(name) + '=' + FormatValue(value);
}

}  // namespace tavlin

// TV_LOG(level, a << b ...): builds and writes the text only when the level is enabled.
#define TV_LOG(level, streamed)                                                                        \
    do {                                                                                               \
        ::tavlin::Logger* tvLogger_ = ::tavlin::Logger::GetInstance();                                 \
        if (tvLogger_ && tvLogger_->IsLevelEnabled(level)) {                                           \
            std::ostringstream tvText_;                                                                \
            tvText_ << streamed;                                                                       \
            tvLogger_->Log(level, tvText_.str(), ::tavlin::QualifiedFunctionName(__PRETTY_FUNCTION__), \
                           __FILE__, __LINE__);                                                        \
        }                                                                                              \
    } while (0)
#define TV_LOG_ERROR(streamed) TV_LOG(::tavlin::LogLevel::Error, streamed)
#define TV_LOG_NOTICE(streamed) TV_LOG(::tavlin::LogLevel::Notice, streamed)
#define TV_LOG_INFO(streamed) TV_LOG(::tavlin::LogLevel::Info, streamed)
#define TV_LOG_DEBUG(streamed) TV_LOG(::tavlin::LogLevel::Debug, streamed)
#define TV_LOG_FUNC() TV_LOG(::tavlin::LogLevel::Func, "")
// Writes name=value and a blank for a variable or expression.
#define TV_NV(expr) ::tavlin::FormatNameValue(#expr, (expr))
