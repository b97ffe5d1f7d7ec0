/*
 * Runs a vertical accordion in which the selected section's content opens between header buttons.
 * Adding, removing or selecting a section, clicking a header and resizing the bar lead to Layout,
 * which places the child windows anew from the section list and the selected index. A click
 * arrives as a command with the header's control id, which Find turns back into a section. The
 * stored index of a section has to equal its position in the list.
 */
#include "library/client/ui/ControlBar.h"

#include <algorithm>

#include "library/client/ui/WndMethod.h"
#include "library/common/Logger.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr const char* kHeaderFace = "宋体";
constexpr int32_t kHeaderPointTenths = -90;
constexpr gdi::ColorRef kWindowColor = gdi::Rgb(255, 255, 255);

void Place(ui::Wnd& wnd, int32_t x, int32_t y, int32_t width, int32_t height) {
    win::SetWindowPos(wnd.GetSafeHwnd(), nullptr, x, y, width, height, win::SWP_NOZORDER);
}

}  // namespace

bool ControlBar::Create(const win::RECT& rect, ui::Wnd* parent, win::UINT id) {
    if (CreateEx(0, ui::AfxRegisterWndClass(win::CS_DBLCLKS), "ControlBar", win::WS_CHILD | win::WS_VISIBLE, rect,
                 parent ? parent->GetSafeHwnd() : nullptr, id)) {
        return true;
    }
    TV_LOG_ERROR("fail");
    return false;
}

int32_t ControlBar::AddSection(ui::Wnd* newContent, const std::string& caption, int32_t value,
                               win::UINT controlId, int32_t skinId) {
    // This check comes before the unique_ptr takes the content, so a duplicate id returns without
    // freeing it.
    if (auto found = Find(static_cast<int32_t>(controlId), true); found != mSections.end()) return found->index;
    std::unique_ptr<ui::Wnd> content(newContent);
    auto header = std::make_unique<ui::Button>();
    const win::RECT client = GetClientRect();
    if (!header->Create(caption, win::WS_CHILD | win::WS_VISIBLE | ui::BS_CENTER | ui::BS_VCENTER,
                        {0, 0, client.Width(), mHeaderHeight}, this, controlId)) {
        if (content) content->DestroyWindow();
        return -1;
    }
    if (skinId != 0) WndMethod::SkinButton(header->GetSafeHwnd(), skinId);
    gdi::Font font;
    font.CreatePointFont(kHeaderPointTenths, kHeaderFace);
    header->SendMessage(ui::WM_SETFONT, reinterpret_cast<win::WPARAM>(&font), 0);
    // The new section goes to the end, so its index is the current count. The selection starts at
    // 0, which opens the first section as soon as it is added.
    const int32_t index = static_cast<int32_t>(mSections.size());
    mSections.push_back(Section{value, index, std::move(header), std::move(content)});
    Layout();
    return index;
}

void ControlBar::SelectSection(const Section& section) { Select(section.index, false); }

void ControlBar::Select(int32_t value, bool byControlId) {
    auto found = Find(value, byControlId);
    if (found == mSections.end()) return;
    mSelected = found->index;
    Layout();
}

void ControlBar::RemoveSection(int32_t value, bool byControlId) {
    auto found = Find(value, byControlId);
    if (found == mSections.end()) return;
    // Later sections move up one place and their indexes follow: removing 1 from 0, 1, 2 leaves 0
    // and 1. The removed section is decremented too, which has no effect as it is erased below.
    for (auto it = found; it != mSections.end(); ++it) --it->index;
    found->header->DestroyWindow();
    if (found->content) found->content->DestroyWindow();
    mSections.erase(found);
    // Keeps the selection inside the list: when the last of three sections is selected and
    // removed, 2 becomes 1. An emptied list gives 0.
    mSelected = std::min(mSelected, std::max(static_cast<int32_t>(mSections.size()) - 1, 0));
    Layout();
}

std::vector<ControlBar::Section>::iterator ControlBar::Find(int32_t value, bool byControlId) {
    return std::find_if(mSections.begin(), mSections.end(), [&](const Section& section) {
        return byControlId ? section.header->GetDlgCtrlID() == value : section.index == value;
    });
}

// With three sections, the default sizes, a client height of 353 and section 1 selected, step is
// 51 and rest is 200. Headers 0 and 1 go to 0 and 51, the content to 102 with height 200, and
// header 2 to 102 + 200 = 302.
void ControlBar::Layout() {
    if (mSections.empty()) return;
    const int32_t step = mHeaderHeight + mGap;
    const int32_t n = static_cast<int32_t>(mSections.size());
    const int32_t s = mSelected;
    const win::RECT client = GetClientRect();
    const int32_t width = client.Width();
    const int32_t rest = client.Height() - step * n;
    for (int32_t i = 0; i < n; ++i) {
        Section& section = mSections[static_cast<size_t>(i)];
        Place(*section.header, 0, i <= s ? i * step : i * step + rest, width, mHeaderHeight);
        if (!section.content) continue;
        if (i == s) {
            // rest is negative when the headers need more than the bar's height; the content then
            // gets height 0.
            Place(*section.content, 0, step * (s + 1), width, std::max(rest, 0));
        } else {
            Place(*section.content, 0, 0, 0, 0);
        }
    }
}

bool ControlBar::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    auto found = Find(win::LOWORD(wParam), true);
    if (found == mSections.end()) return ui::Wnd::OnCommand(wParam, lParam);
    mSelected = found->index;
    Layout();
    return true;
}

void ControlBar::OnSize(win::UINT type, int cx, int cy) {
    ui::Wnd::OnSize(type, cx, cy);
    Layout();
}

void ControlBar::OnPaint() {
    gdi::PaintDc dc(GetSafeHwnd());
    const win::RECT bar = GetWindowRect();
    // Converts a child's screen rectangle to bar coordinates and cuts it out of the clip, so the
    // fill below does not paint over the child.
    auto exclude = [&](const ui::Wnd& wnd) {
        win::RECT rect = wnd.GetWindowRect();
        dc.ExcludeClipRect({rect.left - bar.left, rect.top - bar.top, rect.right - bar.left, rect.bottom - bar.top});
    };
    for (const Section& section : mSections) {
        exclude(*section.header);
        if (section.content) exclude(*section.content);
    }
    dc.FillSolidRect(dc.Paint().rcPaint, kWindowColor);
}

void ControlBar::OnDestroy() {
    for (Section& section : mSections) {
        // The windows go first, while their objects still exist; clearing the list then frees the
        // objects.
        section.header->DestroyWindow();
        if (section.content) section.content->DestroyWindow();
    }
    mSections.clear();
    ui::Wnd::OnDestroy();
}

}  // namespace tavlin
