#pragma once

// The demo's member on the stand-in presence server: the sample set's figure in its first outfit,
// the sample catalogue and script, the other members of the chat and the pets.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/common/IniConfig.h"
#include "tools/samplegen/SampleItems.h"
#include "tools/testservice/DemoCatalogue.h"
#include "tools/testservice/PresenceServer.h"
#include "tools/testservice/PresenceShop.h"
#include "tools/testservice/web/WebHost.h"

namespace tavlin::testservice {

constexpr int32_t kDemoAccount = 1000;
constexpr int32_t kDemoOtherMember = 2000;   // "ana"
constexpr int32_t kDemoThirdMember = 3000;   // "bo"
constexpr int32_t kDemoFourthMember = 4000;  // "cy", a pet only
constexpr int32_t kDemoFifthMember = 5000;   // "dan", a pet only
constexpr int32_t kDemoRoleNumber = 7;
constexpr const char* kDemoSession = "demo-session";
constexpr int32_t kDemoDomain = 1;

constexpr int32_t kDemoPoints = 1000;
constexpr int32_t kDemoCoins = 120;

// The demo member wears the first outfit on the default female body and owns what it wears and the
// backpack's dress-up items; the cards dress as the sample says.
inline ShopScript DemoShop(const IniConfig& sample, const PresenceCatalogue& catalogue,
                           std::vector<ItemInfo>& wearing) {
    ShopScript shop;
    shop.points = kDemoPoints;
    shop.coins = kDemoCoins;
    for (const samplegen::SampleCard& card : samplegen::ReadSampleCards(sample)) {
        shop.cardContents[card.card.templateId] = card.content;
        if (card.card.name != "fcard") continue;
        shop.defaultBody = card.content;
        shop.defaultBody.push_back(card.card);
        wearing.push_back(card.card);
    }
    shop.outfit = wearing;
    shop.owned = wearing;
    for (const PackItem& entry : catalogue.packAspects) {
        if (!shop::FindTemplate(shop.owned, entry.item.templateId)) shop.owned.push_back(entry.item);
    }
    return shop;
}

// Every record the member meets carries the name its picture shows, as the shop's do.
inline void ShowDemoNames(const IniConfig& catalogue, PresenceScript& script) {
    ShowDemoNames(catalogue, script.items);
    ShowDemoNames(catalogue, script.usingItems);
    for (auto& [member, outfit] : script.memberOutfits) ShowDemoNames(catalogue, outfit);
    ShowDemoNames(catalogue, script.chatAnimations);
    ShowDemoNames(catalogue, script.pairedChatAnimations);
    ShowDemoName(catalogue, script.idleAnimations.basic);
    ShowDemoNames(catalogue, script.idleAnimations.extras);
    ShowDemoNames(catalogue, script.shop.owned);
    ShowDemoNames(catalogue, script.shop.outfit);
    ShowDemoNames(catalogue, script.shop.defaultBody);
    for (auto& [card, content] : script.shop.cardContents) ShowDemoNames(catalogue, content);
}

// `root` holds the sample set ("sample/items.ini", "sample/catalogue.ini").
inline PresenceScript DemoPresence(const std::string& root) {
    PresenceScript script;
    const IniConfig sample(root + "/sample/items.ini");
    script.usingItems = samplegen::ReadSampleOutfit(sample, "outfit1");
    script.memberOutfits[kDemoOtherMember] = samplegen::ReadSampleOutfit(sample, "outfit2");
    script.memberOutfits[kDemoThirdMember] = samplegen::ReadSampleOutfit(sample, "outfit3");
    script.memberOutfits[kDemoFourthMember] = samplegen::ReadSampleOutfit(sample, "outfit4");
    script.memberOutfits[kDemoFifthMember] = samplegen::ReadSampleOutfit(sample, "outfit2");
    script.pets = {{kDemoOtherMember, "ana"},
                   {kDemoThirdMember, "bo"},
                   {kDemoFourthMember, "cy"},
                   {kDemoFifthMember, "dan"}};
    const auto items = samplegen::ReadSampleItems(sample);
    // Every script of the studio is the sample script; its items are the sample items.
    for (const auto& [id, item] : items) script.items.push_back(item);
    script.scriptFile = "sample/movie01.tvs";
    for (const char* name : {"wave", "dance"})
        script.chatAnimations.push_back(samplegen::FindSampleItem(items, name));
    const IniConfig catalogue(root + "/sample/catalogue.ini");
    script.catalogue = ReadDemoCatalogue(catalogue, items);
    script.shop = DemoShop(sample, script.catalogue, script.usingItems);
    script.shop.tellsBalance = true;
    script.idleAnimations.basic = samplegen::FindSampleItem(items, "idle");
    for (const char* name : {"wave", "walk"})
        script.idleAnimations.extras.push_back(samplegen::FindSampleItem(items, name));
    script.accountId = kDemoAccount;
    script.sessionId = kDemoSession;
    script.domain = DomainRsp{kDemoDomain, "skin/default", ""};
    script.role.userId = kDemoAccount;
    script.role.bodyType = 1;
    script.role.value3 = kDemoRoleNumber;
    script.role.coins = kDemoCoins;
    script.role.token = kDemoPoints;
    script.token = kDemoPoints;
    script.role.nickName = "demo";
    script.role.name = "demo";
    script.role.signature = "今天也要开心";
    script.onlineParam = OnlineParamInf{10, 5, 0, 0};
    script.coinsToken = UpdateCoinsTokenInf{kDemoCoins, kDemoPoints};
    script.followsShop = true;
    ShowDemoNames(catalogue, script);
    return script;
}

constexpr int32_t kDemoFirstMediaId = 101;

// The demo's web host: the member's sign-in and a media id for every uploaded movie.
inline void SetUpDemoWeb(WebHost& web) {
    web.SetMember(kDemoAccount, kDemoSession);
    web.SetMediaIds(kDemoFirstMediaId);
}

constexpr int32_t kDemoFaceTexture = 1900;  // the template id of a member's own face picture

// The faces made from a photo sell for their price, paid from the member's points: those of the
// shop when one is given, so that the shop and the face sale spend one balance.
inline FaceSale DemoFaceSale(const std::string& root, std::shared_ptr<MemberShop> shop = nullptr) {
    FaceSale sale;
    sale.tokens = kDemoPoints;
    if (shop) {
        sale.pay = [shop](int32_t price) {
            return shop->With([price](ShopScript& state) -> std::optional<int32_t> {
                if (state.points < price) return std::nullopt;
                state.points -= price;
                return state.points;
            });
        };
    }
    sale.textureTemplateId = kDemoFaceTexture;
    for (const auto& [id, item] : samplegen::ReadSampleItems(IniConfig(root + "/sample/items.ini"))) {
        if (item.itemType == 1 && item.part == 13) sale.prices[item.templateId] = item.price;
    }
    return sale;
}

}  // namespace tavlin::testservice
