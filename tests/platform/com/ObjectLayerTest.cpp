/*
 * Checks the COM-style object layer: GUID text, variant coercion, calls by name and number, and
 * the safety options an object reports. The tests share no state; each builds its own objects and
 * pins both the result codes and what is left in the output arguments.
 */
#include <gtest/gtest.h>

#include "platform/com/Dispatch.h"
#include "platform/com/Guid.h"
#include "platform/com/ObjectSafety.h"
#include "platform/com/Variant.h"

namespace {

// Hex digits are read in either case and printed in upper case. The refused strings each break one
// rule: empty, no braces, a digit outside hex, a plus for a hyphen, a space before the closing
// brace.
TEST(Guid, ParsesAndPrintsTheBracedForm) {
    auto guid = com::Guid::Parse("{828cd05a-27BE-4F14-929E-6F19C5104E66}");
    ASSERT_TRUE(guid);
    EXPECT_EQ(guid->data1, 0x828CD05Au);
    EXPECT_EQ(guid->data2, 0x27BE);
    EXPECT_EQ(guid->data3, 0x4F14);
    EXPECT_EQ(guid->data4[0], 0x92);
    EXPECT_EQ(guid->data4[7], 0x66);
    EXPECT_EQ(guid->ToString(), "{828CD05A-27BE-4F14-929E-6F19C5104E66}");
    for (const char* bad :
         {"", "828CD05A-27BE-4F14-929E-6F19C5104E66", "{828CD05A-27BE-4F14-929E-6F19C5104E6G}",
          "{828CD05A-27BE-4F14+929E-6F19C5104E66}", "{828CD05A-27BE-4F14-929E-6F19C5104E66 }"})
        EXPECT_FALSE(com::Guid::Parse(bad)) << bad;
}

// Text must be a number as a whole and fit an int, so "4x" and 99999999999 are mismatches. True
// becomes -1, Automation's value for it, and an empty variant doesn't turn into an empty string.
TEST(Variant, CoercesLikeAutomation) {
    struct Case {
        com::Variant in;
        com::VarType type;
        com::HRESULT hr;
        com::Variant out;
    };
    const Case cases[] = {
        {com::Variant("42"), com::VarType::Int, com::S_OK, com::Variant(42)},
        {com::Variant("-7"), com::VarType::Int, com::S_OK, com::Variant(-7)},
        {com::Variant("4x"), com::VarType::Int, com::DISP_E_TYPEMISMATCH, {}},
        {com::Variant(""), com::VarType::Int, com::DISP_E_TYPEMISMATCH, {}},
        {com::Variant("99999999999"), com::VarType::Int, com::DISP_E_TYPEMISMATCH, {}},
        {com::Variant(true), com::VarType::Int, com::S_OK, com::Variant(-1)},
        {com::Variant(0), com::VarType::Bool, com::S_OK, com::Variant(false)},
        {com::Variant(3), com::VarType::Bool, com::S_OK, com::Variant(true)},
        {com::Variant("true"), com::VarType::Bool, com::S_OK, com::Variant(true)},
        {com::Variant("0"), com::VarType::Bool, com::S_OK, com::Variant(false)},
        {com::Variant("yes"), com::VarType::Bool, com::DISP_E_TYPEMISMATCH, {}},
        {com::Variant(12), com::VarType::String, com::S_OK, com::Variant("12")},
        {com::Variant(false), com::VarType::String, com::S_OK, com::Variant("false")},
        {com::Variant(), com::VarType::String, com::DISP_E_TYPEMISMATCH, {}},
    };
    for (const Case& c : cases) {
        com::Variant out;
        EXPECT_EQ(com::ChangeType(c.in, c.type, out), c.hr) << c.in.ToText();
        // Rows that expect an error leave their last field empty, since the output is compared
        // only after success.
        if (c.hr == com::S_OK) {
            EXPECT_EQ(out, c.out) << c.in.ToText();
        }
    }
}

TEST(DispatchTable, FindsNamesAndChecksArgumentsBeforeCalling) {
    com::DispatchTable table;
    std::vector<com::Variant> seen;
    table.Add({7,
               "Twice",
               {com::VarType::Int, com::VarType::String},
               com::VarType::String,
               [&](const std::vector<com::Variant>& args, com::Variant* result) {
                   // Keeping the arguments shows both whether the handler ran and what types it
                   // was given.
                   seen = args;
                   *result = com::Variant(args[1].String() + args[1].String());
                   return com::S_OK;
               }});
    com::DISPID id = 0;
    EXPECT_EQ(table.GetIDsOfNames("twICE", &id), com::S_OK);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(table.GetIDsOfNames("Thrice", &id), com::DISP_E_UNKNOWNNAME);
    // A failed lookup overwrites the 7 left by the one before.
    EXPECT_EQ(id, com::DISPID_UNKNOWN);

    com::Variant result;
    EXPECT_EQ(table.Invoke(8, {}, &result), com::DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(table.Invoke(7, {com::Variant(1)}, &result), com::DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(table.Invoke(7, {com::Variant("x"), com::Variant("a")}, &result), com::DISP_E_TYPEMISMATCH);
    // Still empty: none of the three refused calls reached the handler.
    EXPECT_TRUE(seen.empty());
    // Both arguments are converted to the declared types first: "5" becomes 5 and 3 becomes "3",
    // which the handler doubles to "33".
    EXPECT_EQ(table.Invoke(7, {com::Variant("5"), com::Variant(3)}, &result), com::S_OK);
    EXPECT_EQ(seen, (std::vector<com::Variant>{com::Variant(5), com::Variant("3")}));
    EXPECT_EQ(result, com::Variant("33"));
}

TEST(ObjectSafety, OnlySafeForUntrustedCallers) {
    com::ObjectSafety safety;
    // Starting at 9, a value that matches no expectation, shows that the successful call writes
    // both.
    uint32_t supported = 9, enabled = 9;
    EXPECT_EQ(safety.GetOptions(false, &supported, &enabled), com::E_NOINTERFACE);
    EXPECT_EQ(safety.GetOptions(true, &supported, &enabled), com::S_OK);
    EXPECT_EQ(supported, com::INTERFACESAFE_FOR_UNTRUSTED_CALLER);
    EXPECT_EQ(enabled, 0u);
    EXPECT_EQ(safety.SetOptions(true, com::INTERFACESAFE_FOR_UNTRUSTED_DATA, 0), com::E_FAIL);
    EXPECT_EQ(safety.SetOptions(false, 1, 1), com::E_NOINTERFACE);
    // The first number is a mask, the second the values: of 3 only the bit inside mask 1 is taken,
    // so 1 is enabled. Value 0 under the same mask clears it again.
    EXPECT_EQ(safety.SetOptions(true, 1, 3), com::S_OK);
    safety.GetOptions(true, &supported, &enabled);
    EXPECT_EQ(enabled, 1u);
    EXPECT_EQ(safety.SetOptions(true, 1, 0), com::S_OK);
    safety.GetOptions(true, &supported, &enabled);
    EXPECT_EQ(enabled, 0u);
}

}  // namespace
