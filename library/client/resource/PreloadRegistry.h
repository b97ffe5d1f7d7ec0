#pragma once

#include <string>
#include <vector>

namespace tavlin {

class IResourceManagerListener;
class ResourceManager;

// The section words of a configuration whose keys a preload fetches, each with the manager entry
// that fetches a listed file, in the order configurations are expanded. Empty until installed
// (once, right after the resource manager's Init). Main thread only.
struct PreloadWord {
    using Entry = void (ResourceManager::*)(const std::string& name, const std::string& checksum,
                                            const std::string& dateStamp, IResourceManagerListener* listener);
    const char* word;
    Entry entry;
};

namespace PreloadRegistry {
// Image, Bone, Mesh, Animation, Camera, Texture, Bounding, Cfg (a real configuration load) and Sound.
void Install();
void Clear();
const std::vector<PreloadWord>& Get();
}  // namespace PreloadRegistry

}  // namespace tavlin
