#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/client/net/ItemInfo.h"
#include "library/common/IniConfig.h"

namespace samplegen {

// The item records of a sample item list ("sample/items.ini"), by id.
inline std::map<int32_t, tavlin::ItemInfo> ReadSampleItems(const tavlin::IniConfig& ini) {
    std::map<int32_t, tavlin::ItemInfo> items;
    for (int32_t id = 1;; ++id) {
        const std::string s = "item" + std::to_string(id);
        const char* section = s.c_str();
        if (ini.GetInt(section, "id", 0) != id) break;
        tavlin::ItemInfo& item = items[id];
        item.id = id;
        item.templateId = ini.GetInt(section, "templateId", 0);
        item.itemType = ini.GetInt(section, "itemType", 0);
        item.price = ini.GetInt(section, "price", 0);
        item.part = ini.GetInt(section, "part", 0);
        item.extra = ini.GetInt(section, "extra", 0);
        item.name = ini.GetString(section, "name", "");
        item.resName = ini.GetString(section, "resName", "");
        item.checksum = ini.GetString(section, "checksum", "");
        item.imagePath = ini.GetString(section, "imagePath", "");
        item.partsText = ini.GetString(section, "partsText", "");
        item.string3 = ini.GetString(section, "string3", "");
    }
    return items;
}

// The item of the list with this name, or an empty record.
inline tavlin::ItemInfo FindSampleItem(const std::map<int32_t, tavlin::ItemInfo>& items, const std::string& name) {
    for (const auto& [id, item] : items) {
        if (item.name == name) return item;
    }
    return {};
}

// The items of an outfit section of the list ("outfit1" ...) in list order; unknown ids are skipped.
inline std::vector<tavlin::ItemInfo> ReadSampleOutfit(const tavlin::IniConfig& ini, const std::string& outfit) {
    const auto items = ReadSampleItems(ini);
    std::vector<tavlin::ItemInfo> worn;
    std::stringstream ids(ini.GetString(outfit.c_str(), "items", ""));
    for (std::string id; std::getline(ids, id, ',');) {
        const auto found = items.find(std::atoi(id.c_str()));
        if (found != items.end()) worn.push_back(found->second);
    }
    return worn;
}

// A card of the list's card sections ("bodycard1" ...) and the items it dresses the figure in.
struct SampleCard {
    tavlin::ItemInfo card;
    std::vector<tavlin::ItemInfo> content;
};

inline std::vector<SampleCard> ReadSampleCards(const tavlin::IniConfig& ini) {
    const auto items = ReadSampleItems(ini);
    std::vector<SampleCard> cards;
    for (int number = 1;; ++number) {
        const std::string section = "bodycard" + std::to_string(number);
        const auto card = items.find(ini.GetInt(section.c_str(), "card", 0));
        if (card == items.end()) break;
        cards.push_back({card->second, ReadSampleOutfit(ini, section)});
    }
    return cards;
}

}  // namespace samplegen
