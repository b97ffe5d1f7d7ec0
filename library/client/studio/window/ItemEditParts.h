#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/win/Types.h"

namespace ui {
class Wnd;
}

namespace tavlin {

class ItemEditCtrl;
class ItemInfo;

// The subtitle edit of a slot of the movie's animation row. The movie editor registers its own;
// until then a plain edit stands in.
class ISubtitleEdit {
public:
    static constexpr int32_t kHintStringId = 200;
    static constexpr uint32_t kMaxTextBytes = 30;  // counted as CountTextBytes does

    virtual ~ISubtitleEdit() = default;
    // A child edit of the slot at `rect` that shows the hint while empty; every change of its text
    // calls the slot's UpdateSubtitleTip.
    virtual bool Create(const win::RECT& rect, ItemEditCtrl* owner) = 0;
    // The text, or the hint when it is empty.
    virtual void SetText(const std::string& text) = 0;
    // The hint again.
    virtual void Reset() = 0;
    virtual bool IsShowingHint() const = 0;
    // Empty while the hint shows.
    virtual std::string GetText() const = 0;
    virtual ui::Wnd& Window() = 0;
};

// The small information box of one animation of the row. The movie editor registers its own;
// until then the info button shows nothing.
class IAnimationInfoBox {
public:
    virtual ~IAnimationInfoBox() = default;
    virtual bool Create(ui::Wnd* parent) = 0;
    // Fills the box for the animation and shows it.
    virtual void Show(int32_t index, const ItemInfo* item) = 0;
    virtual ui::Wnd& Window() = 0;
};

// Where the movie editor registers the makers of both; an empty maker gives the stand-in.
struct ItemEditParts {
    std::function<std::unique_ptr<ISubtitleEdit>()> makeSubtitleEdit;
    std::function<std::unique_ptr<IAnimationInfoBox>()> makeInfoBox;
};

ItemEditParts& GetItemEditParts();
// The registered subtitle edit or the stand-in; the registered info box or null.
std::unique_ptr<ISubtitleEdit> MakeSubtitleEdit();
std::unique_ptr<IAnimationInfoBox> MakeAnimationInfoBox();

}  // namespace tavlin
