/*
 * Encodes X files from text to binary and compares the result byte for byte with a token stream
 * built by hand. Tokens appends one token per call and returns itself, so the chained calls read
 * in file order. The tests cover number lists typed by their template, references and strings, and
 * texts that must give an empty result.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dx/xfile/XBinary.h"

namespace dx {
namespace {

// Token bytes of the binary form, built by hand.
class Tokens {
public:
    Tokens& Name(const std::string& text) { return Word(1).Dword(static_cast<uint32_t>(text.size())).Text(text); }
    Tokens& String(const std::string& text) { return Word(2).Dword(static_cast<uint32_t>(text.size())).Text(text); }
    // The code is 10 plus the position in this list: '{' is 10, '}' is 11, ';' is 20. Pass only
    // listed characters, since find returns npos for others.
    Tokens& Punct(char c) { return Word(static_cast<uint16_t>(10 + std::string("{}()[]<>.,;").find(c))); }
    Tokens& Integers(const std::vector<uint32_t>& values) {
        Word(6).Dword(static_cast<uint32_t>(values.size()));
        for (uint32_t v : values) Dword(v);
        return *this;
    }
    Tokens& Floats(const std::vector<float>& values) {
        Word(7).Dword(static_cast<uint32_t>(values.size()));
        for (float v : values) bytes.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    std::string bytes = "xof 0303bin 0032";

private:
    Tokens& Word(uint16_t v) { return Raw(&v, 2); }
    Tokens& Dword(uint32_t v) { return Raw(&v, 4); }
    Tokens& Text(const std::string& text) { return Raw(text.data(), text.size()); }
    // Copies the value as it lies in memory, so numbers appear in the byte order of the host.
    Tokens& Raw(const void* data, size_t size) {
        bytes.append(static_cast<const char*>(data), size);
        return *this;
    }
};

TEST(XBinary, FloatMembersGoInFloatListsWithTheirSigns) {
    const std::string text =
        "xof 0303txt 0032\nFrame Bip01_R_Thigh {\n FrameTransformMatrix {\n"
        "  1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -7, -3, 0.5, 1;;\n }\n}\n";
    Tokens expected;
    expected.Name("Frame").Name("Bip01_R_Thigh").Punct('{').Name("FrameTransformMatrix").Punct('{');
    // Whole numbers such as 1 and -7 still become floats, because the template decides and not the
    // spelling. The separators between members leave no token.
    expected.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -7, -3, 0.5f, 1}).Punct('}').Punct('}');
    EXPECT_EQ(EncodeBinaryX(text), expected.bytes);
}

TEST(XBinary, EachMemberTakesTheTypeOfItsTemplate) {
    // DWORDs around the floats of each key; a reference by name; a string with its terminator.
    const std::string text =
        "xof 0303txt 0032\nAnimationSet walk {\n Animation {\n  {Bip01}\n  AnimationKey {\n   2;\n   2;\n"
        "   0; 3; 1.5, -2, 0;;,\n   4800; 3; 0, 0, -1;;;\n  }\n }\n}\n"
        "Material {\n 1; 0.5; 0; 1;;\n 0;\n 0; 0; 0;;\n 0; 0; 0;;\n TextureFilename {\n  \"a.tga\";\n }\n}\n";
    Tokens expected;
    expected.Name("AnimationSet").Name("walk").Punct('{').Name("Animation").Punct('{');
    expected.Punct('{').Name("Bip01").Punct('}').Name("AnimationKey").Punct('{');
    // Neighbouring members of one type share a list even across fields: key type 2, key count 2,
    // time 0 and value count 3 form the first.
    expected.Integers({2, 2, 0, 3}).Floats({1.5f, -2, 0}).Integers({4800, 3}).Floats({0, 0, -1});
    expected.Punct('}').Punct('}').Punct('}');
    // The 4 + 1 + 3 + 3 floats of the material join into one list of 11, which ends where the
    // nested object begins.
    expected.Name("Material").Punct('{').Floats({1, 0.5f, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    expected.Name("TextureFilename").Punct('{').String("a.tga").Punct(';').Punct('}').Punct('}');
    EXPECT_EQ(EncodeBinaryX(text), expected.bytes);
}

TEST(XBinary, TextThatDoesNotReadGivesNothing) {
    // In order: a missing closing brace, an unknown template, a key that promises 16 values but
    // has one, and a header cut short.
    for (const char* text : {"xof 0303txt 0032\nFrame {\n", "xof 0303txt 0032\nNoSuchTemplate {\n}\n",
                             "xof 0303txt 0032\nAnimationKey {\n 4; 1; 0; 16; 1.5;;;\n}\n", "xof"}) {
        EXPECT_EQ(EncodeBinaryX(text), "") << text;
    }
}

}  // namespace
}  // namespace dx
