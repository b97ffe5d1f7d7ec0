/*
 * Fills the introduction panel from logic events. The panel registers for them when constructed,
 * before its child windows exist; Handle picks out the one code it wants, and OnUpdataIntroInfo
 * either hides the panel or fills the texts, picture and link and shows it. The picture object
 * lives as long as the panel, while its window comes and goes with CreateChildren and
 * DestroyChildren.
 */
#include "library/client/studio/window/IntroPanel.h"

#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/session/SessionHooks.h"
#include "library/client/ui/DynamicImage.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/Assert.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Constants.h"

namespace tavlin {

IntroPanel::IntroPanel() : mImage(std::make_unique<DynamicImage>()) {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
}

IntroPanel::~IntroPanel() {
    // Unregistering comes first, so no event reaches the panel while its members are being taken
    // down.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    if (mImage && mImage->GetSafeHwnd()) mImage->DestroyWindow();
    mImage.reset();
}

void IntroPanel::CreateChildren() {
    const LayoutKeys& keys = LayoutKeys::Get();
    WndMethod::CreateStatic(mName, keys.INTRO_NAME_RECT, this, kNameId, 0, kLabelSkinId, win::WS_CHILD | win::WS_VISIBLE);
    WndMethod::CreateStatic(mDescription, keys.INTRO_DESCRIPTION_RECT, this, kDescriptionId, 0, kLabelSkinId,
                            win::WS_CHILD | win::WS_VISIBLE);
    // A static control reports clicks only with SS_NOTIFY, and the link needs them.
    WndMethod::CreateStatic(mLink, keys.INTRO_URL_RECT, this, kLinkId, 0, kLinkSkinId,
                            win::WS_CHILD | win::WS_VISIBLE | ui::SS_NOTIFY);
    const win::RECT imageRect = keys.INTRO_IMAGE_RECT;
    mImage->Create(&imageRect, this);
}

void IntroPanel::DestroyChildren() {
    for (ui::Wnd* child : {static_cast<ui::Wnd*>(&mName), static_cast<ui::Wnd*>(&mDescription),
                           static_cast<ui::Wnd*>(&mLink), static_cast<ui::Wnd*>(mImage.get())}) {
        // The picture's pointer may be null, unlike the addresses of the members, hence the test
        // before the handle is asked for.
        if (child && child->GetSafeHwnd()) child->DestroyWindow();
    }
}

void IntroPanel::Handle(Event* event) {
    if (event->GetType() != EventType::Logic || event->GetCode() != LEC::UpdataIntroInfo) return;
    TV_LOG_EVENT_BEGIN(LEC::UpdataIntroInfo);
    OnUpdataIntroInfo(event);
    TV_LOG_EVENT_END(LEC::UpdataIntroInfo);
}

void IntroPanel::OnUpdataIntroInfo(Event* event) {
    const IntroInfo* introInfo = PointerParam<IntroInfo>(event->GetUserData());
    if (!introInfo) {
        TV_LOG_ERROR("introInfo is null ");
        return;
    }
    // Id 0 hides the panel and leaves the former texts and link in place; the next introduction
    // overwrites them.
    if (introInfo->id == 0) {
        ShowWindow(win::SW_HIDE);
        return;
    }
    if (!introInfo->imagePath.empty()) {
        // IsWindowVisible also counts the parents, so it is false while the panel itself is
        // hidden, even for a picture that was left shown.
        if (!mImage->IsWindowVisible()) mImage->ShowWindow(win::SW_SHOW);
        mImage->SetImageUrl(introInfo->imagePath);
    } else {
        TV_ASSERT(false && "没图");
        mImage->ShowWindow(win::SW_HIDE);
    }
    mName.SetWindowText(introInfo->name);
    mDescription.SetWindowText(introInfo->description);
    mLink.SetWindowText(introInfo->urlText);
    SetLinkTarget(introInfo->url);
    // Shown last, so the panel appears with the new contents already in it.
    ShowWindow(win::SW_SHOW);
}

void IntroPanel::SetLinkTarget(const std::string& target) {
    // Only a page of the site gets a link; the address is made at the click with the session of then.
    if (Helper::MakeRedirectUrl(target).empty()) {
        mLinkTarget.clear();
        // Taking the command away keeps a click from opening the page of the previous
        // introduction.
        mLink.SetCommand(nullptr);
        return;
    }
    mLinkTarget = target;
    mLink.SetCommand(std::make_unique<HyperStaticRedirectCmd>(target, [](const std::string& address) {
        OpenWebAddress(address);
        return true;
    }));
}

}  // namespace tavlin
