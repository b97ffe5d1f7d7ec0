#pragma once

namespace tavlin {

// The render targets the engine's factory makes.
struct RenderTargetKind {
    enum Enum { Pierced = 0, Bitmap = 1, Window = 2, OutputMovie = 3 };
};

}  // namespace tavlin
