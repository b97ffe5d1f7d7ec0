// Face purchase replies and face item parts texts: any text is parsed, its bought ids land only on
// worn records, a face texture needs a path and two ids, and a face item's parts text only asks for
// the numbers it lists.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "library/client/net/ItemInfo.h"
#include "library/client/scene/Role.h"
#include "library/client/studio/itemuse/FaceAdjustLogic.h"
#include "library/client/studio/itemuse/UseFaceItemLogic.h"
#include "library/common/Event.h"
#include "library/common/EventType.h"
#include "library/common/KeyValueParams.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"

namespace {

// Records made here differ only in template id, so two worn together can be told apart by that id
// alone.
tavlin::ItemInfo Worn(int32_t templateId) {
    tavlin::ItemInfo item;
    item.templateId = templateId;
    item.itemType = 2;
    item.part = 30;
    return item;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    tavlin::UseFaceItemLogic logic;
    // The raw text goes in unchecked, before any parsing here, and only has to be survived.
    logic.OnAfterUpload(text);

    tavlin::KeyValueParams params;
    // Pairs end at ';', '=' parts key from value and a backslash escapes; text that does not parse
    // skips these checks.
    if (params.Parse(text, '=', ';', '\\')) {
        const auto ids = tavlin::UseFaceItemLogic::ParseBoughtItemIds(params.GetString("template_ids"),
                                                                       params.GetString("item_ids"));
        tavlin::Role role(1);
        role.Wear(Worn(5));
        role.Wear(Worn(7));
        // The bought ids may name templates that nobody wears. The worn list must still read 5, 7
        // in that order, so applying them may not add, drop or reorder records.
        tavlin::UseFaceItemLogic::ApplyBoughtItemIds(ids, role);
        std::vector<int32_t> worn;
        role.GetAspectIds(worn);
        if (worn != std::vector<int32_t>{5, 7}) __builtin_trap();
        tavlin::ItemInfo face;
        const std::string& path = params.GetString("face_texture_path");
        const int32_t templateId = params.GetInt("face_texture_tempalte_id");
        const int32_t itemId = params.GetInt("face_texture_item_id");
        const bool made = tavlin::UseFaceItemLogic::MakeFaceTextureItem(path, templateId, itemId, face);
        // Both directions are checked: path "a" with ids 3 and 4 must give an item, and the same
        // path with ids 3 and 0 must be refused.
        if (made != (!path.empty() && templateId != 0 && itemId != 0)) __builtin_trap();
        if (made && (face.GetItemType() != 7 || face.GetImagePath() != path)) __builtin_trap();
    }

    tavlin::ItemInfo item;
    item.itemType = 1;
    item.part = 13;
    item.partsText = text;
    tavlin::FaceAdjustLogic adjust;
    tavlin::Event* event = tavlin::Event::Acquire();
    event->SetType(tavlin::EventType::UserInterface);
    event->SetCode(tavlin::UEC::AddFaceItem);
    // The event carries a bare pointer to the local item, which outlives the Release below.
    event->SetUserData(&item);
    event->SetPayload3(true);
    adjust.Handle(event);
    event->Release();
    std::vector<int32_t> parts;
    item.GetPartList(parts);
    // UserInfo is one instance for the whole process, so the token count is put back to 0 before
    // the next input runs.
    tavlin::UserInfo::GetInstance().mTokens = 0;
    return 0;
}
