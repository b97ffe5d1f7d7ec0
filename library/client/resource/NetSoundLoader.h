#pragma once

#include "library/client/resource/SoundLoader.h"

namespace tavlin {

// Sound files of the folder "res/sound", tested for existence, checksum and date and downloaded
// when they may not be used.
class NetSoundLoader : public SoundLoader {
public:
    using SoundLoader::SoundLoader;

    bool Promised(const std::string& localPath, const std::string& checksum,
                  const std::string& dateStamp) override;
    std::string GetLocalPath(const std::string& name) override;
    void GetWebPath(const std::string& localPath, std::string& webPath) override;
    void GetNameOfPath(const std::string& localPath, std::string& name) override;
};

}  // namespace tavlin
