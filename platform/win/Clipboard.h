#pragma once

#include <string>

// Clipboard text: the desktop's clipboard where the display backend has one (x11: the CLIPBOARD
// selection as UTF8_STRING), otherwise a store inside the process.
namespace win {

bool SetClipboardText(const std::string& text);
// The bytes offered (UTF-8 expected, not checked); empty when there is none.
std::string GetClipboardText();

}  // namespace win
