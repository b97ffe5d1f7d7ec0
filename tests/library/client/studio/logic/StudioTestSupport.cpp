/*
 * Builds the fixed catalogue and the signed-in link that the studio logic tests share.
 * TestCatalogue fills categories, items, scripts, introductions and backpack lists with made-up
 * records, and StudioLinkTest::SetUp hands it to a presence server, starts that server and signs
 * the link in against it. The recorder is emptied last, so a test begins with a connected link and
 * an empty event list.
 */
#include "tests/library/client/studio/logic/StudioTestSupport.h"

namespace tavlin::test {

testservice::PresenceCatalogue TestCatalogue() {
    testservice::PresenceCatalogue c;
    c.categories[CategoryType::Script] = {Category(1, 0, "故事")};
    c.categories[CategoryType::Animation] = {Category(20, 0, "舞蹈"), Category(21, 0, "运动")};
    c.categories[CategoryType::Background] = {Category(30, 0, "城市")};
    c.categories[CategoryType::Aspect] = {Category(10, 0, "上衣", 5), Category(11, 10, "T恤", 6),
                                          Category(12, 0, "帽子", 7)};
    c.categories[CategoryType::BodyCard] = {Category(40, 0, "动物")};
    c.categories[CategoryType::Expression] = {Category(50, 0, "开心")};
    // Template ids run from 2000 to 2029, all in category 10, subcategory 11, for body type 1.
    for (int32_t i = 0; i < 30; ++i) c.items.push_back({4, 10, 11, 1, CatalogueRecord(2000 + i, "top")});
    c.items.push_back({4, 12, 0, 0, CatalogueRecord(2100, "hat", 8)});
    for (int32_t i = 0; i < 4; ++i) c.items.push_back({2, 20, 0, 1, CatalogueRecord(3000 + i, "dance")});
    for (int32_t i = 0; i < 4; ++i) c.items.push_back({2, 20, 0, 2, CatalogueRecord(3100 + i, "dance")});
    c.items.push_back({2, 21, 0, 0, CatalogueRecord(3200, "run")});
    c.items.push_back({3, 30, 0, 0, CatalogueRecord(4000, "street")});
    c.items.push_back({5, 40, 0, 0, CatalogueRecord(5000, "cat")});
    c.items.push_back({6, 0, 0, 1, CatalogueRecord(6000, "face")});
    c.items.push_back({8, 50, 0, 0, CatalogueRecord(8000, "smile")});
    ScriptItemInfo script;
    script.mediaId = 900;
    script.title = "story";
    c.scripts.push_back({1, script});
    c.intros = {IntroInfo{5, "上衣", "tops", "", "", ""}, IntroInfo{6, "T恤", "t-shirts", "", "", ""}};
    // A backpack record keeps the template id of its catalogue item but gets an id of its own:
    // 70001 is one owned piece of template 2000.
    ItemInfo owned = CatalogueRecord(2000, "top");
    owned.id = 70001;
    ItemInfo other = CatalogueRecord(2001, "top");
    other.id = 70002;
    c.packAspects = {{owned, 1}, {other, 0}};
    ItemInfo card = CatalogueRecord(5000, "cat");
    card.id = 70003;
    c.packBodyCards = {card};
    return c;
}

void StudioLinkTest::SetUp() {
    LoopbackTest::SetUp();
    Helper::SetStringResourceSource(
        [](int32_t id) { return id == 226 ? std::string("换装") : "string " + std::to_string(id); });
    testservice::PresenceScript script;
    script.accountId = 1000;
    script.sessionId = "ab";
    script.catalogue = TestCatalogue();
    mServer = std::make_unique<testservice::PresenceServer>(script);
    ASSERT_TRUE(mServer->Start());
    // A fatal failure inside the helper returns only from the helper, so the macro is needed to
    // end SetUp too.
    ASSERT_NO_FATAL_FAILURE(ConnectSignedIn(mApp.dispatcher, mLink, *mServer, script, kWaitMs));
    // Drops whatever the sign-in caused, so that counts start at zero in each test.
    mRecorder.seen.clear();
}

}  // namespace tavlin::test
