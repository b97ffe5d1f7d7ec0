#pragma once

namespace tavlin {

class ViewerBase;

// A new viewer of the kind (ViewerType); null for any other kind. The caller owns it. The
// Application hands this to the render engine as its viewer factory.
ViewerBase* CreateSceneViewer(int kind);

}  // namespace tavlin
