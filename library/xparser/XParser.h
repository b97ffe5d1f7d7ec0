#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dx/xfile/XDocument.h"

namespace d3d {
class IDirect3DDevice9;
}

namespace XP {

struct XContent;

// Reads one X file (text or binary) into a content: bone trees, skin meshes and animation sets.
class XParser {
public:
    // What one file may hold; a file with more fails (its content may be partial).
    struct Limits {
        size_t maxObjects = dx::kDefaultMaxXObjects;  // data objects and references
        size_t maxFrames = 10000;
        size_t maxBones = 10000;  // skin bones over all meshes
    };

    XParser() = default;
    explicit XParser(const Limits& limits) : mLimits(limits) {}

    // True when the file was opened and enumerated; single objects that fail to decode are logged and
    // left out. Meshes are decoded only with a device.
    bool Parse(const std::string& filePath, XContent* target, d3d::IDirect3DDevice9* device);
    // The same for a file image in memory.
    bool ParseMemory(const void* data, size_t size, XContent* target, d3d::IDirect3DDevice9* device);

private:
    enum class Result { Done, NoFileObject, NotOpened, TooLarge };
    Result Run(const void* source, uint32_t loadOptions, XContent* target, d3d::IDirect3DDevice9* device);

    Limits mLimits;
};

}  // namespace XP
