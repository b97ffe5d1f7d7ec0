#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/client/ui/SkinArchive.h"
#include "tests/support/TempFolder.h"

// Checks and unpacks any bytes as a skin file; whatever is accepted holds only element pictures.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const tavlin::test::TempFolder own("tavlin-fuzz-skinarchive");  // this process's, removed at its end
    const std::string root = own.Dir();
    const std::string archive = root + "/skin.urf";
    const std::string folder = root + "/skin";
    std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::string error;
    if (tavlin::UnpackSkinArchive(archive, folder, error)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (!entry.is_regular_file() || !tavlin::IsSkinPictureName(entry.path().filename().string())) __builtin_trap();
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (name != "skin.urf" && name != "skin") __builtin_trap();  // no temporary folder left behind
    }
    return 0;
}
