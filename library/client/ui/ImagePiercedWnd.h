#pragma once

#include <memory>
#include <string>
#include <vector>

#include "library/client/scene/ISceneSpriteObserver.h"
#include "library/client/ui/PiercedWnd.h"
#include "library/client/ui/WndDrawStrategy.h"

namespace tavlin {

// A layered window whose picture is composed from draw items (skin pictures, shadowed texts).
class ImagePiercedWnd : public PiercedWnd {
public:
    // One item's picture and where it goes.
    struct DrawnImage {
        int32_t x = 0;
        int32_t y = 0;
        std::unique_ptr<gdi::Image> image;
    };

    std::string_view GetRuntimeClassName() const override { return "ImagePiercedWnd"; }

    // Items are kept for the window object's life and drawn in the order added.
    void AddDrawItem(std::shared_ptr<WndDrawStrategy> item) { mDrawItems.push_back(std::move(item)); }
    // Redraws every item and pushes the result; nothing is pushed when it comes out empty.
    void UpdateFrame();
    // Pushes a finished picture at full constant alpha.
    void UpdateImage(gdi::Image& frame);
    // The items' pictures and the size of their union.
    bool CollectImages(std::vector<DrawnImage>& images, gdi::Size& size);
    bool DoDrawItems(gdi::Image& frame, std::vector<DrawnImage>& images);

private:
    std::vector<std::shared_ptr<WndDrawStrategy>> mDrawItems;
};

// The name tag that floats centred over a figure's head on the desktop.
class SceneNameWnd : public ImagePiercedWnd, public ISceneSpriteObserver {
public:
    static constexpr int32_t kIconColorSkinId = 211;
    static constexpr int32_t kIconMaskSkinId = 212;
    static constexpr int32_t kSmallIconColorSkinId = 163;
    static constexpr int32_t kSmallIconMaskSkinId = 164;
    static constexpr int32_t kIconSide = 20;

    std::string_view GetRuntimeClassName() const override { return "SceneNameWnd"; }

    // An icon of 20 x 20 and the name right of it, their middles on one line.
    bool CreateIconText(const std::string& name);
    bool CreateIcon();
    bool CreateText(const std::string& name);

    void OnSceneSpriteMove(const dx::D3DXVECTOR2& headPoint, const dx::D3DXVECTOR2& move) override;
    void OnSceneSpriteShow(bool shown) override;

    // Half away from zero.
    static int32_t Round(float value);

private:
    std::shared_ptr<ImageDrawStrategy> AddIcon(int32_t colorSkinId, int32_t maskSkinId, int32_t side);
    std::shared_ptr<TextDrawStrategy> AddText(const std::string& name, int32_t left);
};

}  // namespace tavlin
