/*
 * Turns a figure's configuration into requests for the resources it lists. LoadConfig asks for the
 * configuration; once it has arrived, LoadCfgContent gives it to the matching CfgItem, registers
 * the listed names there and requests each through FigureResources. Resources come from the
 * content's entry list or, when that is empty, from the sections of its INI store.
 */
#include "library/client/resource/ItemLoader.h"

#include "library/client/resource/CfgItem.h"
#include "library/client/resource/CfgItemManager.h"
#include "library/client/resource/ConfigContent.h"
#include "library/client/resource/FigureResources.h"
#include "library/common/IniConfig.h"
#include "library/common/Logger.h"

namespace tavlin {

namespace {
// Index of the configuration section; FigureResources maps the same value to LoadConfig.
constexpr int32_t kCfgType = 5;
// Section types run from 0 to 6.
constexpr int32_t kSectionCount = 7;
}  // namespace

ItemLoader::ItemLoader(FigureResources& resources, IResourceManagerListener* listener, CfgItemManager* manager)
    : mResources(resources), mListener(listener), mManager(manager) {}

void ItemLoader::LoadConfig(const std::string& name, const std::string& checksum, const std::string& stamp) {
    mResources.LoadItemResource(kCfgType, name, checksum, stamp, mListener);
}

void ItemLoader::LoadItem(const std::string& typeWord, const std::string& name, const std::string& checksum,
                          const std::string& stamp) {
    for (int32_t type = 0; type < kSectionCount; ++type) {
        if (mWords.GetString(type) == typeWord) mResources.LoadItemResource(type, name, checksum, stamp, mListener);
    }
}

size_t ItemLoader::GetConfigContent(const IniConfig& store, const std::string& section,
                                    std::vector<std::string>& names, std::vector<std::string>& checksums) const {
    store.GetKeys(section.c_str(), names);
    // Keys are resource names and values their checksums. Checksums are appended, so the vector
    // must arrive empty for both to match by index.
    for (const std::string& key : names) checksums.push_back(store.GetString(section.c_str(), key.c_str(), ""));
    return names.size();
}

void ItemLoader::LoadContent(const IniConfig& store, const std::string& typeWord, CfgItem* item) {
    std::vector<std::string> names;
    std::vector<std::string> checksums;
    if (GetConfigContent(store, typeWord, names, checksums) == 0) return;
    // The whole section is registered before its first request.
    item->AddLoading(typeWord, names);
    for (size_t i = 0; i < names.size(); ++i) LoadItem(typeWord, names[i], checksums[i], item->GetStamp());
}

void ItemLoader::LoadFromList(const ConfigContent& content, CfgItem* item) {
    // A separate pass, so the item knows its complete list before anything on it is requested.
    for (const auto& entry : content.GetEntries()) item->AddLoad(mWords.GetString(entry.sectionType), entry.name);
    for (const auto& entry : content.GetEntries()) {
        mResources.LoadItemResource(entry.sectionType, entry.name, entry.checksum, item->GetStamp(), mListener);
    }
}

ItemLoader::Outcome ItemLoader::LoadCfgContent(const std::string& name, const ConfigContent& content) {
    CfgItem* item = mManager->GetCfgItem(name);
    if (!item) return Outcome::Dropped;
    // Claims the item before the size test, so an oversized configuration also counts as read and
    // a repeat is dropped.
    if (!item->TakeContentOnce()) {
        TV_LOG_ERROR("configuration read already " << FormatNameValue("name", name));
        return Outcome::Dropped;
    }
    // Exactly 1000 entries still pass; 1001 do not.
    if (content.GetEntries().size() > kMaxResources) {
        TV_LOG_ERROR("configuration lists too many resources " << FormatNameValue("name", name));
        return Outcome::TooLarge;
    }
    // The item reads its own sections before its resources are registered.
    item->ReadContent(content);
    if (!content.GetEntries().empty()) {
        LoadFromList(content, item);
        return Outcome::Loading;
    }
    // Reached only with an empty entry list. Sections are requested in type order; without a store
    // nothing is requested, yet the outcome is still Loading.
    if (const IniConfig* store = content.GetStore()) {
        for (int32_t type = 0; type < kSectionCount; ++type) LoadContent(*store, mWords.GetString(type), item);
    }
    return Outcome::Loading;
}

}  // namespace tavlin
