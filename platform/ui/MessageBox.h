#pragma once

#include <string>

#include "platform/ui/Constants.h"

// Message boxes: a modal dialog of a static text, an icon and push buttons, centred over its owner.
// Scripts answer them through SetModalAnswerer with kMessageBoxTemplateId.
namespace ui {

constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
               MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONHAND = 0x10, MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20,
               MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40,
               MB_ICONINFORMATION = 0x40, MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON1 = 0x000, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_DEFMASK = 0xF00;

constexpr uint32_t kMessageBoxTemplateId = 0xFFF1;

// The id of the button chosen (IDOK, IDCANCEL, IDYES, IDNO ...). Esc and the close box answer
// IDCANCEL where the box has a Cancel button, IDOK in a box of only OK, and nothing otherwise.
// The buttons and the caption of an empty one ("Error") follow the string tables' language.
int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type = MB_OK);

}  // namespace ui
