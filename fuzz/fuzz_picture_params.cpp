// Picture-animation parameter texts: every key the sprites read, and the derived frame values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "library/client/scene/PictureAniParam.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const tavlin::PictureAniParam param(std::string(reinterpret_cast<const char*>(data), size));
    for (const char* key : {"imageCount", "fps", "loop", "endFrame", "left", "right", "top", "bottom", "zOrder"}) {
        if (auto value = param.Find(key); value && !std::isfinite(*value)) std::abort();
        (void)param.GetInt(key);
        (void)param.GetFloat(key);
    }
    if (param.GetImageCount() < 1 || !(param.GetFps() > 0)) std::abort();
    const double frame = std::trunc(1.0 / param.GetFps() * 1000.0);
    if (!(frame >= 0)) std::abort();
    return 0;
}
