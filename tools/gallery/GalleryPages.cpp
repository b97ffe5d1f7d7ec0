#include "tools/gallery/GalleryPages.h"

namespace gallery {

std::span<const GalleryPage> Pages() {
    static const GalleryPage kPages[] = {
        {"dialog", "a template dialog with the program's icons and cursors", &OpenTemplateDialog},
        {"htmlview", "the page view showing a notice held in memory", &OpenHtmlView},
        {"controls", "every control in its plain and skinned look", &OpenControls},
        {"toolkit", "common box, control bar, multi-line text and prompt box in the sample skin", &OpenToolkit},
        {"layered", "a name tag and a frame button fading in over another window", &OpenLayered},
        {"menus", "the tray menu of skinned buttons and a popup message over a point", &OpenMenus},
    };
    return kPages;
}

}  // namespace gallery
