#pragma once

#include <memory>
#include <string>

#include "library/common/LookBytes.h"
#include "platform/d3d/Resources.h"
#include "platform/dx/Matrix.h"

class ImagePlus;

namespace tavlin {

using TextureRef = d3d::ComPtr<d3d::IDirect3DTexture9>;

// A texture made from a resource file, shared by the cache and every node of its name; the matrix is
// the texture transform for whoever draws it, the identity when made.
class TextureNode {
public:
    TextureNode(std::string name, TextureRef texture);

    std::string name;
    TextureRef texture;
    dx::D3DXMATRIX matrix;
    const uint64_t serial = NextLookSerial();  // names the texture in a frame's look
};

// A picture read from a resource file, shared by the cache and every node of its name.
class ImageNode {
public:
    ImageNode();
    ~ImageNode();
    ImageNode(const ImageNode&) = delete;
    ImageNode& operator=(const ImageNode&) = delete;

    std::unique_ptr<ImagePlus> image;  // null until loaded
    std::string name;
};

}  // namespace tavlin
