#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Wnd.h"

namespace tavlin {

// A vertical accordion of sections: header buttons stacked at the top and bottom, and the selected
// section's content taking the height between them. The bar owns every header and content window.
class ControlBar : public ui::Wnd {
public:
    struct Section {
        int32_t value = 0;
        int32_t index = 0;
        std::unique_ptr<ui::Button> header;
        std::unique_ptr<ui::Wnd> content;
    };

    std::string_view GetRuntimeClassName() const override { return "ControlBar"; }
    bool Create(const win::RECT& rect, ui::Wnd* parent, win::UINT id);

    // The content (made with new, a child of the bar) becomes the bar's. Returns the section's index;
    // the existing one when a header has the control id already (the content stays the caller's);
    // -1 when the header cannot be made (the content is destroyed and freed).
    int32_t AddSection(ui::Wnd* content, const std::string& caption, int32_t value, win::UINT controlId,
                       int32_t skinId);
    void SelectSection(const Section& section);
    // By control id (ignored when no header has it) or by index.
    void Select(int32_t value, bool byControlId);
    void RemoveSection(int32_t value, bool byControlId);

    int32_t GetSelected() const { return mSelected; }
    const std::vector<Section>& GetSections() const { return mSections; }

    int32_t mHeaderHeight = 50;
    int32_t mGap = 1;

protected:
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
    void OnSize(win::UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnDestroy() override;

private:
    // The section with the header control id (or the index); end() when none.
    std::vector<Section>::iterator Find(int32_t value, bool byControlId);
    void Layout();

    std::vector<Section> mSections;
    int32_t mSelected = 0;
};

}  // namespace tavlin
