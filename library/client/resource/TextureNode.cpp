/*
 * Constructs the shared texture and picture holders.
 */
#include "library/client/resource/TextureNode.h"

#include "library/client/resource/ImagePlus.h"
#include "platform/dx/Math.h"

namespace tavlin {

TextureNode::TextureNode(std::string name, TextureRef texture) : name(std::move(name)), texture(std::move(texture)) {
    // D3DXMATRIX has no initial values of its own.
    dx::D3DXMatrixIdentity(&matrix);
}

ImageNode::ImageNode() = default;
// Defined here because unique_ptr needs the complete ImagePlus to delete it.
ImageNode::~ImageNode() = default;

}  // namespace tavlin
