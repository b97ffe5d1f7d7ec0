#include "library/client/studio/window/MaterialSource.h"

namespace tavlin {

// Material pictures are the thumbnails' picture windows, which come with the material panel.
MaterialSource ReadMaterialSource(DragableWnd*) { return {}; }

}  // namespace tavlin
