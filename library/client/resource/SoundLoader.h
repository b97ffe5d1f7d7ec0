#pragma once

#include <string>

#include "library/client/resource/ResourceLoader.h"

namespace snd {
class Sound;
}

namespace tavlin {

// The sound made from a resource file, shared by the nodes it was handed to; the last holder's
// release releases the sound.
class SoundRecord {
public:
    SoundRecord(std::string name, snd::Sound* sound) : mName(std::move(name)), mSound(sound) {}
    ~SoundRecord();
    SoundRecord(const SoundRecord&) = delete;
    SoundRecord& operator=(const SoundRecord&) = delete;

    const std::string& GetName() const { return mName; }
    snd::Sound* GetSound() const { return mSound; }

private:
    std::string mName;
    snd::Sound* mSound;
};

// Sound files made into sounds by the sound engine. A file the engine cannot read fails its
// load (no node).
class SoundLoader : public ResourceLoader {
public:
    using ResourceLoader::ResourceLoader;

    void Dup(const ResourceNode& source, ResourceNode& destination) override;
    void ReleaseResource(ResourceNode& node) override;
    ResourceNode* LoadResource(const std::string& name) override;
};

}  // namespace tavlin
