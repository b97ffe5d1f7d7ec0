/*
 * Spreads each call on a mesh container over its children in list order and walks the leaves below
 * it. The container owns its children and AddChild keeps null out, so the loops call each entry
 * without a test. MeshContainerIterator holds the iterator of one child at a time and moves on
 * when that one is spent. It points at the container without owning it, so the container must
 * outlive the walk.
 */
#include "library/client/resource/MeshNode.h"

#include <algorithm>

namespace tavlin {

MeshNode* MeshContainer::GetChild(unsigned index) const {
    return index < mChildren.size() ? mChildren[index].get() : nullptr;
}

void MeshContainer::AddChild(std::unique_ptr<MeshNode> child) {
    if (child) mChildren.push_back(std::move(child));
}

std::unique_ptr<MeshNode> MeshContainer::DetachChild(const std::string& name) {
    const auto found = std::find_if(mChildren.begin(), mChildren.end(),
                                    [&](const std::unique_ptr<MeshNode>& child) { return child->GetName() == name; });
    return found == mChildren.end() ? nullptr : RemoveChild(found->get());
}

std::unique_ptr<MeshNode> MeshContainer::RemoveChild(MeshNode* child) {
    const auto found = std::find_if(mChildren.begin(), mChildren.end(),
                                    [&](const std::unique_ptr<MeshNode>& entry) { return entry.get() == child; });
    if (found == mChildren.end()) return nullptr;
    // Ownership leaves the list before the erase, which would otherwise destroy the child.
    std::unique_ptr<MeshNode> taken = std::move(*found);
    mChildren.erase(found);
    return taken;
}

std::unique_ptr<MeshIterator> MeshContainer::CreateIterator() {
    return std::make_unique<MeshContainerIterator>(this);
}

std::unique_ptr<MeshNode> MeshContainer::Clone() const {
    auto clone = std::make_unique<MeshContainer>();
    for (const auto& child : mChildren) clone->AddChild(child->Clone());
    return clone;
}

void MeshContainer::MapBone(XP::Bone* bone) {
    for (const auto& child : mChildren) child->MapBone(bone);
}

void MeshContainer::SetTexture(int slot, std::shared_ptr<TextureNode> texture) {
    for (const auto& child : mChildren) child->SetTexture(slot, texture);
}

void MeshContainer::SetTextureMatrix(int slot, const dx::D3DXMATRIX* matrix) {
    for (const auto& child : mChildren) child->SetTextureMatrix(slot, matrix);
}

std::shared_ptr<TextureNode> MeshContainer::GetTexture(int slot) const {
    for (const auto& child : mChildren) {
        if (std::shared_ptr<TextureNode> texture = child->GetTexture(slot)) return texture;
    }
    return nullptr;
}

void MeshContainer::SetRenderFlag(int flag, int value) {
    for (const auto& child : mChildren) child->SetRenderFlag(flag, value);
}

void MeshContainer::Update() {
    for (const auto& child : mChildren) child->Update();
}

void MeshContainer::Refresh() {
    for (const auto& child : mChildren) child->Refresh();
}

void MeshContainer::Render(SkinMeshStrategy* strategy) {
    for (const auto& child : mChildren) child->Render(strategy);
}

bool MeshContainer::AppendSharedLook(std::string& look) const {
    // The count leads so that nesting shows in the bytes: one container of two leaves gives 1, 2,
    // and two containers of one leaf each give 2, 1. On false, look may already hold the bytes of
    // earlier children.
    AppendLookBytes(look, mChildren.size());
    return std::all_of(mChildren.begin(), mChildren.end(),
                       [&](const std::unique_ptr<MeshNode>& child) { return child->AppendSharedLook(look); });
}

bool MeshContainer::VisitVertices(CheckBoundPred& visitor) {
    bool any = false;
    // The child is called before any is read; the other way round, the first true would skip the
    // remaining children.
    for (const auto& child : mChildren) any = child->VisitVertices(visitor) || any;
    return any;
}

MeshNode* MeshContainerIterator::First() {
    mIndex = 0;
    return Advance();
}

MeshNode* MeshContainerIterator::Next() {
    // Null before First, and after a First that found no children.
    if (!mChildIterator) return nullptr;
    if (MeshNode* next = mChildIterator->Next()) return next;
    ++mIndex;
    return Advance();
}

MeshNode* MeshContainerIterator::Advance() {
    // With a leaf, an empty container and a second leaf, Next raises mIndex to 1, the empty child
    // yields null, and index 2 gives the second leaf.
    for (; mIndex < mContainer->GetChildCount(); ++mIndex) {
        mChildIterator = mContainer->GetChild(mIndex)->CreateIterator();
        if (MeshNode* first = mChildIterator->First()) return first;
    }
    return nullptr;
}

}  // namespace tavlin
