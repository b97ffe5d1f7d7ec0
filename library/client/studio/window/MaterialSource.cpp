#include "library/client/studio/window/MaterialSource.h"

#include "library/client/studio/window/ThumbnailWnd.h"

namespace tavlin {

// Material pictures are the thumbnails' picture windows.
MaterialSource ReadMaterialSource(DragableWnd* window) {
    const auto* picture = dynamic_cast<const ThumbnailImage*>(window);
    if (!picture) return {};
    return {true, picture->GetItem(), picture->GetScriptItem()};
}

}  // namespace tavlin
