#pragma once

#include <cstdint>
#include <string>

#include "library/client/audio/SoundChannel.h"
#include "library/common/IEventHandler.h"

namespace tavlin {

class MusicPreviewSampleCreator;

// The music track: one sound file placed on the movie clock, measured when chosen, previewed as a
// waveform, played with the movie (play and record) or read into an export (output).
class MusicChannel : public SoundChannel, public IEventHandler {
public:
    MusicChannel();
    ~MusicChannel() override;

    // Measures the file and, with withPreview, starts its preview. On failure the track, its path
    // included, stays as it was.
    bool Load(const std::string& path, bool withPreview);
    bool PreLoadMusic(bool withPreview);
    const std::string& GetPlayFilePath() const { return mPlayFilePath; }

    void SetStatus(int32_t status) override;
    bool OnStart() override { return true; }
    bool OnEnd() override { return true; }
    bool OnUpdate(int32_t) override { return true; }
    void Handle(Event* event) override;

    std::string mPlayFilePath;
    MusicPreviewSampleCreator* mPreviewCreator = nullptr;
    int32_t mPreviewTaskId = 0;

private:
    void TerminatePreview();
};

}  // namespace tavlin
