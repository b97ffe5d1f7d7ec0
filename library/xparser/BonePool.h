#pragma once

#include <cstddef>
#include <vector>

namespace XP {

class Bone;

// Pre-constructed bones handed out to the frame decoder and the model's bone cloning, and taken back.
class BonePool {
public:
    explicit BonePool(size_t initialCount);
    ~BonePool();  // deletes the bones on the free list
    BonePool(const BonePool&) = delete;
    BonePool& operator=(const BonePool&) = delete;

    // The process-wide pool of 2,000 bones.
    static BonePool& Instance();

    // Grows by 50 when empty. The bone keeps whatever it had: the taker resets it.
    Bone* Acquire();
    // Takes back the whole tree, leaves before their parents; every bone comes back without children.
    void Release(Bone* bone);
    void Grow(size_t count);

    size_t Total() const { return mTotal; }
    size_t FreeCount() const { return mFree.size(); }
    // Bones the free list has room for without allocating; it grows by doubling.
    size_t Capacity() const { return mFree.capacity(); }

private:
    std::vector<Bone*> mFree;
    size_t mTotal = 0;
};

}  // namespace XP
