/*
 * Shows subtitles as a pair of child sprites, the text and its background picture, under one
 * parent that keeps their rectangle and names in step. A strategy, movie or expression, supplies
 * the rectangle, the text area and the picture; SetStrategy applies it at once, and Attach applies
 * it again after setting its defaults. Detach drops both children, and the text calls then only
 * log an error.
 */
#include "library/client/scene/TextSprite.h"

#include "library/client/scene/Sprite2d.h"
#include "library/client/scene/SpriteManager.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/PositionSwapper.h"
#include "library/common/TextHelpers.h"

namespace tavlin {

namespace {

constexpr int32_t kSubtitleFontHeight = 12;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;

const IniConfig* SystemConfig() {
    ConfigInstance* config = ConfigInstance::GetInstance();
    return config ? config->GetSystemConfig() : nullptr;
}

// Through the movie position mapping (identity unless the mapping is set up otherwise).
d3d::POINT Mapped(int32_t x, int32_t y) {
    if (const MoviePositionSwapper* swapper = MoviePositionSwapper::GetInstance()) {
        return {swapper->MapX(static_cast<float>(x)), swapper->MapY(static_cast<float>(y))};
    }
    return {x, y};
}

}  // namespace

// Both corners go through the mapping, so the rectangle's place and size follow it alike.
class SubtittleSprite::MovieStrategy : public SubtitleSpriteStrategy {
public:
    d3d::RECT GetRect() const override {
        const d3d::RECT rect = gLayout.TEXT_SPRITE_RECT;
        const d3d::POINT topLeft = Mapped(rect.left, rect.top);
        const d3d::POINT bottomRight = Mapped(rect.right, rect.bottom);
        return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    }
    d3d::SIZE GetTextAreaSize() const override {
        const d3d::POINT size = Mapped(gClientConst.PREVIEW_WND_WIDTH, gClientConst.PREVIEW_WND_HEIGTH);
        return {size.x, size.y};
    }
    std::string GetBgImage() const override { return gClientConst.SUBTITLE_BACKGROUND_IMG; }
};

class SubtittleSprite::ExpressionStrategy : public SubtitleSpriteStrategy {
public:
    d3d::RECT GetRect() const override { return gClientConst.GIF_ANIMATION_SUBTITLE_RECT; }
    // The area is the preview with the subtitle strip's height added: a preview 200 high and a
    // strip from 200 to 230 give a height of 230.
    d3d::SIZE GetTextAreaSize() const override {
        const d3d::RECT rect = GetRect();
        return {gClientConst.EXPRESSION_PREVIEW_WND_WIDTH,
                gClientConst.EXPRESSION_PREVIEW_WND_HEIGHT + rect.bottom - rect.top};
    }
    std::string GetBgImage() const override { return gClientConst.EXPRESSION_SUBTITLE_BACKGROUND_IMG; }
};

TextSprite::TextSprite(Sprite* parent) : Sprite(parent) {
    const IniConfig* ini = SystemConfig();
    mFontName = ini ? ini->GetString("SystemFont", "Name", "宋体") : "宋体";
    mNormalSample = true;
    mZorder = 0.1f;
}

// The cut happens here, so a later change of mMaxLength does not touch text already set.
void TextSprite::SetText(const std::string& text) { mText = Helper::CutText(text, mMaxLength); }

bool TextSprite::CanRender() { return Sprite::CanRender() && !mHidden; }

RenderStrategy* TextSprite::GetRenderStrategy() {
    // The strategy belongs to the manager and is shared, so there is none to return until the
    // sprite has a manager.
    return mSpriteManager ? &mSpriteManager->mRenderTextStrategy : nullptr;
}

SubtittleSprite::SubtittleSprite(Sprite* parent)
    : Sprite(parent), mTextSprite(new TextSprite(this)), mBgSprite(new TextureSprite(this)) {
    const IniConfig* ini = SystemConfig();
    mTextSprite->mMaxLength = ini ? ini->GetInt("DebugOption", "SubtileMaxTextLength", 30) : 30;
    mZorder = 0.1f;
    mBgSprite->mZorder = 0.0001f;
}

SubtittleSprite::~SubtittleSprite() {
    // Children that never joined the list are still ours.
    for (Sprite* child : {static_cast<Sprite*>(mTextSprite), static_cast<Sprite*>(mBgSprite)}) {
        // An attached child is not deleted here. After Detach both pointers are null, which the
        // first test skips.
        if (child && !child->IsAttached()) delete child;
    }
}

void SubtittleSprite::Attach() {
    Sprite::Attach();
    mTextSprite->Attach();
    mTextSprite->SetName(mName + "_text");
    mTextSprite->mTextRect = mRect;
    mTextSprite->mTextAreaSize = {gClientConst.PREVIEW_WND_WIDTH, gClientConst.PREVIEW_WND_HEIGTH};
    mTextSprite->mFontHeight = kSubtitleFontHeight;
    mTextSprite->mFontWidth = 0;
    const IniConfig* ini = SystemConfig();
    mTextSprite->mColor = ini ? ini->GetDxColor("DebugOption", "subtitleTextColor", kOpaqueWhite) : kOpaqueWhite;
    mTextSprite->mZorder = 1.0f;
    mBgSprite->Attach();
    mBgSprite->SetName(mName + "_bg");
    mBgSprite->mRect = mRect;
    mBgSprite->mNormalSample = false;
    // Cleared only after both children are attached; SetText raises it for a non-empty text and
    // clears it for an empty one.
    mAttached = false;
    if (!mBgImage.empty()) mBgSprite->LoadTexture(mBgImage);
    // Runs last so that the strategy's rectangle, area and picture replace the plain values set
    // above.
    if (mStrategy) {
        mRect = mStrategy->GetRect();
        mBgSprite->mRect = mRect;
        mTextSprite->mTextRect = mRect;
        mTextSprite->mTextAreaSize = mStrategy->GetTextAreaSize();
        mBgSprite->LoadTexture(mStrategy->GetBgImage());
    }
}

// Lets go of the children without deleting them, before the base detaches. Attach uses both
// pointers unchecked, so it must not follow a Detach.
void SubtittleSprite::Detach() {
    mTextSprite = nullptr;
    mBgSprite = nullptr;
    Sprite::Detach();
}

void SubtittleSprite::SetName(const std::string& name) {
    Sprite::SetName(name);
    if (mTextSprite) mTextSprite->SetName(name + "_text");
    if (mBgSprite) mBgSprite->SetName(name + "_bg");
}

bool SubtittleSprite::CanRender() { return Sprite::CanRender() && !GetText().empty(); }

void SubtittleSprite::SetText(const std::string& text) {
    if (!mTextSprite) {
        TV_LOG_ERROR("mTextSprite is null ");
        return;
    }
    mAttached = !text.empty();
    mTextSprite->SetText(text);
}

std::string SubtittleSprite::GetText() const {
    if (!mTextSprite) {
        TV_LOG_ERROR("mTextSprite is null ");
        return {};
    }
    // This is the text as cut by TextSprite::SetText, so it may be shorter than what was passed
    // in.
    return mTextSprite->mText;
}

// The name is kept so that Attach can load it; a strategy set by then has its own picture loaded
// afterwards.
void SubtittleSprite::SetBgTexture(const std::string& name) {
    mBgImage = name;
    if (mBgSprite) mBgSprite->LoadTexture(mBgImage);
}

void SubtittleSprite::SetStrategy(bool expression) {
    if (expression) {
        mStrategy = std::make_unique<ExpressionStrategy>();
    } else {
        mStrategy = std::make_unique<MovieStrategy>();
    }
    SetRect(mStrategy->GetRect());
    mTextAreaSize = mStrategy->GetTextAreaSize();
    if (mTextSprite) mTextSprite->mTextAreaSize = mTextAreaSize;
    SetBgTexture(mStrategy->GetBgImage());
}

// The rectangle is held three times, here and in each child, so change it through this method to
// keep them equal.
void SubtittleSprite::SetRect(const d3d::RECT& rect) {
    mRect = rect;
    if (mTextSprite) mTextSprite->mTextRect = rect;
    if (mBgSprite) mBgSprite->mRect = rect;
}

}  // namespace tavlin
