#pragma once

#include <cstdint>

namespace tavlin {

// The loaders of the resource manager, in the order it initialises, exits and recycles through
// them: the twelve kinds, then the preloaders of eight of them.
struct LoaderKind {
    enum Enum : int32_t {
        Config = 0,
        Bone,
        Mesh,
        Animation,
        Camera,
        BoundingMesh,
        NativeModel2d,
        NetModel2d,
        NetTexture,
        NativeTexture,
        Image,
        NetSound,
        PreloadBone,
        PreloadMesh,
        PreloadAnimation,
        PreloadCamera,
        PreloadBoundingMesh,
        PreloadNetModel2d,
        PreloadNetTexture,
        PreloadNetSound,
        Count,
    };
};

}  // namespace tavlin
