/*
 * Spreads a text over a fixed stack of one-line statics. Create keeps the line settings and lets
 * the panel base make the window, which calls CreateChildren to build the statics. SetText breaks
 * the text by width with BreakLines and hides the statics left over, while SetCenteredText splits
 * only at line breaks and blanks the statics around the text.
 */
#include "library/client/ui/MultiStatic.h"

#include <algorithm>

#include "library/client/ui/WndMethod.h"
#include "library/common/TextHelpers.h"
#include "platform/ui/Constants.h"
#include "platform/win/Constants.h"

namespace tavlin {

namespace {

constexpr int32_t kFontPointTenths = 85;
constexpr const char* kFontFace = "宋体";

}  // namespace

bool MultiStatic::Create(int32_t lineCount, win::DWORD lineStyle, const win::RECT& rect, ui::Wnd* parent,
                         win::UINT id, int32_t panelSkinId, int32_t lineSkinId) {
    // These have to be set before PanelWnd::Create, because the window's creation message already
    // runs CreateChildren, which reads them.
    mLineCount = lineCount;
    mLineStyle = lineStyle;
    mLineSkinId = lineSkinId;
    return PanelWnd::Create(rect, parent, id, panelSkinId, win::WS_CHILD | win::WS_VISIBLE);
}

void MultiStatic::CreateChildren() {
    mFont.CreatePointFont(kFontPointTenths, kFontFace);
    if (mLineCount < 1) return;
    const win::RECT client = GetClientRect();
    // Whole pixels only: a panel 100 high with 3 lines gives 33 each and leaves 1 pixel free at
    // the bottom. The check above keeps a count of 0 from reaching this division.
    const int32_t height = client.Height() / mLineCount;
    for (int32_t i = 0; i < mLineCount; ++i) {
        auto line = std::make_unique<ui::Static>();
        WndMethod::CreateStatic(*line, {0, i * height, client.Width(), height + i * height}, this,
                                static_cast<uint32_t>(i + 1), 0, mLineSkinId, mLineStyle);
        if (line->GetSafeHwnd()) line->SendMessage(ui::WM_SETFONT, reinterpret_cast<win::WPARAM>(&mFont), 1);
        mLines.push_back(std::move(line));
    }
}

void MultiStatic::DestroyChildren() {
    for (auto& line : mLines) line->DestroyWindow();
    mLines.clear();
}

std::vector<std::string> MultiStatic::BreakLines(const std::string& text, int32_t lineWidth) {
    // At least 2, so that a character of width 2 fits on an empty line.
    const int32_t width = std::max(lineWidth, 2);
    std::vector<std::string> lines(1);
    int32_t used = 0;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\n') {
            lines.emplace_back();
            used = 0;
            ++i;
            continue;
        }
        const TextChar c = FirstTextChar(std::string_view(text).substr(i));
        const auto cost = static_cast<int32_t>(c.width);
        // The character that would overflow starts the next line whole. At width 4, "abc中d" has
        // used 3 when the wide character adds 2, so the lines are "abc" and "中d". An empty text
        // still gives one empty line.
        if (used + cost > width) {
            lines.emplace_back();
            used = 0;
        }
        lines.back().append(text, i, c.length);
        used += cost;
        i += c.length;
    }
    return lines;
}

void MultiStatic::SetText(const std::string& text) {
    const std::vector<std::string> lines = BreakLines(text, mLineWidth);
    for (size_t j = 0; j < mLines.size(); ++j) {
        ui::Static& line = *mLines[j];
        if (!line.GetSafeHwnd()) continue;
        if (j < lines.size()) {
            line.SetWindowText(lines[j]);
            if (!line.IsWindowVisible()) line.ShowWindow(win::SW_SHOW);
        } else {
            line.SetWindowText("");
            if (line.IsWindowVisible()) line.ShowWindow(win::SW_HIDE);
        }
    }
}

void MultiStatic::SetCenteredText(const std::string& text) {
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == '\n') {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    const size_t count = pieces.size();
    // Half of the spare statics go above the text, rounded down: 2 pieces in 5 statics start at
    // index 1. With more pieces than statics the offset is 0 and the last pieces are not shown.
    const size_t offset = count < mLines.size() ? (mLines.size() - count) / 2 : 0;
    for (size_t i = 0; i < mLines.size(); ++i) {
        if (!mLines[i]->GetSafeHwnd()) continue;
        mLines[i]->SetWindowText(i >= offset && i < offset + count ? pieces[i - offset] : std::string());
    }
}

}  // namespace tavlin
