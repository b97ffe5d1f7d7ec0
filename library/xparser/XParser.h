#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dx/xfile/XDocument.h"
#include "platform/dx/xfile/XFile.h"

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

    // A file read and parsed once; Decode fills any number of contents from it.
    using Document = d3d::ComPtr<dx::ID3DXFileEnumObject>;
    // The parsed file, or null (logged) when it cannot be opened or parsed.
    Document Open(const std::string& filePath);
    // False when the document holds more than the limits allow (the content may be partial).
    bool Decode(const Document& document, XContent* target, d3d::IDirect3DDevice9* device);
    // Files and file images parsed by any parser of the process so far.
    static size_t DocumentsParsed();
    // Those parsed on the calling thread.
    static size_t DocumentsParsedOnThisThread();
    // Documents Decode has filled contents from on the calling thread.
    static size_t DecodesOnThisThread();

private:
    enum class Result { Done, NoFileObject, NotOpened, TooLarge };
    Result Read(const void* source, uint32_t loadOptions, Document& document);
    Result Run(const Document& document, XContent* target, d3d::IDirect3DDevice9* device);

    Limits mLimits;
};

}  // namespace XP
