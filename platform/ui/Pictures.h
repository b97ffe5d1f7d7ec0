#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Constants.h"
#include "platform/win/Display.h"

// The program's icons and cursors: pictures registered by id at start and shown by the display
// backend (a cursor handle is its id,
// 0 is none). Pictures are premultiplied BGRA, rows top-down; cursors carry their hot spot.
namespace ui {

using Picture = win::Picture;

void AddProgramIcon(HICON id, Picture picture);
void AddProgramCursor(win::HCURSOR id, Picture picture);
bool FindProgramPicture(bool icon, uint32_t id, Picture* picture);

HICON LoadIcon(UINT id);                  // the id when the program has that icon, else 0
win::HCURSOR LoadProgramCursor(UINT id);  // the id when the program has that cursor, else 0
win::HCURSOR LoadSystemCursor(UINT id);   // the id of a system cursor (IDC_*), else 0
// A cursor from a PNG or BMP file (hot spot at the top-left), registered under a new id; 0 on failure.
win::HCURSOR LoadCursorFromFile(const std::string& path);

}  // namespace ui
