/*
 * Holds the table of gallery pages and the helpers that the pages share. Each table entry pairs a
 * name and a description with the function that opens the page's windows. SetLanguage sets the
 * language for the string table, the Helper's string lookups and the choice of sample skin, so it
 * has to run before a page that should show in that language is opened. TemporaryFolder and
 * PumpUntil serve pages that need files on disk or must wait for a window to finish its work.
 */
#include "tools/gallery/GalleryPages.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "library/common/Helper.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Window.h"

namespace gallery {

// The table is static, so the returned span stays valid for the whole run. A new page needs an
// entry here and its open function declared in the header.
std::span<const GalleryPage> Pages() {
    static const GalleryPage kPages[] = {
        {"dialog", "a template dialog with the program's icons and cursors", &OpenTemplateDialog},
        {"htmlview", "the page view showing a notice held in memory", &OpenHtmlView},
        {"controls", "every control in its plain and skinned look", &OpenControls},
        {"toolkit", "common box, control bar, multi-line text and prompt box in the sample skin", &OpenToolkit},
        {"layered", "a name tag and a frame button fading in over another window", &OpenLayered},
        {"bubbles", "speech bubbles of the three shapes in several colours over a window", &OpenBubbles},
        {"chat", "the chat room's input window under its message window with a few records", &OpenChat},
        {"friends", "the studio's friends page held in memory: two friends and the newest page of the chat history",
         &OpenFriends},
        {"invitation", "ana's invitation, the wait for bo's answer under ana's missed invitations, bo's answer and bo's card",
         &OpenInvitation},
        {"pets", "the pet notice, a message window with two more waiting and the unplayed-message note", &OpenPets},
        {"menus", "the tray menu of skinned buttons and a popup message over a point", &OpenMenus},
        {"master", "the master window of the signed-in demo member with its panels", &OpenMaster},
        {"mainmenu", "the main menu of a signed-in member with the figure on the desktop", &OpenMainMenu},
        {"traymenu", "the menu a right click on the tray icon opens before sign-in", &OpenTrayMenu},
        {"studio-boxes", "the studio's confirm, progress and password boxes and the upload form in the sample skin",
         &OpenStudioBoxes},
        {"category-tree", "the studio's tree of dress-up categories in the sample skin", &OpenCategoryTree},
        {"login", "the login window over the sign-in page, before anybody signed in", &OpenLogin},
        {"shop", "the studio's shop tab: category bar, a page of thumbnails with one hovered, page buttons", &OpenShop},
        {"animation-row", "the movie's row of animation slots: three motions with subtitles, one selected, the insertion cursor",
         &OpenAnimationRow},
        {"animation-info", "the information box of a motion of the movie: its name, category and length", &OpenAnimationInfo},
        {"timeline", "the movie's timeline: three motions, music moved along, recorded voice, the playhead", &OpenTimeline},
        {"export-box", "the export's result box of an uploaded movie with its three links", &OpenExportBox},
        {"export", "the export window's page of choices: upload to the site or save on the computer", &OpenExportWindow},
    };
    return kPages;
}

namespace {
// Chooses the skin file, while the string table keeps a language of its own. Change it through
// SetLanguage, or strings and skin could end up in different languages.
uint16_t gLanguage = ui::kLanguageChinese;
// The folders a run made, removed as the program ends.
struct TemporaryFolders {
    ~TemporaryFolders() {
        for (const std::string& folder : made) {
            // The error code form is used because an exception leaving a destructor would end the
            // program. A folder that cannot be removed is passed over and the rest are still
            // tried.
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
    std::vector<std::string> made;
};

}  // namespace

void SetLanguage(uint16_t language) {
    gLanguage = language;
    ui::SetStringLanguage(language);
    // The function captures nothing and looks up the string at each call, so it follows whatever
    // language the string table has at that moment.
    tavlin::Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
}

const char* SampleSkinFile() {
    return gLanguage == ui::kLanguageEnglish ? tavlin::build::kSampleSkinEn : tavlin::build::kSampleSkin;
}

std::string TemporaryFolder(const std::string& prefix) {
    // Created at the first call and destroyed at normal program exit, which is when the folders
    // are removed.
    static TemporaryFolders folders;
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / (prefix + "XXXXXX")).string();
    // mkdtemp replaces the six X characters inside the string itself, so afterwards `pattern` is
    // the real path: a prefix of "chat" becomes something like /tmp/chatAb12Cd. If the temporary
    // directory was not found, mkdtemp is not tried at all.
    if (ec || !::mkdtemp(pattern.data())) return {};
    folders.made.push_back(pattern);
    return pattern;
}

// Tests `done` first, then empties the message queue and tests again. A condition that already
// holds returns at once without handling a message. Nothing tells the caller whether the condition
// was met or the time ran out, so a caller that depends on it must check again.
void PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        win::MSG msg;
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
            win::TranslateMessage(&msg);
            win::DispatchMessage(&msg);
        }
        // The short pause keeps the wait from using a whole processor core while the queue is
        // empty.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace gallery
