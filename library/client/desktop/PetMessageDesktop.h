#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/Types.h"

namespace tavlin {

struct PetMessageItem;
class PetMessageView;

// Told what became of a message window's page and when the window has finished (closed, or faded
// out); the window passes itself.
class PetMessageViewObserver {
public:
    virtual ~PetMessageViewObserver() = default;
    virtual void OnViewComplete(PetMessageView*) {}
    virtual void OnViewError(PetMessageView*) {}
    virtual void OnViewClose(PetMessageView*) {}
};

// One message window as the pet message logic drives it: the pool's message window, or a fake in
// tests. Main thread only.
class PetMessageView {
public:
    virtual ~PetMessageView() = default;
    // Null stops the notices.
    virtual void SetObserver(PetMessageViewObserver* observer) = 0;
    virtual void SetItem(const std::shared_ptr<PetMessageItem>& item) = 0;
    virtual std::shared_ptr<PetMessageItem> GetItem() const = 0;
    // Loads the message's page through the member's redirect address.
    virtual bool NavigateHtml(int32_t messageId) = 0;
    // 0 hides the count of further messages.
    virtual void SetMessageCount(int32_t count) = 0;
    virtual void FadeIn() = 0;
    virtual void FadeOut() = 0;
    virtual void SetHoldingTime(int32_t milliseconds) = 0;
    // The member replied from this use of the window.
    virtual bool IsReplied() const = 0;
    // Puts the window's bottom-right corner at the point, keeping its size.
    virtual void MoveBottomRightTo(win::POINT point) = 0;
    // Stops the notices, hides the window and queues it for the pool, which destroys it in a later tick.
    virtual void Recycle() = 0;
    // Has the pool destroy the window now.
    virtual void Destroy() = 0;
    // The window, null once handed back.
    virtual win::HWND GetHwnd() const = 0;
};

// What the pet message logics do to the figures on the desktop and where their message windows
// come from: the desktop logic and the window pool, or a fake in tests.
class PetMessageDesktop {
public:
    virtual ~PetMessageDesktop() = default;
    virtual bool HasFigure(int32_t userId) = 0;
    // The figure exists and its window is visible.
    virtual bool IsFigureVisible(int32_t userId) = 0;
    // Shows or hides the figure's window when it differs; nothing without the figure.
    virtual void SetFigureVisible(int32_t userId, bool visible) = 0;
    // The animated notice over the own figure; false (nothing shown) without the own figure.
    virtual bool ShowPetNotice() = 0;
    virtual void HidePetNotice() = 0;
    virtual void PreloadPlayer(int32_t userId, const std::vector<int32_t>& itemIds, int32_t seqId) = 0;
    virtual void PlayInterprop(int32_t userId, int32_t interPropId, int32_t pictureAnimId1, int32_t pictureAnimId2,
                               int32_t soundId, const std::string& text, int32_t serial, int32_t idlePropId) = 0;
    // Stops the figure's film when it plays that prop; its end is queued as LEC::FilmFinish.
    virtual void StopInterprop(int32_t userId, int32_t interPropId) = 0;
    virtual bool IsChatPlayer(int32_t userId) = 0;
    virtual bool IsPetPlayerShow(int32_t userId) = 0;
    virtual bool GetShowSelf() = 0;
    // A message window from the pool, hidden; null when none can be had.
    virtual std::unique_ptr<PetMessageView> AcquireMessageWnd() = 0;
    // The bottom-right corner of the screen's work area.
    virtual win::POINT GetWorkAreaCorner() = 0;
};

// The desktop the logics use: the one set, else the desktop logic's.
PetMessageDesktop& GetPetMessageDesktop();
// Null returns to the desktop logic's.
void SetPetMessageDesktop(PetMessageDesktop* desktop);

}  // namespace tavlin
