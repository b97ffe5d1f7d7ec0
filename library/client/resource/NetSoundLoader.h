#pragma once

#include "library/client/resource/LoaderPathKinds.h"
#include "library/client/resource/SoundLoader.h"

namespace tavlin {

// Sound files of the folder "res/sound", tested for existence, checksum and date and downloaded
// when they may not be used.
class NetSoundLoader : public NetLoaderKind<SoundLoader, ResourceDirType::Sound> {
public:
    using NetLoaderKind::NetLoaderKind;
};

}  // namespace tavlin
