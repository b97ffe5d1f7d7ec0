/*
 * Checks the decisions of WearLogic: given the worn items and those set aside, which records must
 * go on and which must come off. The logic does not alter the worn collection but writes its
 * answer into a WearChange, whose two lists the tests compare by template id, order included. Most
 * cases are rows of one table, each with a figure, an action and the two expected lists. The
 * remaining tests cover returned records and what is logged for items that cannot be used or
 * found.
 */
#include "library/client/items/WearLogic.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/library/client/net/TemplateIds.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin {
namespace {

// The text has two uses in these cases: on part 33 it lists the template ids of a suit's pieces,
// as in "501,502,503", and on part 35 it names a part to hide, as in "takepart=16".
ItemInfo Aspect(int32_t templateId, int32_t aspectPart, const std::string& partsText = "") {
    ItemInfo item;
    item.templateId = templateId;
    item.itemType = ItemType::Aspect;
    item.part = aspectPart;
    item.partsText = partsText;
    return item;
}

ItemInfo Part(int32_t templateId, int32_t part) {
    ItemInfo item;
    item.templateId = templateId;
    item.itemType = 1;
    item.part = part;
    return item;
}

// The part is left at its default, which the case with takepart=0 depends on.
ItemInfo Animation(int32_t templateId) {
    ItemInfo item;
    item.templateId = templateId;
    item.itemType = 3;
    return item;
}

using test::TemplateIds;

struct Figure {
    ItemInfos worn;
    ItemInfos setAside;
};

// Each row is run on fresh collections, so rows cannot influence one another and may be added in
// any order.
struct Case {
    const char* name;
    std::vector<ItemInfo> worn;
    std::vector<ItemInfo> setAside;
    std::function<void(WearLogic&, const ItemInfos& worn, WearChange&)> act;
    std::vector<int32_t> toWear;
    std::vector<int32_t> toTakeOff;
};

// A null pieces pointer and an empty vector are different requests: without a list the suit is
// refused, while with an empty list it goes on alone.
void Put(WearLogic& logic, const ItemInfo& item, const std::vector<ItemInfo>* pieces, const ItemInfos& worn,
         WearChange& change) {
    logic.Wear(WearRequest{&item, pieces}, worn, change);
}

TEST(WearLogic, DecidesWhatComesOffAndWhatGoesOn) {
    static const std::vector<ItemInfo> kNoPieces;
    // Of these two, only 511 is named in the suit's text "511,512"; the unknown 999 is enough to
    // refuse the whole suit.
    static const std::vector<ItemInfo> kForeignPiece = {Aspect(511, 30), Aspect(999, 31)};
    // In the first row 101 replaces 100 on part 32. With it the worn part 17 (217) comes off and
    // the part 16 that was set aside (316) comes back, while part 15 and the animation stay
    // untouched.
    const Case cases[] = {
        {"part 32 over a worn part 32",
         {Aspect(100, 32), Part(217, 17), Part(215, 15), Animation(300)},
         {Part(316, 16), Part(317, 17)},
         [](WearLogic& l, const ItemInfos& w, WearChange& c) { Put(l, Aspect(101, 32), nullptr, w, c); },
         {101, 316},
         {100, 217}},
        {"a put-on takes the worn suit and its worn pieces off",
         {Aspect(500, 33, "501,502,503"), Aspect(501, 30), Aspect(502, 31)},
         {Part(316, 16)},
         [](WearLogic& l, const ItemInfos& w, WearChange& c) { Put(l, Aspect(600, 34), nullptr, w, c); },
         {316, 600},
         {500, 501, 502}},
        {"a suit with an empty piece list takes everything off",
         {Aspect(100, 32), Aspect(101, 30), Part(215, 15), Animation(300)},
         {},
         [](WearLogic& l, const ItemInfos& w, WearChange& c) {
             // Only the aspect items 100 and 101 come off; the part item 215 and the animation 300
             // are not counted in "everything".
             Put(l, Aspect(510, 33, "511"), &kNoPieces, w, c);
         },
         {510},
         {100, 101}},
        {"a suit with a foreign piece only takes the worn suit off",
         {Aspect(500, 33, "501"), Aspect(501, 30)},
         {},
         [](WearLogic& l, const ItemInfos& w, WearChange& c) {
             // The old suit is taken off before the new one's pieces turn out not to fit, so 500
             // and 501 come off though 510 does not go on.
             Put(l, Aspect(510, 33, "511,512"), &kForeignPiece, w, c);
         },
         {},
         {500, 501}},
        {"a suit without a piece list only takes the worn suit off",
         {Aspect(500, 33, "501"), Aspect(501, 30)},
         {},
         [](WearLogic& l, const ItemInfos& w, WearChange& c) {
             // The outcome is the same as with a foreign piece: nothing goes on, but the worn suit
             // has come off.
             Put(l, Aspect(510, 33, "511"), nullptr, w, c);
         },
         {},
         {500, 501}},
        {"a fitting suit brings its pieces",
         {Aspect(100, 32), Part(216, 16)},
         {},
         [](WearLogic& l, const ItemInfos& w, WearChange& c) {
             // The vector and the suit end with this lambda while the change is read after it, so
             // the change has to hold its own records. The text also names 512; a piece missing
             // from the list does not stop the suit.
             const std::vector<ItemInfo> pieces = {Aspect(511, 30)};
             Put(l, Aspect(510, 33, "511,512"), &pieces, w, c);
         },
         {510, 511},
         {100, 216}},
        {"taking off the only item of part 34 brings part 15 back",
         {Aspect(700, 34)},
         {Part(315, 15)},
         [](WearLogic& l, const ItemInfos& w, WearChange& c) { l.Unwear(700, w, c); },
         {315},
         {700}},
        {"takepart=16 hides part 16",
         {Part(216, 16)},
         {},
         [](WearLogic& l, const ItemInfos& w, WearChange& c) {
             // The item of part 35 goes on and the worn part 216 comes off, because the text names
             // its part 16.
             Put(l, Aspect(800, 35, "takepart=16"), nullptr, w, c);
         },
         {800},
         {216}},
        {"takepart=0 hides no record of another type",
         {Animation(300), Aspect(100, 31)},
         {},
         [](WearLogic& l, const ItemInfos& w, WearChange& c) {
             // The number in takepart applies to part items only, so the animation, whose part was
             // never set, has to stay on.
             Put(l, Aspect(800, 35, "takepart=0"), nullptr, w, c);
         },
         {800},
         {}},
        {"unwear of an id not worn only recomputes the hidden parts",
         {Aspect(100, 32), Part(217, 17)},
         {Part(316, 16)},
         [](WearLogic& l, const ItemInfos& w, WearChange& c) { l.Unwear(999, w, c); },
         {316},
         {217}},
        {"a part item replaces the records of its part",
         {Part(217, 17), Aspect(100, 30)},
         {Part(317, 17)},
         [](WearLogic& l, const ItemInfos& w, WearChange& c) {
             // Null means that the item was not there yet. Both the worn 217 and the 317 set aside
             // are listed to come off, so just one record of part 17 remains.
             EXPECT_EQ(l.WearPart(Part(417, 17), w, c), nullptr);
         },
         {417},
         {217, 317}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Figure figure;
        figure.worn.PushAll(c.worn);
        figure.setAside.PushAll(c.setAside);
        WearLogic logic(figure.setAside);
        WearChange change;
        c.act(logic, figure.worn, change);
        EXPECT_EQ(TemplateIds(change.mToWear), c.toWear);
        EXPECT_EQ(TemplateIds(change.mToTakeOff), c.toTakeOff);
        EXPECT_EQ(TemplateIds(figure.worn).size(), c.worn.size());  // the worn collection is left as it was
    }
}

TEST(WearLogic, WearPartReturnsARecordAlreadyPresentWithoutChanges) {
    ItemInfos worn;
    worn.PushCopy(Part(217, 17));
    ItemInfos setAside;
    setAside.PushCopy(Part(317, 17));
    WearLogic logic(setAside);
    for (const ItemInfos* holder : {&worn, &setAside}) {
        const int32_t templateId = holder == &worn ? 217 : 317;
        WearChange change;
        // Comparing pointers shows that the caller gets the stored record itself and not a copy,
        // whichever of the two collections holds it.
        EXPECT_EQ(logic.WearPart(Part(templateId, 17), worn, change), holder->Get(templateId));
        EXPECT_TRUE(change.mToWear.Empty());
        EXPECT_TRUE(change.mToTakeOff.Empty());
    }
}

TEST(WearLogic, WearPartRefusesAnItemThatIsNotAPartItem) {
    test::LogCapture log(LogLevel::Error);
    ItemInfos worn;
    worn.PushCopy(Aspect(100, 30));
    worn.PushCopy(Animation(300));
    ItemInfos setAside;
    WearLogic logic(setAside);
    WearChange change;
    // An aspect item is refused with one error line, and neither the worn aspect nor the animation
    // is affected.
    EXPECT_EQ(logic.WearPart(Aspect(101, 31), worn, change), nullptr);
    EXPECT_TRUE(change.mToWear.Empty());
    EXPECT_TRUE(change.mToTakeOff.Empty());
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST(WearLogic, MissingRecordsAreLoggedAndSkipped) {
    test::LogCapture log(LogLevel::Error);
    ItemInfos worn;
    worn.PushCopy(Aspect(500, 33, "501,502"));
    worn.PushCopy(Aspect(502, 31));
    ItemInfos setAside;
    WearLogic logic(setAside);
    WearChange change;
    logic.TakeAspect(999, worn, change);
    logic.TakeSuit(998, worn, change);
    // The piece list is followed to its end despite a gap: 500 comes off, 501 is logged as
    // missing, and 502 still comes off.
    logic.TakeSuit(500, worn, change);
    EXPECT_EQ(TemplateIds(change.mToTakeOff), (std::vector<int32_t>{500, 502}));
    ASSERT_EQ(log.Lines().size(), 3u);  // 999, 998 and item 501, which is not worn
    EXPECT_EQ(log.Lines()[0].text, "take is null ");
}

}  // namespace
}  // namespace tavlin
