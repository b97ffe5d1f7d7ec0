/*
 * Checks ItemInfo in its two serialized forms and in the accessors that depend on its type. The
 * CDR form and the ByteStream form share one field order, which differs from the declaration
 * order, but differ in byte order and in how string lengths are stored. The typed getters, setters
 * and list parsers act only when itemType, and sometimes part or extra, fits. The last tests cover
 * the free functions that build figure resource names and look up figure values in a
 * comma-separated text.
 */
#include "library/client/net/ItemInfo.h"

#include <gtest/gtest.h>

#include "library/client/net/CdrRecord.h"
#include "library/client/net/CdrStreams.h"
#include "library/common/ByteStream.h"
#include "tests/library/client/net/WireBytes.h"

namespace tavlin {
namespace {

// Returns the CDR bytes of one record. leadingBytes counts two-byte shorts written in front, so 2
// makes the record start at offset 4; they are cut off again, leaving only the effect of the
// offset on padding.
std::string Encoded(const ItemInfo& item, size_t leadingBytes = 0) {
    CdrOutput out;
    for (size_t i = 0; i < leadingBytes; ++i) CdrWriteShort(out, 0);
    EXPECT_TRUE(item.Encode(out));
    return CdrBytes(out).substr(leadingBytes * 2);
}

// No two fields hold the same value, so any swap of fields in a serialized form shows up.
ItemInfo Numbered() {
    ItemInfo item;
    item.id = 1;
    item.templateId = 2;
    item.itemType = 3;
    item.number1 = 4;
    item.number2 = 5;
    item.price = 6;
    item.number3 = 7;
    item.number4 = 8;
    item.number5 = 9;
    item.part = 10;
    item.extra = 11;
    item.name = "n";
    item.string1 = "s1";
    item.resName = "r";
    item.checksum = "c";
    item.imagePath = "i";
    item.partsText = "p";
    item.string2 = "s2";
    item.string3 = "s3";
    return item;
}

TEST(ItemInfoTest, DefaultRecordIsSixtyBytes) {
    // Eleven ints of four bytes make 44, and eight empty strings of a two-byte length each make
    // 16. An empty string therefore has no terminator on the wire.
    EXPECT_EQ(Encoded(ItemInfo()), std::string(60, '\0'));
}

TEST(ItemInfoTest, WireOrderDiffersFromDeclarationOrder) {
    const std::string expected = WireBuilder()
                                     .I32(1)
                                     .I32(2)
                                     .I32(3)  // id, templateId, itemType
                                     .I32(10)
                                     .I32(11)  // part, extra
                                     .I32(6)
                                     .I32(7)
                                     .I32(8)  // price, number3, number4
                                     .I32(4)
                                     .I32(5)
                                     .I32(9)  // number1, number2, number5
                                     .Str("n")
                                     .Str("s1")
                                     .Str("r")
                                     .Str("c")
                                     .Str("p")
                                     .Str("i")  // partsText, imagePath
                                     .Str("s2")
                                     .Str("s3")
                                     .Bytes();
    EXPECT_EQ(Encoded(Numbered()), expected);

    CdrInput in(expected.data(), expected.size());
    ItemInfo decoded;
    // Decoding into a used record must replace the old text, not append to it.
    decoded.name = "stale";
    ASSERT_TRUE(decoded.Decode(in));
    EXPECT_EQ(Encoded(decoded), expected);
    EXPECT_EQ(decoded.name, "n");
    EXPECT_EQ(decoded.number5, 9);
}

TEST(ItemInfoTest, SequenceStartsEachRecordOnAFourByteBoundary) {
    std::vector<ItemInfo> items(2, Numbered());
    items[0].string3 = "odd";  // the first record ends off a 4-byte boundary
    CdrOutput out;
    ASSERT_TRUE(CdrWriteItemInfoSequence(out, items));
    const std::string bytes = CdrBytes(out);
    // The count takes two bytes and two zero bytes follow, so the first record starts at offset 4.
    // It is encoded here at that same offset to get the same padding.
    const std::string expected = WireBuilder().Count(2).Bytes() + std::string(2, '\0') + Encoded(items[0], 2);
    // Compares only up to the end of the first record. The padding before the second is covered by
    // reading it back below: a reader that did not skip it would get the wrong part and string3.
    EXPECT_EQ(bytes.substr(0, expected.size()), expected);

    CdrInput in(bytes.data(), bytes.size());
    std::vector<ItemInfo> decoded;
    ASSERT_TRUE(CdrReadItemInfoSequence(in, decoded));
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[1].string3, "s3");
    EXPECT_EQ(decoded[1].part, 10);
}

TEST(ItemInfoTest, ShortStreamFailsTheDecode) {
    const std::string bytes = Encoded(Numbered());
    // The missing byte is the last character of string3, so every earlier field is complete and
    // the decode must still report failure.
    CdrInput in(bytes.data(), bytes.size() - 1);
    ItemInfo decoded;
    EXPECT_FALSE(decoded.Decode(in));
}

// One row for a typed getter. The pointer to member lets a single loop cover getters that differ
// only in name.
struct AccessorCase {
    int32_t type;
    int32_t part;
    int32_t (ItemInfo::*get)() const;
    int32_t expected;  // with part as set, extra 77
};

TEST(ItemInfoTest, ByteStreamKeepsTheWireOrderBigEndian) {
    ByteStream out;
    EXPECT_TRUE(Numbered().WriteBytes(out));
    // The eleven ints in wire order, each with its high byte first: part and extra (10, 11) come
    // before price (6), and number1 and number2 (4, 5) after number4 (8).
    const std::vector<uint8_t> ints = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 10, 0, 0, 0, 11, 0, 0,
                                       0, 6, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 4, 0, 0,  0, 5, 0, 0,  0, 9};
    // Each string has a one-byte length and no padding. Length and text are separate literals
    // because a hex escape takes in every hex digit that follows: "\x01c" would be the single byte
    // 0x1C.
    const std::string strings = std::string(
                                    "\x01"
                                    "n"
                                    "\x02"
                                    "s1"
                                    "\x01"
                                    "r"
                                    "\x01"
                                    "c"
                                    "\x01"
                                    "p"
                                    "\x01"
                                    "i") +
                                "\x02"
                                "s2"
                                "\x02"
                                "s3";
    std::vector<uint8_t> expected = ints;
    expected.insert(expected.end(), strings.begin(), strings.end());
    EXPECT_EQ(out.Bytes(), expected);

