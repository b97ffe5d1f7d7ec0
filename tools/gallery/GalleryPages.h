#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Wnd.h"

namespace tavlin {
class BubbbleWndManager;
}

// The sample skins in the sources, defined by the build (tavlin_build_paths).
namespace tavlin::build {
extern const char kSampleSkin[];
extern const char kSampleSkinEn[];
}  // namespace tavlin::build

namespace gallery {

// A page opens its windows; the gallery keeps the objects while they show.
struct GalleryPage {
    std::string_view name;
    std::string_view description;
    std::vector<std::unique_ptr<ui::Wnd>> (*open)();
};

std::span<const GalleryPage> Pages();

// A new private folder under the temporary folder, removed when the program ends; empty when none
// could be made.
std::string TemporaryFolder(const std::string& prefix);

// Handles queued messages until `done` holds; the 30-second limit only keeps a broken page from
// hanging the run.
void PumpUntil(const std::function<bool()>& done);

// The pages of the window frame (FramePages.cpp).
std::vector<std::unique_ptr<ui::Wnd>> OpenTemplateDialog();
// The page view with a notice in memory (WebPages.cpp).
std::vector<std::unique_ptr<ui::Wnd>> OpenHtmlView();
// The controls in their plain and skinned looks (ControlPages.cpp).
std::vector<std::unique_ptr<ui::Wnd>> OpenControls();
// The client's toolkit over the sample skin (ToolkitPages.cpp).
std::vector<std::unique_ptr<ui::Wnd>> OpenToolkit();
// Puts the sample skin in force behind the Helper's skin manager (ToolkitPages.cpp).
bool UseSampleSkin();
// The bubble pool the Helper hands out (ToolkitPages.cpp).
void UseBubbles(tavlin::BubbbleWndManager* bubbles);
// Speech bubbles of the three shapes and several colours over a window (BubblePages.cpp).
std::vector<std::unique_ptr<ui::Wnd>> OpenBubbles();
// The chat room's input window and message window with a few records (ChatPages.cpp).
std::vector<std::unique_ptr<ui::Wnd>> OpenChat();
// The friends page with the chat history of a short chat, held in memory (FriendPages.cpp).
std::vector<std::unique_ptr<ui::Wnd>> OpenFriends();
// A name tag and a fading frame button over another window (LayeredPages.cpp).
std::vector<std::unique_ptr<ui::Wnd>> OpenLayered();
// The tray menu of a test menu and a popup message over a point (MenuPages.cpp).
std::vector<std::unique_ptr<ui::Wnd>> OpenMenus();
// The master window of the signed-in demo member, the main menu, and the menu of the tray icon
// (SessionPages.cpp).
std::vector<std::unique_ptr<ui::Wnd>> OpenMaster();
std::vector<std::unique_ptr<ui::Wnd>> OpenMainMenu();
std::vector<std::unique_ptr<ui::Wnd>> OpenTrayMenu();
// The login window over the sign-in page held in memory (SessionPages.cpp).
std::vector<std::unique_ptr<ui::Wnd>> OpenLogin();
// The studio's category tree with a category open and a sub-category selected
// (StudioPages.cpp).
std::vector<std::unique_ptr<ui::Wnd>> OpenCategoryTree();
// The shop's dress-up tab over a small catalogue with one cell hovered, and the backpack's caption
// line with its "show all" box (ShopPages.cpp).
std::vector<std::unique_ptr<ui::Wnd>> OpenShop();
// The movie's row of animation slots with three sample motions (MoviePages.cpp).
std::vector<std::unique_ptr<ui::Wnd>> OpenAnimationRow();
// The information box of the row's second motion over the row (MoviePages.cpp).
std::vector<std::unique_ptr<ui::Wnd>> OpenAnimationInfo();
// The movie's timeline with three motions, music, voice and the playhead (MoviePages.cpp).
std::vector<std::unique_ptr<ui::Wnd>> OpenTimeline();
// The export's result box of an uploaded movie with its links (ExportPages.cpp).
std::vector<std::unique_ptr<ui::Wnd>> OpenExportBox();
// The export window's page of choices (ExportPages.cpp).
std::vector<std::unique_ptr<ui::Wnd>> OpenExportWindow();

// The invitation dialog, the waiting box under a missed-request box, the answer to an own invitation
// and a member's card over its page held in memory (InvitationPages.cpp).
std::vector<std::unique_ptr<ui::Wnd>> OpenInvitation();
// The pet notice over a point, a message window in the bottom-right corner and the unplayed note
// (PetPages.cpp).
std::vector<std::unique_ptr<ui::Wnd>> OpenPets();

// The confirm box with a purchase, the progress box of an upload, the password box and the upload
// form (StudioBoxPages.cpp).
std::vector<std::unique_ptr<ui::Wnd>> OpenStudioBoxes();

// The language of the program's strings and of the sample skin the pages use: Chinese unless set.
void SetLanguage(uint16_t language);
// The sample skin file of that language.
const char* SampleSkinFile();

}  // namespace gallery
