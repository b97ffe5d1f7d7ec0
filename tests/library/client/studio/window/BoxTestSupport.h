#pragma once

#include <functional>
#include <string>

#include "library/client/ui/DialogManager.h"
#include "library/common/Event.h"
#include "library/common/EventType.h"
#include "library/common/UserInfo.h"
#include "tests/library/client/net/LinkTestSupport.h"
#include "tests/library/client/session/SessionTestSupport.h"

namespace tavlin::test {

// The session fixture (headless display, the program's Chinese strings, empty hooks) with a signed-in
// member of 100 points, a log of the user-interface and logic channels, a callback that sees each of
// their events during its delivery, and the events in use at the start.
class BoxFixture : public SessionTest<> {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        UserInfo& user = UserInfo::GetInstance();
        user.mAccountName = "ann";
        user.mAccountId = 1000;
        user.mTokens = 100;
        mInUseAtStart = InUse();
    }
    void TearDown() override {
        DialogManager::GetInstance().DestroyAllDialogs();
        SessionTest::TearDown();
    }
    int Count(int32_t channel, int32_t code) const { return mEvents.Count(channel, code); }

    EventLog mEvents{mApp.dispatcher, {EventType::Logic, EventType::UserInterface}};
    std::function<void(Event*)> mOnEvent;
    EventProbe mUiProbe{mApp.dispatcher, EventType::UserInterface, [this](Event* e) { if (mOnEvent) mOnEvent(e); }};
    EventProbe mLogicProbe{mApp.dispatcher, EventType::Logic, [this](Event* e) { if (mOnEvent) mOnEvent(e); }};
    // Events taken from the pool and not given back.
    static int32_t InUse() { return Event::PoolSize() - Event::FreeCount(); }
    int32_t mInUseAtStart = 0;
};

}  // namespace tavlin::test
