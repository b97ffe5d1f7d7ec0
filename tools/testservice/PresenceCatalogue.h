#pragma once

// The studio's catalogue as the stand-in presence server lists it: categories per material kind,
// the shop's items, movie scripts, introductions and the member's backpack.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "library/client/net/PresenceLinkman.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "tools/testservice/RecordServer.h"

namespace tavlin::testservice {

// One shop item and where it is listed; a body type of 0 fits every figure.
struct CatalogueItem {
    int32_t kind = 0;  // the material kind: 2 motion, 3 background, 4 dress-up, 5 card, 6 face, 8 expression
    int32_t categoryId = 0;
    int32_t subCategoryId = 0;
    int32_t bodyType = 0;
    ItemInfo item;  // a catalogue record: item id 0
};

struct CatalogueScript {
    int32_t categoryId = 0;
    ScriptItemInfo script;
};

// A dress-up item of the member's backpack; usable 0 shows it disabled (another body type).
struct PackItem {
    ItemInfo item;
    int32_t usable = 1;
};

struct PresenceCatalogue {
    std::map<int32_t, std::vector<CategoryData>> categories;  // by material kind
    std::vector<CatalogueItem> items;
    std::vector<CatalogueScript> scripts;
    std::vector<IntroInfo> intros;
    std::vector<PackItem> packAspects;
    std::vector<ItemInfo> packBodyCards;
};

namespace catalogue {

// Page `page` of the records, `size` a page; the page count rounds up.
template <class T>
std::vector<T> Page(const std::vector<T>& all, int32_t page, int32_t size, int32_t& pageCount) {
    pageCount = size > 0 ? static_cast<int32_t>((all.size() + static_cast<size_t>(size) - 1) / static_cast<size_t>(size)) : 0;
    std::vector<T> out;
    if (size <= 0 || page < 0) return out;
    const size_t first = static_cast<size_t>(page) * static_cast<size_t>(size);
    for (size_t i = first; i < all.size() && i < first + static_cast<size_t>(size); ++i) out.push_back(all[i]);
    return out;
}

// The items of a kind in a category (0: all) and sub-category (0: all) for a body type (0: any).
inline std::vector<ItemInfo> Select(const PresenceCatalogue& c, int32_t kind, int32_t categoryId, int32_t subCategoryId,
                                    int32_t bodyType) {
    std::vector<ItemInfo> out;
    for (const CatalogueItem& entry : c.items) {
        if (entry.kind != kind) continue;
        if (categoryId != 0 && entry.categoryId != categoryId) continue;
        if (subCategoryId != 0 && entry.subCategoryId != subCategoryId) continue;
        if (bodyType != 0 && entry.bodyType != 0 && entry.bodyType != bodyType) continue;
        out.push_back(entry.item);
    }
    return out;
}

inline std::vector<CategoryData> CategoriesOf(const PresenceCatalogue& c, int32_t kind) {
    const auto found = c.categories.find(kind);
    return found != c.categories.end() ? found->second : std::vector<CategoryData>{};
}

}  // namespace catalogue

// Answers the six category requests, the nine list requests (paged by the request, filtered by its
// body type where it carries one; the backpack's filter 1 leaves out what is not usable) and the
// introduction request. Each reply carries the result the server scripts for its request code.
void AnswerCatalogue(RecordServer& server, const PresenceCatalogue& c);

}  // namespace tavlin::testservice
