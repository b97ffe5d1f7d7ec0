#pragma once

#include <span>

#include "platform/ui/StringTable.h"

// The program's resources: string tables, dialog templates, menus, pictures. One file per subsystem
// holds that subsystem's tables; RegisterProgramResources hands all of them to the window frame.
namespace tavlin::resources {

// Each subsystem's string tables (languages 2052 and 1033).
struct StringTables {
    std::span<const ui::StringEntry> chinese;
    std::span<const ui::StringEntry> english;
};
StringTables ApplicationStrings();
StringTables ToolkitStrings();
StringTables SessionStrings();
StringTables MovieStrings();
StringTables StudioBoxStrings();
StringTables StudioWindowStrings();
StringTables ChatStrings();
StringTables StudioPanelStrings();
StringTables ItemUseStrings();
StringTables PetStrings();
// Dialog templates 137 and 385 and menu 310.
void RegisterSessionWindows();
// Dialog templates 185, 223, 224 and 307 of the studio's boxes.
void RegisterStudioBoxWindows();
// Dialog template 218 of the studio window.
void RegisterStudioWindows();
// Dialog templates 326 and 334 and accelerator table 331 of the chat room.
void RegisterChatWindows();
// Dialog template 220 of the movie's animation information box.
void RegisterMovieWindows();
// Dialog templates 351, 377 and 378 of the pets.
void RegisterPetWindows();
// Icons 128 and 129 and the program's cursors.
void RegisterPictures();

// Registers every table and picks the language from the locale. Idempotent.
void RegisterProgramResources();

}  // namespace tavlin::resources
