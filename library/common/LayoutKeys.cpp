/*
 * Fills the layout constants from the configuration store. The constructor expands the key table
 * into one assignment per key, and the type of the default picks the Read overload. Integer
 * coordinates and counts pass through Bounded; floats, vectors, colors and flags are taken as
 * read.
 */
#include "library/common/LayoutKeys.h"

#include <algorithm>

#include "library/common/ConfigInstance.h"
#include "library/common/IniConfig.h"

namespace tavlin {
namespace {

namespace section {
// UI and UIOptions are different sections, "UIOption" and "UIOptions"; table rows use the
// constant's name, not its text.
constexpr const char* UI = "UIOption";
constexpr const char* Const = "ConstOption";
constexpr const char* Debug = "DebugOption";
constexpr const char* UIDebug = "UIDebug";
constexpr const char* UIOptions = "UIOptions";
}  // namespace section

int32_t W(const win::RECT& r) {
    return r.right - r.left;
}
int32_t H(const win::RECT& r) {
    return r.bottom - r.top;
}

// Values as read are bounded, so that the computed defaults below them never overflow.
constexpr int32_t kLimit = 1 << 24;

// For example, 2000000000 becomes 16777216, so the width of a bounded rectangle is at most
// 33554432, well inside int32_t.
int32_t Bounded(int32_t value) {
    return std::clamp(value, -kLimit, kLimit);
}

win::RECT Read(const IniConfig& ini, const char* s, const char* key, const win::RECT& d) {
    const win::RECT r = ini.GetRect(s, key, d);
    return win::RECT{Bounded(r.left), Bounded(r.top), Bounded(r.right), Bounded(r.bottom)};
}
int32_t Read(const IniConfig& ini, const char* s, const char* key, int32_t d) {
    return Bounded(ini.GetInt(s, key, d));
}
float Read(const IniConfig& ini, const char* s, const char* key, float d) {
    return ini.GetFloat(s, key, d);
}
uint32_t Read(const IniConfig& ini, const char* s, const char* key, uint32_t d) {
    return ini.GetColor(s, key, d);
}
win::POINT Read(const IniConfig& ini, const char* s, const char* key, const win::POINT& d) {
    const win::POINT p = ini.GetPoint(s, key, d);
    return win::POINT{Bounded(p.x), Bounded(p.y)};
}
dx::D3DXVECTOR2 Read(const IniConfig& ini, const char* s, const char* key, const dx::D3DXVECTOR2& d) {
    return ini.GetVector2(s, key, d);
}
bool Read(const IniConfig& ini, const char* s, const char* key, bool d) {
    return ini.GetBool(s, key, d);
}

}  // namespace

// gSysCfg must be set before the first call; later changes to the store don't reach these values.
const LayoutKeys& LayoutKeys::Get() {
    static const LayoutKeys keys(*gSysCfg);
    return keys;
}

// Every key in table order, so that a computed default sees the keys above it as read.
LayoutKeys::LayoutKeys(const IniConfig& ini) {
// The member's name doubles as the key text, so renaming a member also renames its key.
#define TV_LAYOUT_KEY(type, sectionName, name, ...) \
    name = Read(ini, section::sectionName, #name, layout::type{__VA_ARGS__});
#include "library/common/LayoutKeyTable.h"
#undef TV_LAYOUT_KEY
}

}  // namespace tavlin
