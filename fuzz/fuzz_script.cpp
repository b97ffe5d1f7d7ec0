// Fuzz target: movie script files through the scripter's loader, then the item ids the script asks
// of the server and the lists it hands out.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "library/client/movie/MovieScripter.h"
#include "library/common/ClientOptions.h"
#include "tests/support/TempFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const tavlin::test::TempFolder folder("tavlin-fuzz-script");  // this process's, removed at its end
    static const std::string path = folder.File("script.tvs");
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    tavlin::MovieScripter scripter;
    if (scripter.LoadFile(path)) {
        std::vector<int32_t> ids;
        scripter.GetItemInfoIds(ids);
        std::vector<tavlin::ItemInfo> items;
        scripter.GetRoleItemInfos(items);
        scripter.GetAnimationItemInfos(items);
        scripter.GetBgItemInfos(items);
        std::vector<std::string> texts;
        scripter.GetTexts(texts);
        // A read script holds no more animations than a sequence, nor subtitles beyond them.
        const tavlin::RoleComposeInfo& record = *scripter.GetRecord();
        if (record.animationIds.size() > static_cast<size_t>(gClientConst.MAX_ANIMATION_SEQUENCE_LENGTH) ||
            record.texts.size() > record.animationIds.size()) {
            __builtin_trap();
        }
        // What loads can be written again.
        std::string bytes;
        if (!tavlin::EncodeScript(*scripter.GetRecord(), bytes)) __builtin_trap();
    }
    return 0;
}
