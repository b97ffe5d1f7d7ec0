/*
 * Turns sound files into resource nodes through the sound engine. Nodes share one SoundRecord by
 * shared pointer, so duplicating a node loads nothing again, and the sound is released when the
 * last holder lets go.
 */
#include "library/client/resource/SoundLoader.h"

#include "library/client/audio/SoundEngine.h"
#include "library/client/audio/SoundResult.h"
#include "library/client/resource/ResourceNode.h"
#include "library/client/resource/ResourceNodeFactory.h"
#include "library/common/Helper.h"
#include "platform/snd/System.h"

namespace tavlin {

SoundRecord::~SoundRecord() {
    if (mSound) TV_SND_CHECK(mSound->release());
}

void SoundLoader::Dup(const ResourceNode& source, ResourceNode& destination) {
    if (!source.GetSoundRecord()) {
        TV_LOG_ERROR("invalid arg");
        return;
    }
    // Copies the shared pointer, so both nodes refer to the same sound.
    destination.SetSoundRecord(source.GetSoundRecord());
}

// Drops this node's share only; other holders keep the sound.
void SoundLoader::ReleaseResource(ResourceNode& node) { node.SetSoundRecord(nullptr); }

ResourceNode* SoundLoader::LoadResource(const std::string& name) {
    SoundEngine* engine = Helper::GetSoundEngine();
    if (!engine) {
        TV_LOG_NULL("soundEngine");
        return nullptr;
    }
    snd::Sound* sound = engine->LoadSound(GetFullPath(GetLocalPath(name)));
    if (!sound) {
        TV_LOG_ERROR("no sound from " << TV_NV(name));
        return nullptr;
    }
    // The node is made only once the sound exists, so the failure paths above have no node to give
    // back.
    ResourceNode* node = mNodeFactory->NewResource(name);
    node->SetSoundRecord(std::make_shared<SoundRecord>(name, sound));
    return node;
}

}  // namespace tavlin
