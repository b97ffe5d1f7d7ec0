#include "tools/gallery/GalleryPages.h"

namespace gallery {

std::span<const GalleryPage> Pages() {
    static const GalleryPage kPages[] = {
        {"dialog", "a template dialog with the program's icons and cursors", &OpenTemplateDialog},
    };
    return kPages;
}

}  // namespace gallery
