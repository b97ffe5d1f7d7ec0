#include "library/client/audio/SoundResult.h"

#include <string>

namespace tavlin {

namespace {
int32_t gLastSoundResult = 0;
}

int32_t GetLastSoundResult() { return gLastSoundResult; }

bool CheckSoundResult(snd::Result result, const char* callText, const char* function, const char* file,
                      int32_t line) {
    gLastSoundResult = result;
    if (result == snd::OK) return true;
    Logger* logger = Logger::GetInstance();
    if (logger && logger->IsLevelEnabled(LogLevel::Error)) {
        const std::string text = std::string(file) + " " + std::to_string(line) + " " + snd::ErrorString(result) +
                                 " " + callText + " ";
        logger->Log(LogLevel::Error, text, QualifiedFunctionName(function), file, line);
    }
    return false;
}

}  // namespace tavlin
