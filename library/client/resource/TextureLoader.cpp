/*
 * Loads textures either in one call or in two steps, decoding first and creating the Direct3D
 * texture afterwards. Both ways look in the texture cache by name before creating anything, and
 * both end in Keep, which stores a success in node and cache or recycles the node on failure. The
 * decode step works only on captured copies, leaving the device and the cache to the steps around
 * it.
 */
#include "library/client/resource/TextureLoader.h"

#include "library/client/resource/DxLog.h"
#include "library/client/resource/ResourceBuf.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/resource/ResourceNode.h"
#include "library/client/resource/ResourceNodeFactory.h"
#include "library/client/resource/TextureNode.h"
#include "library/common/Helper.h"
#include "platform/dx/Texture.h"

namespace tavlin {

namespace {

struct PreparedTexture : ResourceLoader::Prepared {
    // Starts as a failure, so a result that was never filled in cannot pass for a decoded picture.
    d3d::HRESULT hr = d3d::E_FAIL;
    dx::TexturePixels pixels;
};

}  // namespace

void TextureLoader::Dup(const ResourceNode& source, ResourceNode& destination) {
    if (!source.GetTextureNode()) {
        TV_LOG_ERROR("invalid arg");
        return;
    }
    destination.SetTextureNode(source.GetTextureNode());
}

void TextureLoader::ReleaseResource(ResourceNode& node) {
    node.SetTextureNode(nullptr);
}

bool TextureLoader::GetTextureBuff(const std::string& name, ResourceNode& node) {
    std::shared_ptr<TextureNode> textureNode = mResourceBuf->FindTexture(name);
    if (!textureNode) return false;
    // Logged before the move below, which leaves the local pointer empty.
    TV_LOG_DEBUG("found in buf " << FormatNameValue("textureNode", static_cast<const void*>(textureNode.get())));
    node.SetTextureNode(std::move(textureNode));
    return true;
}

ResourceNode* TextureLoader::LoadSystem(const std::string& name) {
    ResourceNode* node = mNodeFactory->NewResource(name);
    if (GetTextureBuff(name, *node)) return node;
    const std::string filepath = GetFullPath(GetLocalPath(name));
    d3d::IDirect3DTexture9* texture = nullptr;
    const d3d::HRESULT hr = dx::D3DXCreateTextureFromFile(Helper::GetDevice().Get(), filepath.c_str(), &texture);
    return Keep(name, node, hr, texture);
}

ResourceNode* TextureLoader::Keep(const std::string& name, ResourceNode* node, d3d::HRESULT hr,
                                  d3d::IDirect3DTexture9* texture) {
    // Takes over the creation reference before the result is tested, so each way out of this
    // method leaves it with an owner or releases it.
    TextureRef owned = TextureRef::Adopt(texture);
    if (d3d::FAILED(hr)) {
        TV_LOG_DX_FAIL(hr, "D3DXCreateTextureFromFile(Helper::GetDevice(), filepath.c_str(), &texture)");
        mManager.Recycle(node);
        return nullptr;
    }
    auto textureNode = std::make_shared<TextureNode>(name, std::move(owned));
    // The node and the cache get the same TextureNode, so a change to its matrix shows in every
    // node that shares it.
    node->SetTextureNode(textureNode);
    mResourceBuf->AddTexture(name, std::move(textureNode));
    return node;
}

ResourceLoader::PrepareWork TextureLoader::MakePrepareWork(const std::string& name) {
    const auto device = Helper::GetDevice();
    // Without a device there are no capabilities to decode for, and a cached name needs no
    // decoding; both give an empty work.
    if (!device || mResourceBuf->FindTexture(name)) return {};
    d3d::D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    // Path and capabilities are captured by value, because the work may run after this call has
    // returned.
    return [path = GetFullPath(GetLocalPath(name)), caps]() -> std::unique_ptr<Prepared> {
        auto prepared = std::make_unique<PreparedTexture>();
        prepared->hr = dx::DecodeTextureFile(caps, path.c_str(), &prepared->pixels);
        return prepared;
    };
}

void TextureLoader::FinishPrepared(const std::string& name, std::unique_ptr<Prepared> prepared) {
    ResourceNode* node = mNodeFactory->NewResource(name);
    // Another load of the same name may have filled the cache since the work was made; its texture
    // is then used and the decoded pixels are dropped.
    if (GetTextureBuff(name, *node)) {
        Report(name, node);
        return;
    }
    auto* decoded = dynamic_cast<PreparedTexture*>(prepared.get());
    // A missing result or one of another type counts as a failure, so decoded is known to be
    // non-null wherever hr has succeeded.
    d3d::HRESULT hr = decoded ? decoded->hr : d3d::E_FAIL;
    d3d::IDirect3DTexture9* texture = nullptr;
    const auto device = Helper::GetDevice();
    if (d3d::SUCCEEDED(hr)) {
        // The device is fetched anew and may be gone by now, which becomes a failed result for
        // Keep to handle. Direct3D restores managed-pool textures itself after a device reset.
        hr = device ? dx::CreateTextureFromPixels(device.Get(), decoded->pixels, 0, d3d::D3DPOOL_MANAGED, &texture)
                    : d3d::D3DERR_INVALIDCALL;
    }
    Report(name, Keep(name, node, hr, texture));
}

}  // namespace tavlin
