/*
 * Draws text laid out for a reference size onto a target of another size. DrawTextA forms a key
 * from the face name and all the sizes, takes the matching font from GetDxFont, scales the
 * rectangle and draws. Fonts are created on first use and kept in mDxFonts.
 */
#include <cstring>

#include "library/client/resource/DxLog.h"
#include "library/client/render/RenderEngine.h"
#include "library/common/ConfigInstance.h"
#include "platform/gdi/Types.h"

namespace tavlin {

FontRef RenderEngine::GetDxFont(const DxFontKey& key) {
    if (auto found = mDxFonts.find(key); found != mDxFonts.end()) return found->second;
    FontRef dxFont;
    // A reference size with a zero side ends in a null font. This guards the divisions below and
    // also those in DrawTextA, which returns before scaling when it gets no font.
    if (!mDevice || key.mRefSize.cx == 0 || key.mRefSize.cy == 0) return dxFont;
    dx::D3DXFONT_DESCA font_desc;
    // Multiplying first keeps the precision of the integer division: height 20, target 900 and
    // reference 600 give 20 * 900 / 600 = 30, while 900 / 600 first would give 1 and a height of
    // 20.
    font_desc.Height = static_cast<int32_t>(key.mHeight * static_cast<uint32_t>(key.mTargetSize.cy) /
                                            static_cast<uint32_t>(key.mRefSize.cy));
    font_desc.Width = key.mWidth * static_cast<uint32_t>(key.mTargetSize.cx) / static_cast<uint32_t>(key.mRefSize.cx);
    font_desc.Weight = static_cast<UINT>(gSysCfg->GetInt("SystemFont", "Weight", 500));
    font_desc.MipLevels = 0;
    font_desc.Italic = d3d::FALSE;
    font_desc.CharSet = 1;
    // Face names longer than the description holds are cut to 31 bytes.
    std::strncpy(font_desc.FaceName, key.mFaceName.c_str(), sizeof(font_desc.FaceName) - 1);
    const HRESULT hr = dx::D3DXCreateFontIndirect(mDevice.Get(), &font_desc, &dxFont);
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "D3DXCreateFontIndirect(mDevice, &font_desc, &dxFont)");
    if (!dxFont) {
        TV_LOG_ERROR("dxFont" << "is null");
        return dxFont;
    }
    // Only a created font is stored, so a failed creation is tried again on the next call.
    mDxFonts.emplace(key, dxFont);
    return dxFont;
}

HRESULT RenderEngine::DrawTextA(const char* text, const RECT& rect, SIZE refSize, SIZE targetSize, uint32_t height,
                                uint32_t width, DWORD format, D3DCOLOR color, const char* faceName) {
    // A std::string must not be built from a null pointer, so a null face name becomes an empty
    // one.
    const DxFontKey key{faceName ? faceName : "", refSize, targetSize, height, width};
    FontRef font = GetDxFont(key);
    if (!font) {
        TV_LOG_ERROR("font" << "is null");
        return d3d::E_FAIL;
    }
    // Each edge is scaled by target over reference: left 100 with widths 1200 and 800 becomes 1200
    // * 100 / 800 = 150.
    RECT scaled{targetSize.cx * rect.left / refSize.cx, targetSize.cy * rect.top / refSize.cy,
                targetSize.cx * rect.right / refSize.cx, targetSize.cy * rect.bottom / refSize.cy};
    // The length -1 means the text ends at its null character. The call returns the text height,
    // and 0 means failure.
    return font->DrawTextA(nullptr, text, -1, &scaled, format | gdi::DT_SINGLELINE, color) != 0 ? d3d::S_OK : d3d::E_FAIL;
}

}  // namespace tavlin
