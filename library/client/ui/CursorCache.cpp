/*
 * Resolves cursor ids to handles through a chain of sources and remembers each answer, so an id
 * goes through the chain once.
 */
#include "library/client/ui/CursorCache.h"

#include "library/common/ConfigInstance.h"
#include "platform/ui/Pictures.h"

namespace tavlin {

namespace {
constexpr uint32_t kFallbackCursor = 198;
}  // namespace

CursorCache& CursorCache::Instance() {
    static CursorCache cache;
    return cache;
}

win::HCURSOR CursorCache::GetCursor(uint32_t id) {
    if (auto found = mCursors.find(id); found != mCursors.end()) return found->second;
    ++mLoads;
    win::HCURSOR cursor = mCursorFiles.count(id) ? LoadCursorFile(id) : 0;
    // A program cursor is tried before the system's, so it wins when both have the same id.
    if (!cursor) cursor = ui::LoadProgramCursor(id);
    if (!cursor) cursor = ui::LoadSystemCursor(id);
    if (!cursor) cursor = ui::LoadProgramCursor(kFallbackCursor);
    // The result is stored even when it is 0, so an id that failed to load is not tried again.
    mCursors.emplace(id, cursor);
    return cursor;
}

win::HCURSOR CursorCache::LoadCursorFile(uint32_t id) {
    auto found = mCursorFiles.find(id);
    const std::string name = found == mCursorFiles.end() ? std::string() : found->second;
    const ConfigInstance* config = ConfigInstance::GetInstance();
    if (!config || name.empty()) return 0;
    return ui::LoadCursorFromFile(config->GetAppDirectory() + name);
}

}  // namespace tavlin