    ByteStream in(out.Bytes());
    ItemInfo back;
    EXPECT_TRUE(back.ReadBytes(in));
    // The records are compared through their encoded bytes, which covers all nineteen fields at
    // once.
    EXPECT_EQ(Encoded(back), Encoded(Numbered()));
}

TEST(ItemInfoTest, ShortByteStreamTakesTheRestAndFails) {
    ByteStream out;
    Numbered().WriteBytes(out);
    const std::vector<uint8_t> cut(out.Bytes().begin(), out.Bytes().end() - 1);  // string3 loses a byte
    ByteStream in(cut);
    ItemInfo back;
    // string3 announces two bytes and only one is left. The read keeps that "s" and returns false,
    // so after a failure the record may be partly filled.
    EXPECT_FALSE(back.ReadBytes(in));
    EXPECT_EQ(back.string2, "s2");
    EXPECT_EQ(back.string3, "s");
}

TEST(ItemInfoTest, TypedGettersGiveTheFieldOnlyForTheirType) {
    // A getter asked about the wrong type gives 0, except GetType12Extra, which gives -1. For type
    // 1, extra counts only when part is 10. GetTypeValue takes extra for types 1 and 3 but part
    // for types 6 and 12, and gives 0 for type 7.
    const AccessorCase cases[] = {
        {1, 5, &ItemInfo::GetType1Part, 5},    {2, 5, &ItemInfo::GetType1Part, 0},
        {1, 10, &ItemInfo::GetType1Extra, 77}, {1, 11, &ItemInfo::GetType1Extra, 0},
        {2, 33, &ItemInfo::GetAspectPart, 33}, {3, 33, &ItemInfo::GetAspectPart, 0},
        {3, 4, &ItemInfo::GetType3Part, 4},    {3, 4, &ItemInfo::GetType3Extra, 77},
        {2, 4, &ItemInfo::GetType3Extra, 0},   {6, 4, &ItemInfo::GetType6Part, 4},
        {6, 4, &ItemInfo::GetType6Extra, 77},  {9, 4, &ItemInfo::GetType9Part, 4},
        {12, 4, &ItemInfo::GetType12Part, 4},  {12, 4, &ItemInfo::GetType12Extra, 77},
        {2, 4, &ItemInfo::GetType12Extra, -1}, {1, 10, &ItemInfo::GetTypeValue, 77},
        {1, 11, &ItemInfo::GetTypeValue, 0},   {3, 4, &ItemInfo::GetTypeValue, 77},
        {6, 4, &ItemInfo::GetTypeValue, 4},    {12, 4, &ItemInfo::GetTypeValue, 4},
        {7, 4, &ItemInfo::GetTypeValue, 0},
    };
    for (const AccessorCase& c : cases) {
        ItemInfo item;
        item.itemType = c.type;
        item.part = c.part;
        item.extra = 77;
        EXPECT_EQ((item.*c.get)(), c.expected) << "type " << c.type << " part " << c.part;
    }
}

