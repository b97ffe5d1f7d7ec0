#pragma once

#include <cstdint>

#include "library/client/desktop/PetMessageDesktop.h"
#include "library/client/desktop/PetMessageLogic.h"
#include "library/common/Task.h"

namespace tavlin {

// The states of a pet message logic. A state is entered through ChangeState, which calls its Start;
// Update runs when the queue changed, OnEvent for every event the logic receives. A state that
// watches the message window is its observer until it stops watching.
class PetMessageLogic::MessageState {
public:
    virtual ~MessageState() = default;
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnEvent(Event*) {}
    // What UEC::IsPetMessageIdle answers in this state.
    virtual int32_t GetIdleness() const { return 1; }

    PetMessageLogic* mPetMessageLogic = nullptr;
};

// The host waits for a message; one that arrives shows the notice, a replay or reply goes straight on.
class PetMessageLogic::HostWaitingState : public MessageState {
public:
    void Start() override;
    void Update() override;
    int32_t GetIdleness() const override { return 0; }
};

// A visitor takes every item at once.
class PetMessageLogic::VistorWaitingState : public HostWaitingState {
public:
    void Start() override;
    void Update() override { Start(); }
};

// The notice stands over the own figure until it is clicked.
class PetMessageLogic::ShowPetMessageState : public MessageState {
public:
    void Start() override;
    void OnEvent(Event* event) override;
    int32_t GetIdleness() const override { return 2; }
};

// Takes the next item, with a message window when it has a page.
class PetMessageLogic::ShowPetMessageWndState : public MessageState {
public:
    void Start() override;
};

// The window stays until it is closed, replied in, or its hold ends.
class PetMessageLogic::HoldingMessageWndState : public MessageState, public PetMessageViewObserver {
public:
    ~HoldingMessageWndState() override;
    void Start() override;
    void Update() override;
    void OnEvent(Event* event) override;
    int32_t GetIdleness() const override { return 0; }
    void OnViewClose(PetMessageView* view) override;
};

// Waits for the preload and the window's page, in either order, then enters T; after
// kPrePlayTimeoutMs it enters T with what it has.
template <class T>
class PetMessageLogic::PrePlayState : public MessageState, public PetMessageViewObserver, public ITask {
public:
    ~PrePlayState() override;
    void Start() override;
    void OnEvent(Event* event) override;
    void OnViewComplete(PetMessageView*) override { OnWndReady(); }
    void OnViewError(PetMessageView*) override { OnWndReady(); }
    void OnViewClose(PetMessageView*) override { OnWndReady(); }
    // The time-out.
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

    bool mWndReady = false;
    bool mPreloaded = false;
    int32_t mSeqId = 0;
    int32_t mTimeoutTaskId = 0;

private:
    void OnWndReady();
};

// The figure performs the current item; the window fades in with it.
class PetMessageLogic::PlayPetItemState : public MessageState, public PetMessageViewObserver {
public:
    ~PlayPetItemState() override;
    void Start() override;
    void OnEvent(Event* event) override;
    virtual void OnPlayedWithWnd();
    virtual void OnPlayedWithoutWnd();
    void OnViewClose(PetMessageView* view) override;

    int32_t mUserId = 0;
    int32_t mSeqId = 0;

private:
    // The film ended (or never started): the figure's visibility back, then the next state.
    void OnPlayed();
};

class PetMessageLogic::VistorPlayPetItemState : public PlayPetItemState {
public:
    void OnPlayedWithWnd() override {}
    void OnPlayedWithoutWnd() override;
};

}  // namespace tavlin
