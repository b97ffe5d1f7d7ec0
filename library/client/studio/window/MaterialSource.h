#pragma once

namespace tavlin {

class DragableWnd;
class ItemInfo;
struct ScriptItemInfo;

// What a dragged window carries for the drop targets of material pictures: whether it is a
// material picture at all, and its item record and script record (either may be null).
struct MaterialSource {
    bool isMaterial = false;
    const ItemInfo* item = nullptr;
    const ScriptItemInfo* script = nullptr;
};

MaterialSource ReadMaterialSource(DragableWnd* window);

}  // namespace tavlin
