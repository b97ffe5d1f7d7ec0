#pragma once

#include <string>
#include <vector>

namespace samplegen {

// What the catalogue needs of one sample item.
struct CatalogueSource {
    std::string name;
    int itemType = 0;
    int part = 0;
};

// The studio's catalogue over the sample items ("sample/catalogue.ini"), which the stand-in presence
// server lists: categories per material kind ("id,parent,introduction,name" joined by "|"), where each
// item is listed ("name,kind,category,sub-category,body type,introduction,shown name"), movie scripts,
// introductions, the demo member's backpack ("name:usable") and every item's shown name ("name=shown").
std::string CatalogueIni(const std::vector<CatalogueSource>& items);

// The items whose pictures the catalogue's introductions show.
std::vector<std::string> IntroPictureItems();

}  // namespace samplegen
