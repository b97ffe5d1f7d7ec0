/*
 * Gathers the string tables of ten subsystems, files them with the ui library under Chinese and
 * English, then picks the language and registers pictures, dialogs and menus. The once_flag makes
 * later and concurrent calls wait for the first one and register nothing again.
 */
#include "tavlin_client/resources/ProgramResources.h"

#include <mutex>

namespace tavlin::resources {

void RegisterProgramResources() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Some ids occur in two tables, such as 310 in the session and studio window strings; keep
        // their texts equal.
        for (const StringTables& tables : {ApplicationStrings(), ToolkitStrings(), SessionStrings(), MovieStrings(),
                                           StudioBoxStrings(), StudioWindowStrings(), ChatStrings(),
                                           StudioPanelStrings(), ItemUseStrings(), PetStrings()}) {
            ui::AddStringTable(ui::kLanguageChinese, tables.chinese);
            ui::AddStringTable(ui::kLanguageEnglish, tables.english);
        }
        ui::SetStringLanguage(ui::LanguageFromLocale());
        RegisterPictures();
        RegisterSessionWindows();
        RegisterStudioBoxWindows();
        RegisterStudioWindows();
        RegisterChatWindows();
        RegisterMovieWindows();
        RegisterPetWindows();
    });
}

}  // namespace tavlin::resources
