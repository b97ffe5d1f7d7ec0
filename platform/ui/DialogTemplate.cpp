/*
 * Keeps the dialog templates by id and language and works out the pixel size of dialog units.
 * Registering and finding templates share one map guarded by gMutex; BaseUnitsOf measures a font,
 * and MapDialogRect scales a rectangle by that measure.
 */
#include "platform/ui/DialogTemplate.h"

#include <map>
#include <mutex>

#include "platform/gdi/Dc.h"
#include "platform/ui/StringTable.h"

namespace ui {
namespace {

std::mutex gMutex;
// By id, then by language (0: any language).
std::map<uint32_t, std::map<uint16_t, DialogTemplate>>& Templates() {
    static std::map<uint32_t, std::map<uint16_t, DialogTemplate>> templates;
    return templates;
}

constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

BaseUnits MeasureFont(const gdi::Font& font) {
    gdi::Dc dc;
    dc.SelectFont(font);
    gdi::TextMetrics metrics;
    dc.GetTextMetrics(metrics);
    const int32_t width = dc.GetTextExtent(kLetters).cx;
    // Dividing the width of 52 letters by 26 gives twice the average, and (n + 1) / 2 rounds it:
    // 338 gives 13, then 7 for an average of 6.5.
    return BaseUnits{(width / 26 + 1) / 2, metrics.tmHeight};
}

}  // namespace

void AddDialogTemplates(std::span<const DialogTemplate> templates, uint16_t language) {
    std::lock_guard<std::mutex> lock(gMutex);
    // The copy holds views only, so the texts and item arrays must outlive the map.
    for (const DialogTemplate& dialog : templates) Templates()[dialog.id][language] = dialog;
}

// The pointer stays valid after the lock is released, since map nodes do not move and none are
// erased. Registering the same id and language again overwrites the template it points to.
const DialogTemplate* FindDialogTemplate(uint32_t id) {
    const uint16_t language = GetStringLanguage();
    std::lock_guard<std::mutex> lock(gMutex);
    auto found = Templates().find(id);
    if (found == Templates().end() || found->second.empty()) return nullptr;
    for (const uint16_t wanted : {language, uint16_t{0}, kLanguageChinese}) {
        if (auto copy = found->second.find(wanted); copy != found->second.end()) return &copy->second;
    }
    // With none of the wanted languages present, the lowest language number is taken.
    return &found->second.begin()->second;
}

BaseUnits BaseUnitsOf(const std::string& fontFace, uint16_t pointSize) {
    gdi::Font font;
    if (!font.CreatePointFont(pointSize * 10, fontFace)) return MeasureFont(gdi::Font::Default());
    return MeasureFont(font);
}

BaseUnits BaseUnitsOf(const DialogTemplate& dialog) {
    if (!(dialog.style & DS_SETFONT)) return MeasureFont(gdi::Font::Default());
    return BaseUnitsOf(std::string(dialog.fontFace), dialog.pointSize);
}

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    // Half the divisor is added to the magnitude and the sign is put back afterwards: -7 * 1 / 2
    // gives (7 + 1) / 2 = 4, so -4.
    const int64_t half = (c < 0 ? -static_cast<int64_t>(c) : c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -static_cast<int64_t>(c) : c);
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

win::RECT MapDialogRect(const win::RECT& units, BaseUnits base) {
    // Edges are scaled, not sizes: with cx 6, edges 10 and 210 become 15 and 315.
    return win::RECT{MulDiv(units.left, base.cx, 4), MulDiv(units.top, base.cy, 8), MulDiv(units.right, base.cx, 4),
                     MulDiv(units.bottom, base.cy, 8)};
}

}  // namespace ui
