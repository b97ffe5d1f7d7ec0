/*
 * Turns picture files into resource nodes, either as a 2D model over a device texture or as an
 * image held in an ImagePlus. Both loaders take a node from the factory, look the name up in the
 * shared cache and read the file when it is not there. Nodes hold shared pointers, so duplicating
 * a node shares the same object and releasing one drops just that node's hold.
 */
#include "library/client/resource/Model2dLoader.h"

#include "library/client/resource/DxLog.h"
#include "library/client/resource/ImagePlus.h"
#include "library/client/resource/Model2d.h"
#include "library/client/resource/ResourceBuf.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/resource/ResourceNode.h"
#include "library/client/resource/ResourceNodeFactory.h"
#include "library/common/Helper.h"
#include "platform/dx/Texture.h"

namespace tavlin {

ResourceNode* Model2dLoader::LoadResource(const std::string& name) {
    ResourceNode* node = mNodeFactory->NewResource(name);
    if (std::shared_ptr<RhwModel> cached = mResourceBuf->FindModel2d(name)) {
        // Only the frame index goes back; the vertices show the old frame until a frame method
        // runs ApplyFrame.
        cached->ResetFrame();
        node->SetModel2d(std::move(cached));
        return node;
    }
    using namespace d3d;
    using namespace dx;
    const std::string filepath = GetFullPath(GetLocalPath(name));
    D3DXIMAGE_INFO imageInfo;
    IDirect3DTexture9* created = nullptr;
    // One mip level is made. The default size may be rounded up from that of the file, which is
    // why ApplyFrame asks the texture, not the file, for its width and height.
    const HRESULT hr = D3DXCreateTextureFromFileEx(Helper::GetDevice().Get(), filepath.c_str(), D3DX_DEFAULT,
                                                   D3DX_DEFAULT, 1, 0, D3DFMT_FROM_FILE, D3DPOOL_DEFAULT,
                                                   D3DX_DEFAULT, D3DX_FILTER_LINEAR, 0, &imageInfo, nullptr, &created);
    TextureRef texture = TextureRef::Adopt(created);
    if (FAILED(hr)) {
        TV_LOG_DX_FAIL(hr, "D3DXCreateTextureFromFileEx(Helper::GetDevice(), filepath.c_str(), D3DX_DEFAULT, "
                           "D3DX_DEFAULT, 1, 0, D3DFMT_FROM_FILE, D3DPOOL_DEFAULT, D3DX_DEFAULT , "
                           "D3DX_FILTER_LINEAR, 0, &imageInfo, 0, &texture)");
        mNodeFactory->Recycle(node);
        return nullptr;
    }
    D3DSURFACE_DESC desc;
    TV_DX_CALL(texture->GetLevelDesc(0, &desc));
    auto model = std::make_shared<RhwModel>();
    // The extents start at 0 and CreateQuad copies them into the vertices, so they must be set
    // before the first SetRect. The model has no vertex buffer until then.
    model->SetExtents(1.0f, 1.0f);
    model->SetName(name);
    model->SetTexture(std::move(texture));
    // The cache gets its pointer first, because the move into the node empties the local one.
    mResourceBuf->AddModel2d(name, model);
    node->SetModel2d(std::move(model));
    return node;
}

// Both nodes then show one model, so a frame or rectangle set through one is seen through the
// other.
void Model2dLoader::Dup(const ResourceNode& source, ResourceNode& destination) {
    if (!source.GetModel2d()) {
        TV_LOG_ERROR("invalid arg");
        return;
    }
    destination.SetModel2d(source.GetModel2d());
}

void Model2dLoader::ReleaseResource(ResourceNode& node) {
    node.SetModel2d(nullptr);
}

bool ImageLoader::Promised(const std::string& localPath, const std::string&, const std::string& dateStamp) {
    // The date is compared only when the existence check passes; the checksum takes no part.
    return PermitByExist(localPath) && PermitByDate(localPath, dateStamp);
}

ResourceNode* ImageLoader::LoadResource(const std::string& name) {
    ResourceNode* node = mNodeFactory->NewResource(name);
    if (std::shared_ptr<ImageNode> cached = mResourceBuf->FindImage(name)) {
        node->SetImageNode(std::move(cached));
        return node;
    }
    auto imageNode = std::make_shared<ImageNode>();
    node->SetImageNode(imageNode);
    auto image = std::make_unique<ImagePlus>();
    const std::string& path = name;
    const std::string fullPath = GetFullPath(path);
    // The second read runs only if the first fails. When both fail, nothing has been cached yet,
    // so a later request reads the file again.
    if (image->Load(fullPath, true) != ImagePlus::S_OK && image->Load(fullPath) != ImagePlus::S_OK) {
        mManager.Recycle(node);
        TV_LOG_ERROR("Failed to load " << path);
        return nullptr;
    }
    // The node already shares this object and sees the picture as soon as it is set. Filling it
    // before AddImage keeps an empty entry out of the cache.
    imageNode->image = std::move(image);
    imageNode->name = name;
    mResourceBuf->AddImage(name, std::move(imageNode));
    return node;
}

void ImageLoader::Dup(const ResourceNode& source, ResourceNode& destination) {
    if (!source.GetImageNode()) {
        TV_LOG_ERROR("invalid arg");
        return;
    }
    destination.SetImageNode(source.GetImageNode());
}

void ImageLoader::ReleaseResource(ResourceNode& node) {
    node.SetImageNode(nullptr);
}

}  // namespace tavlin
