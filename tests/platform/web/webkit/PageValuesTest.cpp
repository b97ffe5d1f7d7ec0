#include "platform/web/webkit/PageValues.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace web::webkit {
namespace {

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using ValueRef = std::unique_ptr<JSCValue, Unref>;

// One context for the whole run: the engine library's machine is never torn down in the program
// either (its teardown trips the sanitizer over library templates shared with the program).
JSCContext* Context() {
    static JSCContext* context = jsc_context_new();
    return context;
}

class PageValuesTest : public ::testing::Test {
protected:
    JSCValue* Evaluate(const std::string& script) {
        mValues.emplace_back(jsc_context_evaluate(Context(), script.c_str(), -1));
        return mValues.back().get();
    }
    std::optional<com::Variant> Read(const std::string& script) {
        com::Variant value;
        if (!ToVariant(Evaluate(script), &value)) return std::nullopt;
        return value;
    }

    std::vector<ValueRef> mValues;
};

TEST_F(PageValuesTest, PageValuesBecomeBooleansWholeNumbersAndStrings) {
    struct Case {
        const char* script;
        std::optional<com::Variant> expected;
    };
    const Case cases[] = {
        {"true", com::Variant(true)},
        {"false", com::Variant(false)},
        {"-7", com::Variant(int32_t{-7})},
        {"2147483647", com::Variant(int32_t{2147483647})},
        {"'x\\u00e9'", com::Variant("x\xc3\xa9")},
        {"''", com::Variant("")},
        {"2147483648", std::nullopt},
        {"1.5", std::nullopt},
        {"NaN", std::nullopt},
        {"null", std::nullopt},
        {"undefined", std::nullopt},
        {"({})", std::nullopt},
        {"'a'.repeat(1024 * 1024 + 1)", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.script), c.expected) << c.script;
}

TEST_F(PageValuesTest, VariantsBecomePageValues) {
    const std::vector<std::pair<com::Variant, const char*>> cases = {
        {com::Variant(true), "v === true"},
        {com::Variant(int32_t{-3}), "v === -3"},
        {com::Variant("\xc3\xa9"), "v === '\\u00e9'"},
    };
    for (const auto& [variant, check] : cases) {
        ValueRef value(ToPageValue(Context(), variant));
        jsc_context_set_value(Context(), "v", value.get());
        EXPECT_TRUE(jsc_value_to_boolean(Evaluate(check))) << check;
    }
    ValueRef nothing(ToPageValue(Context(), com::Variant{}));
    EXPECT_TRUE(jsc_value_is_undefined(nothing.get()));
}

TEST_F(PageValuesTest, ExternalCallsAreReadByShape) {
    std::string name;
    std::vector<com::Variant> args;
    std::string frame;
    ASSERT_TRUE(ReadExternalCall(Evaluate("({name: 'Foo', args: [1, 'x', true], frame: 'http://h/p'})"), &name,
                                 &args, &frame));
    EXPECT_EQ(name, "Foo");
    EXPECT_EQ(args, (std::vector<com::Variant>{int32_t{1}, "x", true}));
    EXPECT_EQ(frame, "http://h/p");

    const char* refused[] = {
        "'Foo'",
        "({args: [], frame: ''})",
        "({name: '', args: [], frame: ''})",
        "({name: 7, args: [], frame: ''})",
        "({name: 'Foo', args: 1, frame: ''})",
        "({name: 'Foo', args: [{}], frame: ''})",
        "({name: 'Foo', args: new Array(33).fill(1), frame: ''})",
        "({name: 'x'.repeat(257), args: [], frame: ''})",
        "({name: 'Foo', args: []})",
        "({name: 'Foo', args: [], frame: 7})",
    };
    for (const char* script : refused)
        EXPECT_FALSE(ReadExternalCall(Evaluate(script), &name, &args, &frame)) << script;
}

}  // namespace
}  // namespace web::webkit
