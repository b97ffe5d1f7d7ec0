// Picture-animation parameter texts: every key the sprites read, the derived frame values, and the
// animation a sprite builds from them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "library/client/scene/PicAnimSprite.h"
#include "library/client/scene/PictureAniParam.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const tavlin::PictureAniParam param(std::string(reinterpret_cast<const char*>(data), size));
    for (const char* key : {"imageCount", "fps", "loop", "endFrame", "left", "right", "top", "bottom", "zOrder"}) {
        // A key may be missing, but a value that is found must be finite; infinity and NaN are
        // refused.
        if (auto value = param.Find(key); value && !std::isfinite(*value)) std::abort();
        (void)param.GetInt(key);
        (void)param.GetFloat(key);
    }
    // Written as a negated comparison so that a NaN rate fails as well.
    if (param.GetImageCount() < 1 || !(param.GetFps() > 0)) std::abort();
    // Milliseconds per frame, cut to whole ones: 24 fps gives 41, while 2000 fps would give 0 and
    // abort. The range check also keeps the cast below valid.
    const double frame = std::trunc(1.0 / param.GetFps() * 1000.0);
    if (!(frame >= 1 && frame <= 10000)) std::abort();
    tavlin::PicAnimSprite sprite(nullptr);
    sprite.mParams = param;
    sprite.Play();
    sprite.Update(static_cast<uint32_t>(frame));
    return 0;
}
