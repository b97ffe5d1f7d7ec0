#pragma once

#include <memory>

#include "library/client/export/GifSettings.h"
#include "library/client/export/RenderFormat.h"

namespace tavlin {

class EncodecBase;

// Makes the encoder of one output format for the export pipeline.
class EncodecFactory {
public:
    virtual ~EncodecFactory() = default;
    // Null when this build has no encoder for the format.
    virtual std::unique_ptr<EncodecBase> Create(RenderFormat::Enum format) = 0;
};

// The FFmpeg encoder for mpg, flv and 3gp; for gif the encoder chosen by the settings (0 libgd,
// 1 octree, 2 series).
class DefaultEncodecFactory : public EncodecFactory {
public:
    explicit DefaultEncodecFactory(const GifSettings& settings) : mSettings(settings) {}
    std::unique_ptr<EncodecBase> Create(RenderFormat::Enum format) override;

private:
    GifSettings mSettings;
};

}  // namespace tavlin
