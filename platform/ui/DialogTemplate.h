#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/ui/Constants.h"

// Dialog templates: compiled-in tables (the program keeps one file of them per subsystem). Sizes and
// positions are dialog units: a quarter of the template font's average character width across, an
// eighth of its height down.
namespace ui {

struct DialogItem {
    std::string_view className;  // a registered window class ("Button", "Static", "Edit" ...)
    int32_t id = 0;
    std::string_view text;
    DWORD style = 0;             // WS_CHILD is added
    DWORD exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogTemplate {
    uint32_t id = 0;
    DWORD style = 0;             // WS_* and DS_*; the font applies with DS_SETFONT
    DWORD exStyle = 0;
    std::string_view caption;
    std::string_view fontFace;
    uint16_t pointSize = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;  // the client area
    std::span<const DialogItem> items;
};

// Makes templates findable by id, for one string-table language (0: any); a later table with a known
// id and language replaces it.
void AddDialogTemplates(std::span<const DialogTemplate> templates, uint16_t language = 0);
// The id's template in the current string language, else its template for any language, else the
// Chinese one.
const DialogTemplate* FindDialogTemplate(uint32_t id);

// Pixels of one dialog unit times 4 across and 8 down.
struct BaseUnits {
    int32_t cx = 0;  // the average width of the 52 letters, rounded
    int32_t cy = 0;  // the font's height
};
BaseUnits BaseUnitsOf(const std::string& fontFace, uint16_t pointSize);
// The template's font, or the default font without DS_SETFONT.
BaseUnits BaseUnitsOf(const DialogTemplate& dialog);

// a * b / c rounded half away from zero; -1 when c is 0.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);
// Dialog units to pixels: x * cx / 4 and y * cy / 8 for each edge.
win::RECT MapDialogRect(const win::RECT& units, BaseUnits base);

}  // namespace ui
