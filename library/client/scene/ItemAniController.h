#pragma once

#include <cstdint>
#include <memory>

namespace tavlin {

class ItemInfo;
class SceneLogic;

// Puts one item on a figure through its scene logic and takes it off again; made by Create for the
// item's kind.
class ItemAniController {
public:
    virtual ~ItemAniController() = default;

    // An animation (type 3), an interactive prop (8), a mass (9, part 1) or effect picture (9, part
    // 2); anything else is refused with the assertion and a level-1 line.
    static std::unique_ptr<ItemAniController> Create(const ItemInfo& item);

    // Keeps the request id and applies the item to the scene's first role.
    virtual void Apply(SceneLogic& logic, const ItemInfo& item, int32_t seqId) = 0;
    virtual void Remove(SceneLogic&, const ItemInfo&) {}

    int32_t GetTemplateId() const { return mTemplateId; }
    int32_t GetSeqId() const { return mSeqId; }

protected:
    int32_t mSeqId = 0;
    int32_t mTemplateId = 0;
};

class AnimationController : public ItemAniController {
public:
    void Apply(SceneLogic& logic, const ItemInfo& item, int32_t seqId) override;
};

class InterPropController : public ItemAniController {
public:
    void Apply(SceneLogic& logic, const ItemInfo& item, int32_t seqId) override;
    void Remove(SceneLogic& logic, const ItemInfo& item) override;
};

class MassAniController : public ItemAniController {
public:
    void Apply(SceneLogic& logic, const ItemInfo& item, int32_t seqId) override;
    void Remove(SceneLogic& logic, const ItemInfo& item) override;
};

class EffectAniController : public MassAniController {
public:
    void Apply(SceneLogic& logic, const ItemInfo& item, int32_t seqId) override;
    void Remove(SceneLogic& logic, const ItemInfo& item) override;
};

}  // namespace tavlin