TEST(ItemInfoTest, SettersChangeNothingForAnotherType) {
    ItemInfo item;
    item.itemType = 1;
    item.part = 11;
    item.extra = 5;
    // The type is right here but part is 11, not 10, so extra must stay 5. SetAspectPart is the
    // setter for another type and must leave part alone.
    item.SetType1Extra(9);
    item.SetTypeValue(9);
    item.SetAspectPart(9);
    EXPECT_EQ(item.extra, 5);
    EXPECT_EQ(item.part, 11);
    item.part = 10;
    // SetTypeValue writes the field that GetTypeValue reads: extra for type 1 with part 10, and
    // part for type 6 below.
    item.SetTypeValue(9);
    EXPECT_EQ(item.extra, 9);
    item.itemType = 6;
    item.SetTypeValue(3);
    item.SetType6Extra(4);
    EXPECT_EQ(item.part, 3);
    EXPECT_EQ(item.extra, 4);
}

struct ListCase {
    int32_t type;
    int32_t part;
    int32_t extra;
    std::string partsText;
    void (ItemInfo::*list)(std::vector<int32_t>&) const;
    std::vector<int32_t> expected;
};

TEST(ItemInfoTest, PartAndEntryParsers) {
    // GetPartList needs type 1 with part 13, finds "part" only as a whole key, so "takepart=1"
    // does not match, and uses the first of two such entries. GetSuitItemIds needs type 2 with
    // part 33 and keeps positions: an empty or non-numeric entry becomes 0, and "7y" becomes 7.
    // GetType12IntList gives nothing when extra is 0.
    const ListCase cases[] = {
        {1, 13, 0, "part=3,4,7", &ItemInfo::GetPartList, {3, 4, 7}},
        {1, 13, 0, "takepart=1;part=2", &ItemInfo::GetPartList, {2}},
        {1, 13, 0, "part=2;part=5", &ItemInfo::GetPartList, {2}},
        {1, 12, 0, "part=2", &ItemInfo::GetPartList, {}},
        {1, 13, 0, "takepart=1", &ItemInfo::GetPartList, {}},
        {2, 5, 0, "takepart=10;part=2", &ItemInfo::GetTakePartList, {10}},
        {2, 33, 0, "takepart=10", &ItemInfo::GetTakePartList, {}},
        {2, 33, 0, "101,102,,103", &ItemInfo::GetSuitItemIds, {101, 102, 0, 103}},
        {2, 33, 0, " -4,x,7y", &ItemInfo::GetSuitItemIds, {-4, 0, 7}},
        {2, 5, 0, "101", &ItemInfo::GetSuitItemIds, {}},
        {12, 0, 1, "8,9", &ItemInfo::GetType12IntList, {8, 9}},
        {12, 0, 0, "8,9", &ItemInfo::GetType12IntList, {}},
    };
    for (const ListCase& c : cases) {
        ItemInfo item;
        item.itemType = c.type;
        item.part = c.part;
        item.extra = c.extra;
        item.partsText = c.partsText;
        // The -1 already in the vector must survive: the parsers append to the caller's list and
        // do not clear it.
        std::vector<int32_t> values{-1};
        (item.*c.list)(values);
        std::vector<int32_t> expected{-1};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(values, expected) << c.partsText;
    }
}

TEST(ItemInfoTest, FigureResourceNamesAndValues) {
    std::string out;
    // Numbers are padded with zeros to three characters, sign included, so -5 becomes "-05";
    // longer ones are not cut. INT32_MIN is listed because its magnitude does not fit an int32_t.
    const std::pair<int32_t, std::string> names[] = {{5, "005_c051"},     {0, "000_c051"},
                                                     {42, "042_c051"},    {1000, "1000_c051"},
                                                     {-5, "-05_c051"},    {-123, "-123_c051"},
                                                     {INT32_MIN, "-2147483648_c051"}};
    for (const auto& [figure, name] : names) {
        MakePartResName(figure, "c051", out);
        EXPECT_EQ(out, name) << figure;
    }

    const std::pair<int32_t, std::string> lookups[] = {{55, "bb"}, {57, ""}, {54, "aa"}, {56, "cc"}};
    for (const auto& [figure, value] : lookups) {
        // Reset for each row so that the absent figure 57 shows that a miss empties the output.
        out = "stale";
        FindPartValue(figure, "054=aa,055=bb,056=cc", out);
        EXPECT_EQ(out, value) << figure;
        EXPECT_EQ(HasPartValue(figure, "054=aa,055=bb,056=cc"), !value.empty());
    }
    // A lone entry has no comma on either side, so the value must end at the end of the text.
    FindPartValue(55, "055=bb", out);
    EXPECT_EQ(out, "bb");
}

TEST(ItemInfoTest, FigureKeyCountsOnlyAtAnEntryStart) {
    std::string out = "stale";
    // "1055=xx" contains "055=" one character in. A key counts only at the start of the text or
    // after a comma, so this is a miss.
    FindPartValue(55, "1055=xx", out);
    EXPECT_EQ(out, "");
    EXPECT_FALSE(HasPartValue(55, "1055=xx"));
    // The false match inside 1055 must not end the search; the real entry comes later.
    FindPartValue(55, "1055=xx,055=yy", out);
    EXPECT_EQ(out, "yy");
    EXPECT_TRUE(HasPartValue(55, "1055=xx,055=yy"));
}

}  // namespace
}  // namespace tavlin
