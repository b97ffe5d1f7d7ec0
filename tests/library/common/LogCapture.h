#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "library/common/Logger.h"

namespace tavlin::test {

// Installs a process logger for the lifetime of a test and records the lines it writes.
class LogCapture {
public:
    struct Line {
        int32_t level;
        std::string text;
        std::string function;
    };

    explicit LogCapture(int32_t threshold = LogLevel::Func) {
        Logger* logger = Logger::Create("/dev/null", false);
        logger->SetLevel(threshold);
        logger->AddAppender(new Recorder(mLines));
    }
    ~LogCapture() { Logger::Destroy(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& Lines() const { return mLines; }
    void Clear() { mLines.clear(); }

    // True when some line of that level holds the text.
    bool Has(int32_t level, std::string_view text) const {
        for (const Line& line : mLines) {
            if (line.level == level && line.text.find(text) != std::string::npos) return true;
        }
        return false;
    }

private:
    // Keeps the level, text and function of every line; the formatted line is not needed.
    class RecordingOutputer : public Outputer {
    public:
        explicit RecordingOutputer(std::vector<Line>& lines) : mLines(lines) {}
        bool Format(std::string& out, int32_t level, std::string_view text, std::string_view function,
                    std::string_view, int32_t) override {
            mLines.push_back({level, std::string(text), std::string(function)});
            out.clear();
            return true;
        }

    private:
        std::vector<Line>& mLines;
    };

    class Recorder : public Appender {
    public:
        explicit Recorder(std::vector<Line>& lines) {
            mOutputer = std::make_unique<RecordingOutputer>(lines);
        }
        void Write(std::string_view) override {}
    };

    std::vector<Line> mLines;
};

}  // namespace tavlin::test
