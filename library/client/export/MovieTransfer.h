#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/client/export/EncodecParam.h"
#include "library/client/export/RenderFormat.h"
#include "library/common/VectorBuff.h"

namespace tavlin {

class ByteBuff;
class EncodecBase;
class EncodecFactory;
struct ClientOptions;

// Carries one export from the running scene into files: one encoder per requested format,
// every rendered frame and every mixed block of sound handed to each encoder that takes it,
// and at the end each encoder ended, closed and deleted. Main thread only.
//
// Each format is created, started and ended on its own: a failing encoder does not keep the
// others from working, and its format is reported through GetFailedFormats.
class MovieTransfer {
public:
    // Encoders from the process's options and GIF settings.
    MovieTransfer();
    // Encoders from the given factory and options (kept by reference for the export's life).
    MovieTransfer(EncodecFactory& factory, const ClientOptions& options);
    ~MovieTransfer();
    MovieTransfer(const MovieTransfer&) = delete;
    MovieTransfer& operator=(const MovieTransfer&) = delete;

    // Creates the encoders in the order mpg, 3gp, flv, gif, each only when its flag is set.
    // False when any of them could not be created; the others are kept.
    bool Create(const VideoFormat* inVideoFmt, const AudioFormat* audioFormat, int32_t formats,
                const std::string& outputName);
    // Starts every encoder; one that fails is left out of the rest of the export.
    bool Start();
    bool WriteVideoFrame(ByteBuff& frame);
    bool WriteVideoCache(ByteBuff& frame);
    // True when a video encoder of the export reads a frame's pixels after its write returned: every
    // frame's memory then stays untouched until the export closes.
    bool KeepsFramePixels() const;
    // Replaces the content of channel cache 0 (music) or 1 (voice) with all of pcm's bytes.
    void SetAudioChannelData(const VectorBuff& pcm, int32_t channel);
    // Mixes both channel caches into one block and writes it.
    void ComposeAndWriteAudioFrame();
    bool WriteAudioCache(ByteBuff& block);
    bool WriteAudioFrame(ByteBuff& block);
    // The whole stored content of one channel cache as one block; nothing when it is empty.
    void WriteAudioChannel(int32_t channel);
    // Ends every started encoder; false when any file was not completed.
    bool End();
    // Closes and deletes every encoder; false when any of them failed to close (the video
    // encoder writes its file there).
    bool Close();

    // The flags of the formats that failed so far (creation, start, a write, the end or the close).
    int32_t GetFailedFormats() const { return mFailedFormats; }

private:
    struct Entry {
        RenderFormat::Enum format;
        std::unique_ptr<EncodecBase> encoder;
        bool started;
    };

    bool AddEncodec(RenderFormat::Enum format);
    void Fail(Entry& entry, const char* operation);

    std::unique_ptr<EncodecFactory> mOwnedFactory;
    EncodecFactory& mFactory;
    const ClientOptions& mOptions;

    std::optional<VideoFormat> mInVideoFmt;
    std::optional<AudioFormat> mAudioFmt;
    std::string mOutputName;
    std::vector<Entry> mEncodecList;
    VectorBuff mChannelCache[2];
    int32_t mFailedFormats = 0;
};

}  // namespace tavlin
