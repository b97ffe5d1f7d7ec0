#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "library/common/ConfigSectionType.h"

namespace tavlin {

class CfgItem;
class CfgItemManager;
class ConfigContent;
class FigureResources;
class IniConfig;
class IResourceManagerListener;

// Requests the resources of a figure's items on behalf of its role model. Main thread only.
class ItemLoader {
public:
    // More resources than this in one configuration fail its item.
    static constexpr size_t kMaxResources = 1000;

    ItemLoader(FigureResources& resources, IResourceManagerListener* listener, CfgItemManager* manager);

    void LoadConfig(const std::string& name, const std::string& checksum, const std::string& stamp);
    // By section word; another word requests nothing.
    void LoadItem(const std::string& typeWord, const std::string& name, const std::string& checksum,
                  const std::string& stamp);
    // The section's keys and their values; the number of keys.
    size_t GetConfigContent(const IniConfig& store, const std::string& section, std::vector<std::string>& names,
                            std::vector<std::string>& checksums) const;
    void LoadContent(const IniConfig& store, const std::string& typeWord, CfgItem* item);
    // Registers every entry in the item, then requests them in the same order.
    void LoadFromList(const ConfigContent& content, CfgItem* item);

    enum class Outcome { Loading, Dropped, TooLarge };
    // Hands an arrived configuration to the item of its name: the item reads its sections, then its
    // resources are registered and requested. Dropped without such an item or when the item has
    // read a configuration already; TooLarge (nothing registered) above kMaxResources.
    Outcome LoadCfgContent(const std::string& name, const ConfigContent& content);

private:
    FigureResources& mResources;
    IResourceManagerListener* mListener;
    CfgItemManager* mManager;
    ConfigSectionType mWords;
};

}  // namespace tavlin
