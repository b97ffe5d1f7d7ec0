/*
 * Builds the hidden placeholder text of a preview window's scene and keeps a pointer to it in
 * mLoadingSprite.
 */
#include "library/client/scene/WndSceneLogic.h"

#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/TextSprite.h"

namespace tavlin {

void WndSceneLogic::CreateLoadingSprite(SceneSprite* sprite) {
    auto* text = new TextSprite(sprite);
    mLoadingSprite = text;
    text->Attach();
    // Set while mMaxLength is still 0; its 7 units would fit the later limit of 10 as well.
    text->SetText("Loading");
    text->mMaxLength = 10;
    text->mFontHeight = 10;
    text->mFontWidth = 0;
    text->mTextAreaSize = {100, 100};
    text->mTextRect = {0, 0, 100, 100};
    text->mColor = 0xFF000000;
    text->mHidden = true;  // neither updated nor drawn
}

}  // namespace tavlin
