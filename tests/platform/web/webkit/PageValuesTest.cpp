/*
 * Checks how JavaScript values and com::Variant turn into each other, and how the object
 * describing a page's external call is read. Scripts are evaluated in one shared context, and the
 * fixture owns the results while the tests work with borrowed pointers. The last test also watches
 * the process's resident memory, to tell a refusal by length from one made after a conversion.
 */
#include "platform/web/webkit/PageValues.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/usage/ProcessUsage.h"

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
    // The returned pointer is borrowed from mValues and is valid until that vector is cleared or
    // the fixture ends. Further calls do not disturb it: when the vector grows, the owners move
    // but the values stay put.
    JSCValue* Evaluate(const std::string& script) {
        mValues.emplace_back(jsc_context_evaluate(Context(), script.c_str(), -1));
        return mValues.back().get();
    }
    // A refused conversion becomes nullopt, so one table can hold both converted and refused
    // scripts.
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
    // 2147483647 is the largest int32_t and converts; 2147483648 is one more and is refused. The
    // repeated string has 1048577 characters, one over 1 MiB.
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
    // Each round overwrites the page's global v before its check runs. The checks use ===, so a
    // number that arrived as a string would fail.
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
    JSCValue* call = Evaluate("({name: 'Foo', args: [1, 'x', true], frame: 'http://h/p'})");
    ASSERT_TRUE(ReadCallFrame(call, &frame));
    ASSERT_TRUE(ReadExternalCall(call, &name, &args));
    EXPECT_EQ(name, "Foo");
    EXPECT_EQ(args, (std::vector<com::Variant>{int32_t{1}, "x", true}));
    EXPECT_EQ(frame, "http://h/p");

    // One bad argument, such as the {} here, refuses the whole call. The last name has just 129
    // characters but takes 258 bytes in UTF-8, more than the 257 bytes of the name before it.
    const char* refused[] = {
        "'Foo'",
        "({args: [], frame: ''})",
        "({name: '', args: [], frame: ''})",
        "({name: 7, args: [], frame: ''})",
        "({name: 'Foo', args: 1, frame: ''})",
        "({name: 'Foo', args: [{}], frame: ''})",
        "({name: 'Foo', args: new Array(33).fill(1), frame: ''})",
        "({name: 'x'.repeat(257), args: [], frame: ''})",
        "({name: '\\u00e9'.repeat(129), args: [], frame: ''})",
    };
    for (const char* script : refused) EXPECT_FALSE(ReadExternalCall(Evaluate(script), &name, &args)) << script;
    for (const char* script : {"'Foo'", "({name: 'Foo', args: []})", "({name: 'Foo', args: [], frame: 7})"})
        EXPECT_FALSE(ReadCallFrame(Evaluate(script), &frame)) << script;
}

// A page's string of 64 or 128 MB, as an argument, a name or a frame's address: refused by its
// length, never converted (a conversion would take twice its size in memory at once).
TEST_F(PageValuesTest, AHugeStringIsRefusedBeforeItIsCopied) {
    // 20 MiB is well below the 64 MiB that even one copy of the smaller string would need, yet
    // leaves room for ordinary growth.
    constexpr long kGrowthLimitKiB = 20 * 1024;
    for (const char* size : {"64", "128"}) {
        const std::string huge = std::string("'x'.repeat(") + size + " * 1024 * 1024)";
        const std::string scripts[] = {"({name: 'Foo', args: [1, " + huge + "], frame: 'http://h/p'})",
                                       "({name: " + huge + ", args: [], frame: 'http://h/p'})",
                                       "({name: 'Foo', args: [], frame: " + huge + "})"};
        for (const std::string& script : scripts) {
            JSCValue* call = Evaluate(script);
            // Measured after the script ran, so the memory the page's own string takes is not
            // counted.
            const long before = tavlin::tools::RssKiB(::getpid());
            std::string name, frame;
            std::vector<com::Variant> args;
            // The first two scripts carry a readable frame, so ReadExternalCall has to refuse
            // them; in the third only the frame is too long, so ReadCallFrame has to.
            const bool read = ReadCallFrame(call, &frame) && ReadExternalCall(call, &name, &args);
            EXPECT_FALSE(read) << size << " MB";
            EXPECT_LT(tavlin::tools::RssKiB(::getpid()), before + kGrowthLimitKiB) << size << " MB";
            // Gives up the test's reference to the huge string before the next one is made; call
            // must not be used after this.
            mValues.clear();
        }
    }
}

}  // namespace
}  // namespace web::webkit
