#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/client/scene/Sprite.h"
#include "platform/d3d/Types.h"

namespace tavlin {

class TextureSprite;

// One line of text centred in its rectangle, drawn in the normal-sample pass.
class TextSprite : public Sprite {
public:
    explicit TextSprite(Sprite* parent);

    // Keeps at most mMaxLength display units (a non-ASCII character counts 2) of whole characters,
    // followed by "..." when cut; 0 keeps everything.
    void SetText(const std::string& text);
    RenderStrategy* GetRenderStrategy() override;
    // Not while hidden.
    bool CanRender() override;

    std::string mText;
    int32_t mMaxLength = 0;
    int32_t mFontHeight = 0;
    int32_t mFontWidth = 0;
    d3d::SIZE mTextAreaSize{};
    d3d::RECT mTextRect{};
    std::string mFontName;
    uint32_t mColor = 0xFFFFFFFF;
};

// A scene's subtitle: a text in front of a background picture, placed by a movie or an expression
// layout. Shown only while it has text.
class SubtittleSprite : public Sprite {
public:
    // Where the subtitle goes and what lies behind it.
    class SubtitleSpriteStrategy {
    public:
        virtual ~SubtitleSpriteStrategy() = default;
        virtual d3d::RECT GetRect() const = 0;
        virtual d3d::SIZE GetTextAreaSize() const = 0;
        virtual std::string GetBgImage() const = 0;
    };
    class MovieStrategy;
    class ExpressionStrategy;

    explicit SubtittleSprite(Sprite* parent);
    ~SubtittleSprite() override;

    void Attach() override;
    void Detach() override;
    void SetName(const std::string& name) override;
    std::string GetStateText() override { return GetText(); }
    bool CanRender() override;

    void SetText(const std::string& text);
    std::string GetText() const;
    void SetBgTexture(const std::string& name);
    void SetStrategy(bool expression);
    void SetRect(const d3d::RECT& rect);

    TextSprite* GetTextSprite() const { return mTextSprite; }
    TextureSprite* GetBgSprite() const { return mBgSprite; }
    const std::string& GetBgImage() const { return mBgImage; }
    const d3d::RECT& GetRect() const { return mRect; }

private:
    d3d::RECT mRect{};
    d3d::SIZE mTextAreaSize{};
    TextSprite* mTextSprite;
    TextureSprite* mBgSprite;
    std::string mBgImage;
    std::unique_ptr<SubtitleSpriteStrategy> mStrategy;
};

}  // namespace tavlin
