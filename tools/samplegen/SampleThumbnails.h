#pragma once

#include <string>

namespace samplegen {

// The shop's picture of a sample material (100 x 75 PNG): the item drawn on a card of its colour;
// empty for items without one (the figure's own parts).
std::string ThumbnailPng(const std::string& itemName);

// The picture beside a shop introduction (100 x 100 PNG) of the item or category of that name.
std::string IntroPicturePng(const std::string& itemName);

// Where a material's picture lies in the program folder, and the item record's image path for it
// (the path behind one leading character, as the service writes it).
std::string ThumbnailPath(const std::string& itemName);
std::string ThumbnailImagePath(const std::string& itemName);
// Where an introduction's picture lies in the program folder (and on the web host).
std::string IntroPicturePath(const std::string& itemName);

}  // namespace samplegen
