#pragma once

// The demo's chat room with its two other members, and the pet message the demo's member gets.

#include <cstdint>
#include <map>

#include "library/client/net/PresenceRequests.h"
#include "tools/samplegen/SampleItems.h"
#include "tools/testservice/ChatServer.h"
#include "tools/testservice/DemoPresence.h"

namespace tavlin::testservice {

constexpr int32_t kDemoRoom = 1;
constexpr int32_t kDemoPetMessage = 7;

inline ChatScript DemoChat() {
    return ChatScript{
        kDemoRoom, "demo room", {{kDemoAccount, "demo"}, {kDemoOtherMember, "ana"}, {kDemoThirdMember, "bo"}}};
}

// The sample interactive prop with its picture animations and a behave text.
inline PetMessageItemInf DemoPetMessage(const std::map<int32_t, ItemInfo>& items) {
    PetMessageItemInf message;
    message.value2 = kDemoAccount;
    message.value3 = samplegen::FindSampleItem(items, "mass01").templateId;
    message.value4 = samplegen::FindSampleItem(items, "prop01").templateId;
    message.value5 = samplegen::FindSampleItem(items, "effect01").templateId;
    message.text2 = "ana 送你一个球!";
    message.value7 = kDemoPetMessage;
    return message;
}

}  // namespace tavlin::testservice
