/*
 * Checks that the texts the client shows, taken from string tables, dialog templates and menus,
 * exist in Chinese and English and follow the chosen language. One test scans the program's own
 * sources for prompt ids and looks each of them up in the tables, so a new prompt without a text
 * fails here. The language, the UI hooks and the modal answerer outlive a single call, so their
 * order matters: they are set before the lookup that depends on them, and the hooks and the
 * answerer are taken out again afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "library/common/Helper.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Display.h"
#include "tavlin_client/app/UiFrameHooks.h"
#include "tavlin_client/resources/ProgramResources.h"

namespace {

TEST(ProgramResources, StringTablesAreTheHelpersStringSource) {
    tavlin::InstallUiFrameHooks();
    ui::SetStringLanguage(ui::kLanguageChinese);
    EXPECT_EQ(tavlin::Helper::LoadResourceString(128), "塔维林");
    EXPECT_EQ(tavlin::Helper::LoadResourceString(169), "创建Direct3D失败");
    ui::SetStringLanguage(ui::kLanguageEnglish);
    EXPECT_EQ(tavlin::Helper::LoadResourceString(169), "Failed to create D3D");
    // Position 0 makes rfind a prefix test, so the rest of the text may change freely.
    EXPECT_EQ(tavlin::Helper::LoadResourceString(126).rfind("http://%s/client/user/redirect/", 0), 0U);  // from 2052
    tavlin::ClearUiFrameHooks();
    // Id 128 had a text above; with the hooks cleared the helper has no string source left and
    // gives an empty string.
    EXPECT_EQ(tavlin::Helper::LoadResourceString(128), "");
}

std::string ReadText(const std::filesystem::path& path) {
    // A path that cannot be read yields an empty string, so the scan below simply finds nothing in
    // it.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The string ids that the program's sources show in prompt boxes: literal ids, or constants defined in
// the calling file or beside it in its folder.
std::map<int32_t, std::string> ShownPromptIds(const std::filesystem::path& root) {
    // Group 2 is the first argument when it is a single word: ShowPromptBoxById(238) gives "238".
    // An expression or a qualified name there does not match and is not collected.
    const std::regex call(R"((ShowPromptBoxById|Popup\(Helper::LoadResourceString)\(\s*(\w+)\s*[,)])");
    std::map<int32_t, std::string> ids;
    for (const char* top : {"library", "tavlin_client"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / top)) {
            if (entry.path().extension() != ".cpp") continue;
            const std::string text = ReadText(entry.path());
            for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
                const std::string name = (*it)[2];
                const std::string where = entry.path().filename().string() + ": " + name;
                if (std::isdigit(static_cast<unsigned char>(name[0]))) {
                    // An id shown in several places keeps just the place found last, which is
                    // enough for the failure message.
                    ids[std::stoi(name)] = where;
                    continue;
                }
                // The word boundary keeps a longer name that ends in this one from matching; a
                // line such as "kAsk = 238" captures 238.
                const std::regex definition("\\b" + name + R"(\s*=\s*(\d+))");
                std::smatch found;
                std::string source = text;
                for (const auto& sibling : std::filesystem::directory_iterator(entry.path().parent_path())) {
                    // The search comes before the next read, so a definition in the calling file
                    // wins over one in a sibling.
                    if (std::regex_search(source, found, definition)) break;
                    source = ReadText(sibling.path());
                }
                // The last sibling read has not been searched inside the loop, hence this second
                // search. The match points into source, so found[1] must be used before source
                // changes.
                if (std::regex_search(source, found, definition)) {
                    ids[std::stoi(found[1])] = where;
                } else {
                    ADD_FAILURE() << "no value for " << where;
                }
            }
        }
    }
    return ids;
}

TEST(ProgramResources, EveryPromptTheProgramShowsHasATextInBothLanguages) {
    const char* root = std::getenv("TAVLIN_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const auto shown = ShownPromptIds(root);
    // Guards the scan itself: if the pattern stopped matching, the map would be empty and the loop
    // at the end would pass without checking anything.
    EXPECT_TRUE(shown.count(238));
    std::set<int32_t> chinese, english;
    for (const auto& tables : {tavlin::resources::ApplicationStrings(), tavlin::resources::ToolkitStrings(),
                               tavlin::resources::SessionStrings(), tavlin::resources::MovieStrings(),
                               tavlin::resources::StudioBoxStrings(), tavlin::resources::StudioWindowStrings(),
                               tavlin::resources::StudioPanelStrings(), tavlin::resources::ItemUseStrings(),
                               tavlin::resources::ChatStrings()}) {
        for (const ui::StringEntry& entry : tables.chinese) {
            // An entry with an empty text counts as missing. Ids of all tables are pooled, so a
            // text in one table is enough.
            if (!entry.text.empty()) chinese.insert(entry.id);
        }
        for (const ui::StringEntry& entry : tables.english) {
            if (!entry.text.empty()) english.insert(entry.id);
        }
    }
    for (const auto& [id, where] : shown) {
        EXPECT_TRUE(chinese.count(id)) << "no Chinese text of " << id << " (" << where << ")";
        EXPECT_TRUE(english.count(id)) << "no English text of " << id << " (" << where << ")";
    }
}

// Whether the text has a character of the CJK blocks, or a word of two or more Latin letters.
bool HasChinese(std::string_view text) {
    // Matches bytes from 0xE0 up, which start UTF-8 sequences of three or four bytes: 塔 begins
    // with 0xE5. Other three-byte characters, such as a typographic ellipsis, count as well.
    return std::any_of(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xE0) == 0xE0; });
}
bool HasEnglishWord(std::string_view text) {
    // Two neighbouring letters are needed, so a lone shortcut letter as in "(&Y)" is no word.
    // Writing i + 1 < size avoids the wrap that size - 1 would have on an empty text.
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (std::isalpha(static_cast<unsigned char>(text[i])) && std::isalpha(static_cast<unsigned char>(text[i + 1])))
            return true;
    return false;
}

// Under either language a window's caption and items come from that language's template: none mixes
// the two (the program's name "TAVLIN" stands in both).
TEST(ProgramResources, DialogTemplatesFollowTheProgramsLanguage) {
    tavlin::resources::RegisterProgramResources();
    const uint16_t language = ui::GetStringLanguage();
    // The login window, the confirm box, the upload form, the invitation, missed-request, chat log and
    // waiting boxes, the animation information.
    const uint32_t shownToAMember[] = {132, 223, 224, 310, 333, 334, 335, 220};
    for (const uint16_t shown : {ui::kLanguageChinese, ui::kLanguageEnglish}) {
        ui::SetStringLanguage(shown);
        for (const uint32_t id : shownToAMember) {
            // Looked up anew after each language change, since the lookup picks the template by
            // the current language.
            const ui::DialogTemplate* dialog = ui::FindDialogTemplate(id);
            ASSERT_NE(dialog, nullptr) << id;
            std::vector<std::string_view> texts{dialog->caption};
            for (const ui::DialogItem& item : dialog->items) texts.push_back(item.text);
            for (std::string_view text : texts) {
                // Only the whole text is exempt; the name inside a longer Chinese text still
                // counts as an English word.
                if (text == "TAVLIN") continue;
                if (shown == ui::kLanguageEnglish) EXPECT_FALSE(HasChinese(text)) << "template " << id << ": " << text;
                else EXPECT_FALSE(HasEnglishWord(text)) << "template " << id << ": " << text;
            }
        }
    }
    // The main menu likewise.
    for (const uint16_t shown : {ui::kLanguageChinese, ui::kLanguageEnglish}) {
        ui::SetStringLanguage(shown);
        ui::Menu menu;
        ASSERT_TRUE(menu.LoadMenu(310));
        ui::Menu* popup = menu.GetSubMenu(0);
        ASSERT_NE(popup, nullptr);
        for (int i = 0; i < popup->GetMenuItemCount(); ++i) {
            // Zeroed for each item, so one that yields no text reads as empty and passes both
            // checks.
            char text[128] = {};
            popup->GetMenuString(static_cast<win::UINT>(i), text, sizeof(text), ui::MF_BYPOSITION);
            if (shown == ui::kLanguageEnglish) EXPECT_FALSE(HasChinese(text)) << "menu: " << text;
            else EXPECT_FALSE(HasEnglishWord(text)) << "menu: " << text;
        }
    }
    ui::SetStringLanguage(language);
}

TEST(ProgramResources, HelperMessageBoxesShowAsMessageBoxes) {
    win::UseDisplayBackend(win::CreateHeadlessBackend(640, 480));
    tavlin::InstallUiFrameHooks();
    std::vector<uint32_t> asked;
    // Answers the box at once with OK, so ShowMessageBox returns without a person, and records
    // which template was asked for.
    ui::SetModalAnswerer([&](uint32_t id) -> std::optional<intptr_t> {
        asked.push_back(id);
        return ui::IDOK;
    });
    tavlin::Helper::ShowMessageBox("no device", "");
    // The answerer holds a reference to the local vector, so it has to go before the test returns.
    ui::SetModalAnswerer({});
    tavlin::ClearUiFrameHooks();
    EXPECT_EQ(asked, std::vector<uint32_t>{ui::kMessageBoxTemplateId});
}

}  // namespace
