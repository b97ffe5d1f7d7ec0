/*
 * Offers each text to the display backend first and keeps it in gText, under gMutex, when the
 * backend declines; reading asks in the same order.
 */
#include "platform/win/Clipboard.h"

#include <mutex>

#include "platform/win/Display.h"

namespace win {
namespace {

std::mutex gMutex;
std::string gText;

}  // namespace

bool SetClipboardText(const std::string& text) {
    if (GetDisplayBackend().SetClipboardText(text)) return true;
    std::lock_guard<std::mutex> lock(gMutex);
    gText = text;
    return true;
}

std::string GetClipboardText() {
    if (std::optional<std::string> text = GetDisplayBackend().GetClipboardText()) return *text;
    std::lock_guard<std::mutex> lock(gMutex);
    return gText;
}

}  // namespace win
