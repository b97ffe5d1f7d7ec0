#pragma once

namespace tavlin {

class ItemInfos;
class Role;

// The member's own figure on the desktop as the item logics see it: its role and a rebuild with a
// new set of items. The desktop's own figure unless another one is installed (tests).
class SelfFigure {
public:
    virtual ~SelfFigure() = default;
    // Null without the figure.
    virtual Role* GetRole() = 0;
    virtual void Replace(const ItemInfos& items) = 0;

    static SelfFigure& Get();
    // Null puts the desktop's own figure back.
    static void Install(SelfFigure* figure);
};

}  // namespace tavlin
