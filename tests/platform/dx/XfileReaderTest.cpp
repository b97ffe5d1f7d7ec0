/*
 * Feeds whole X files, text and binary, to the reader from memory and compares the object data it
 * returns byte for byte with data put together by hand. The fixture registers two sets of
 * templates on a new file object; a test then opens a file, takes a child from the enumeration
 * object and copies out its bytes. Put writes both the binary input and the expected output, so
 * both use the host's byte order. Templates must be registered before a file that uses them is
 * opened. Failing files are checked by their result code, by the absence of an object and by the
 * text of GetLastXFileError.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/dx/xfile/XFile.h"
#include "platform/dx/xfile/XTemplateIds.h"

namespace dx {
namespace {

// With n = 2 a Sample holds a 4-byte count, two packed 6-byte pairs, one pointer for the string
// and 2 * 2 grid bytes. Pair has no padding after its WORD, and the offsets used by the tests
// depend on that. Sample names Pair as a member type, so Pair comes first.
const char kTemplates[] =
    "xof 0303txt 0032\n"
    "template Pair { <00000001-0000-0000-0000-000000000001> WORD a; FLOAT b; }\n"
    "template Sample { <00000002-0000-0000-0000-000000000002> DWORD n; array Pair pairs[n]; STRING label;\n"
    "  array UCHAR grid[2][n]; [...] }\n";

using FilePtr = d3d::ComPtr<ID3DXFile>;
using EnumPtr = d3d::ComPtr<ID3DXFileEnumObject>;
using DataPtr = d3d::ComPtr<ID3DXFileData>;

// Each test gets its own file object with both template sets, so templates that one test adds to
// mFile do not reach another.
class XfileReaderTest : public ::testing::Test {
protected:
    XfileReaderTest() {
        ID3DXFile* file = nullptr;
        D3DXFileCreate(&file);
        // Adopt takes over the reference that the create call handed out, so no Release is written
        // here. The enumeration and data objects below are wrapped in the same way.
        mFile = FilePtr::Adopt(file);
        EXPECT_EQ(mFile->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES), d3d::S_OK);
        // The size leaves out the literal's terminating zero, which is not part of the template
        // text.
        EXPECT_EQ(mFile->RegisterTemplates(kTemplates, sizeof kTemplates - 1), d3d::S_OK);
    }

    // Opens a file image from memory and passes on the reader's result. Several callers pass a
    // temporary string and read the children afterwards, so the enumeration object must not need
    // this buffer once the call has returned.
    HRESULT Open(const std::string& bytes, EnumPtr& out) {
        D3DXF_FILELOADMEMORY memory{bytes.data(), bytes.size()};
        ID3DXFileEnumObject* object = nullptr;
        const HRESULT hr = mFile->CreateEnumObject(&memory, D3DXF_FILELOAD_FROMMEMORY, &object);
        // Assigned on failure too: out then loses whatever it held before and is empty if the
        // reader left object null, which the malformed-file test relies on.
        out = EnumPtr::Adopt(object);
        return hr;
    }

    // Hands back an owning pointer to child i. A failed GetChild is recorded without ending the
    // test, so callers use this for children they know to be there.
    static DataPtr Child(ID3DXFileEnumObject* e, SIZE_T i) {
        ID3DXFileData* data = nullptr;
        EXPECT_EQ(e->GetChild(i, &data), d3d::S_OK);
        return DataPtr::Adopt(data);
    }

    // Copies the data between Lock and Unlock, so the result outlives the lock. The copy is
    // shallow: a STRING member is copied as a pointer, and its characters still belong to the
    // reader's objects.
    static std::string Bytes(ID3DXFileData* data) {
        SIZE_T size = 0;
        const void* bytes = nullptr;
        EXPECT_EQ(data->Lock(&size, &bytes), d3d::S_OK);
        std::string copy(static_cast<const char*>(bytes), size);
        data->Unlock();
        return copy;
    }

    FilePtr mFile;
};

// Appends the raw bytes of v with no padding. Callers name T explicitly because it sets the width:
// Put<uint16_t>(out, 7) adds two bytes, where a deduced int would usually add four.
template <typename T>
void Put(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// n = 2, pairs (7, 1.5) (9, -2), label, grid 2 x 2 of bytes 1 2 3 4.
std::string ExpectedSampleBytes(const char* label) {
    // The count lies at offset 0, the pairs at 4 and 10, the label pointer at 16, and the four
    // grid bytes follow the pointer.
    std::string out;
    Put<uint32_t>(out, 2);
    Put<uint16_t>(out, 7);
    Put<float>(out, 1.5f);
    Put<uint16_t>(out, 9);
    Put<float>(out, -2.0f);
    // The pointer value itself goes in, not the characters, so label must be the very pointer
    // found in the data under test.
    Put<const char*>(out, label);
    for (uint8_t b : {1, 2, 3, 4}) Put<uint8_t>(out, b);
    return out;
}

std::string LabelOf(const std::string& bytes) {
    const char* label = nullptr;
    // Offset 16 is the 4-byte count plus two pairs of 6 bytes, so this holds for samples with n =
    // 2. The copy through memcpy avoids reading a pointer from storage that may not be aligned for
    // it.
    std::memcpy(&label, bytes.data() + 16, sizeof label);
    return label;
}

TEST_F(XfileReaderTest, TextDataIsLaidOutMemberByMember) {
    EnumPtr e;
    // A semicolon ends each member and a comma parts array elements. After 1.5 the semicolon
    // closes b and the comma leads to the next pair; after -2 the first semicolon closes b and the
    // second closes the array.
    ASSERT_EQ(Open("xof 0303txt 0032\nSample First { 2; 7; 1.5;, 9; -2;; \"hello\"; 1, 2, 3, 4; }", e), d3d::S_OK);
    SIZE_T count = 0;
    e->GetChildren(&count);
    ASSERT_EQ(count, 1u);
    DataPtr sample = Child(e.Get(), 0);
    const std::string bytes = Bytes(sample.Get());
    ASSERT_EQ(bytes.size(), 16 + sizeof(char*) + 4);
    EXPECT_EQ(LabelOf(bytes), "hello");
    // The address of the string cannot be known beforehand, so it is taken from the result and put
    // into the expected bytes. The text behind it was checked just above.
    const char* label = nullptr;
    std::memcpy(&label, bytes.data() + 16, sizeof label);
    EXPECT_EQ(bytes, ExpectedSampleBytes(label));
    GUID type;
    sample->GetType(&type);
    EXPECT_EQ(type, (GUID{2, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}}));
    SIZE_T length = 0;
    // A null buffer asks for the length alone. The 6 that comes back then serves as the capacity
    // for the real call, which fits \"First\" and its zero exactly.
    sample->GetName(nullptr, &length);
    EXPECT_EQ(length, 6u);  // with the terminating zero
    char name[6];
    EXPECT_EQ(sample->GetName(name, &length), d3d::S_OK);
    EXPECT_STREQ(name, "First");
}

TEST_F(XfileReaderTest, NumbersInTextReadAsStrtodReadsThem) {
    // The list covers signs, a missing digit on either side of the point, an exponent without
    // digits (strtod reads 1e as 1), and values beyond the range of a double, which become
    // infinity or zero.
    const char* numbers[] = {"0.1",  "+1.5", "-.25", "3.",   "1e3",     "2E-2",   "1e",     "7",
                             "+7",   "-0.0", "1e+2", "1.5e999", "-1e999", "1e-999", "123456.789012"};
    for (const char* number : numbers) {
        EnumPtr e;
        ASSERT_EQ(Open(std::string("xof 0303txt 0032\nVector { ") + number + "; 0; 0; }", e), d3d::S_OK) << number;
        const std::string bytes = Bytes(Child(e.Get(), 0).Get());
        ASSERT_EQ(bytes.size(), 12u);
        // Comparing bit patterns rather than floats tells -0.0 from 0.0, which == would treat as
        // equal.
        uint32_t read = 0, expected = 0;
        const float wanted = static_cast<float>(std::strtod(number, nullptr));
        std::memcpy(&read, bytes.data(), 4);
        std::memcpy(&expected, &wanted, 4);
        EXPECT_EQ(read, expected) << number;
    }
}

TEST_F(XfileReaderTest, BinaryTokensGiveTheSameBytes) {
    std::string bin = "xof 0303bin 0032";
    auto token = [&](uint16_t t) { Put<uint16_t>(bin, t); };
    auto name = [&](uint16_t t, const std::string& text) {
        token(t);
        Put<uint32_t>(bin, static_cast<uint32_t>(text.size()));
        bin += text;
    };
    // Builds the sample of the text test from binary tokens. A name or string token is followed by
    // a 32-bit length and the characters, without a terminating zero.
    name(1, "Sample");
    token(10);
    // One integer list of two values supplies both n = 2 and the first pair's a = 7, so a list may
    // run across the border between members.
    token(6);
    Put<uint32_t>(bin, 2);
    Put<uint32_t>(bin, 2);
    Put<uint32_t>(bin, 7);
    token(7);
    Put<uint32_t>(bin, 1);
    Put<float>(bin, 1.5f);
    token(3);  // a single integer token
    Put<uint32_t>(bin, 9);
    token(7);
    Put<uint32_t>(bin, 1);
    Put<float>(bin, -2.0f);
    name(2, "hello");
    token(20);
    token(6);
    Put<uint32_t>(bin, 4);
    // The grid members are single bytes, yet the list stores each value in 32 bits; the reader has
    // to narrow them.
    for (uint32_t v : {1, 2, 3, 4}) Put<uint32_t>(bin, v);
    token(11);
    EnumPtr e;
    ASSERT_EQ(Open(bin, e), d3d::S_OK) << GetLastXFileError();
    // The child is released at the end of this statement while e lives on. The label is read
    // afterwards, so its characters must last as long as the enumeration object.
    const std::string bytes = Bytes(Child(e.Get(), 0).Get());
    const char* label = nullptr;
    std::memcpy(&label, bytes.data() + 16, sizeof label);
    EXPECT_EQ(LabelOf(bytes), "hello");
    EXPECT_EQ(bytes, ExpectedSampleBytes(label));
}

TEST_F(XfileReaderTest, DoublesInBinaryFilesBecomeFloats) {
    // The 0064 in the header announces 64-bit floating-point values, so the list below holds
    // doubles although Vector's members are floats.
    std::string bin = "xof 0303bin 0064";
    Put<uint16_t>(bin, 1);
    Put<uint32_t>(bin, 6);
    bin += "Vector";
    Put<uint16_t>(bin, 10);
    Put<uint16_t>(bin, 7);
    Put<uint32_t>(bin, 3);
    for (double v : {1.25, -2.5, 3.0}) Put<double>(bin, v);
    Put<uint16_t>(bin, 11);
    EnumPtr e;
    ASSERT_EQ(Open(bin, e), d3d::S_OK);
    std::string expected;
    // The three values are exact in both widths, so narrowing loses nothing and the bytes can be
    // compared directly.
    for (float v : {1.25f, -2.5f, 3.0f}) Put<float>(expected, v);
    EXPECT_EQ(Bytes(Child(e.Get(), 0).Get()), expected);
}

// An array of structures of numbers whose values run over two lists and a single token, integers
// among the floats; a float where an integer belongs fails the file.
TEST_F(XfileReaderTest, BinaryListsFillArraysOfStructuresAcrossListsAndTokens) {
    const char points[] =
        "xof 0303txt 0032\n"
        "template Points { <00000005-0000-0000-0000-000000000005> DWORD n; array Vector p[n]; "
        "array WORD w[n]; }\n";
    ASSERT_EQ(mFile->RegisterTemplates(points, sizeof points - 1), d3d::S_OK);
    // The three vectors need nine floats: five come from the float list, the sixth from the single
    // integer 6, and the last three are 7, 8 and 9. The fourth value of that integer list,
    // 0x10005, already belongs to w and is stored as 5. The flag turns the last list into floats,
    // which land in WORD members.
    const auto file = [](bool floatForWord) {
        std::string bin = "xof 0303bin 0032";
        Put<uint16_t>(bin, 1);
        Put<uint32_t>(bin, 6);
        bin += "Points";
        Put<uint16_t>(bin, 10);
        Put<uint16_t>(bin, 6);  // n
        Put<uint32_t>(bin, 1);
        Put<uint32_t>(bin, 3);
        Put<uint16_t>(bin, 7);
        Put<uint32_t>(bin, 5);
        for (float v : {0.5f, -1.0f, 2.25f, 3.0f, -0.125f}) Put<float>(bin, v);
        Put<uint16_t>(bin, 3);  // one integer token
        Put<uint32_t>(bin, 6);
        Put<uint16_t>(bin, 6);  // three integers for floats, then the first word
        Put<uint32_t>(bin, 4);
        for (uint32_t v : {7u, 8u, 9u, 0x10005u}) Put<uint32_t>(bin, v);
        Put<uint16_t>(bin, floatForWord ? 7 : 6);
        Put<uint32_t>(bin, 2);
        if (floatForWord) {
            for (float v : {1.0f, 2.0f}) Put<float>(bin, v);
        } else {
            for (uint32_t v : {2u, 3u}) Put<uint32_t>(bin, v);
        }
        Put<uint16_t>(bin, 11);
        return bin;
    };
    EnumPtr e;
    ASSERT_EQ(Open(file(false), e), d3d::S_OK) << GetLastXFileError();
    std::string expected;
    Put<uint32_t>(expected, 3);
    for (float v : {0.5f, -1.0f, 2.25f, 3.0f, -0.125f, 6.0f, 7.0f, 8.0f, 9.0f}) Put<float>(expected, v);
    for (uint16_t v : {5, 2, 3}) Put<uint16_t>(expected, v);  // a word keeps the low bytes
    EXPECT_EQ(Bytes(Child(e.Get(), 0).Get()), expected);

    EXPECT_TRUE(d3d::FAILED(Open(file(true), e)));
    EXPECT_FALSE(GetLastXFileError().empty());
}

// Keys of a time and a counted list of floats, as animation keys lie in binary files: each size read
// from the element itself; a size beyond the file fails it.
TEST_F(XfileReaderTest, BinaryElementsWithCountedArraysTakeTheirSizesFromTheElement) {
    const char keys[] =
        "xof 0303txt 0032\n"
        "template Keys { <00000006-0000-0000-0000-000000000006> DWORD n; array TimedFloatKeys k[n]; }\n";
    ASSERT_EQ(mFile->RegisterTemplates(keys, sizeof keys - 1), d3d::S_OK);
    // The first key is time 10 with three values, the second is secondSize values at time 20. With
    // secondSize = 1 the one float that follows fits; a larger number promises values the file
    // does not hold.
    const auto file = [](uint32_t secondSize) {
        std::string bin = "xof 0303bin 0032";
        Put<uint16_t>(bin, 1);
        Put<uint32_t>(bin, 4);
        bin += "Keys";
        Put<uint16_t>(bin, 10);
        Put<uint16_t>(bin, 6);  // n, the first time and its size
        Put<uint32_t>(bin, 3);
        for (uint32_t v : {2u, 10u, 3u}) Put<uint32_t>(bin, v);
        Put<uint16_t>(bin, 7);
        Put<uint32_t>(bin, 3);
        for (float v : {1.0f, 2.0f, 3.0f}) Put<float>(bin, v);
        Put<uint16_t>(bin, 6);
        Put<uint32_t>(bin, 2);
        for (uint32_t v : {20u, secondSize}) Put<uint32_t>(bin, v);
        Put<uint16_t>(bin, 7);
        Put<uint32_t>(bin, 1);
        Put<float>(bin, 4.5f);
        Put<uint16_t>(bin, 11);
        return bin;
    };
    EnumPtr e;
    ASSERT_EQ(Open(file(1), e), d3d::S_OK) << GetLastXFileError();
    std::string expected;
    for (uint32_t v : {2u, 10u, 3u}) Put<uint32_t>(expected, v);
    for (float v : {1.0f, 2.0f, 3.0f}) Put<float>(expected, v);
    for (uint32_t v : {20u, 1u}) Put<uint32_t>(expected, v);
    Put<float>(expected, 4.5f);
    EXPECT_EQ(Bytes(Child(e.Get(), 0).Get()), expected);

    // A million floats would take four million bytes, while this file has 90. The message is
    // checked as well, so that the refusal is known to come from the size.
    EXPECT_TRUE(d3d::FAILED(Open(file(1000000), e)));
    EXPECT_NE(GetLastXFileError().find("larger than the file"), std::string::npos) << GetLastXFileError();
    // Cut anywhere inside the object, the file fails whole.
    const std::string whole = file(1);
    // Starts one byte past the 16-byte header and goes up to 87 of the 90 bytes, where the last
    // float still lacks a byte.
    for (size_t size = 17; size + 2 < whole.size(); ++size)
        EXPECT_TRUE(d3d::FAILED(Open(whole.substr(0, size), e))) << size;
}

// Every load registers the same texts: what a text adds still depends on what the file object holds.
TEST_F(XfileReaderTest, EachFileObjectKeepsTheTemplatesOfItsOwnRegistrations) {
    const char wrap[] = "xof 0303txt 0032\ntemplate Wrap { <00000007-0000-0000-0000-000000000007> Pair p; }\n";
    const char narrowPair[] = "xof 0303txt 0032\ntemplate Pair { <00000001-0000-0000-0000-000000000001> WORD a; }\n";
    ASSERT_EQ(mFile->RegisterTemplates(wrap, sizeof wrap - 1), d3d::S_OK);
    ID3DXFile* raw = nullptr;
    ASSERT_EQ(D3DXFileCreate(&raw), d3d::S_OK);
    const auto bare = FilePtr::Adopt(raw);
    // The same text has just succeeded on mFile, so an outcome remembered by text alone would
    // wrongly succeed here.
    EXPECT_EQ(bare->RegisterTemplates(wrap, sizeof wrap - 1), D3DXFERR_BADTYPE);  // it has no Pair
    // Repeating a registration with the same text succeeds. This Pair shares its name and GUID
    // with the one in mFile but lacks b.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(bare->RegisterTemplates(narrowPair, sizeof narrowPair - 1), d3d::S_OK);
    EXPECT_EQ(bare->RegisterTemplates(wrap, sizeof wrap - 1), d3d::S_OK);

    EnumPtr e;
    // mFile must still use its own two-member Pair: WORD 7 and float 1.5 give six bytes, where the
    // narrow Pair of the other object would give two.
    ASSERT_EQ(Open("xof 0303txt 0032\nWrap { 7; 1.5;; }\n", e), d3d::S_OK) << GetLastXFileError();
    std::string expected;
    Put<uint16_t>(expected, 7);
    Put<float>(expected, 1.5f);
    EXPECT_EQ(Bytes(Child(e.Get(), 0).Get()), expected);
}

TEST_F(XfileReaderTest, ReferencesAnswerWithTheReferencedObject) {
    EnumPtr e;
    // Arm is nested inside another top-level object, so resolving {Arm} has to look beyond the
    // siblings of Animation. Missing names nothing, yet it still counts as a child.
    ASSERT_EQ(Open("xof 0303txt 0032\nFrame Bip01 { Frame Arm { } }\n"
                   "Animation { {Arm} {Missing} Frame Own { } }",
                   e),
              d3d::S_OK);
    DataPtr animation = Child(e.Get(), 1);
    SIZE_T count = 0;
    animation->GetChildren(&count);
    ASSERT_EQ(count, 3u);
    ID3DXFileData* raw = nullptr;
    ASSERT_EQ(animation->GetChild(0, &raw), d3d::S_OK);
    // Ownership moves out of raw here, so the later calls can overwrite raw without losing a
    // reference.
    DataPtr reference = DataPtr::Adopt(raw);
    EXPECT_TRUE(reference->IsReference());
    GUID type;
    reference->GetType(&type);
    EXPECT_EQ(type, TID_D3DRMFrame);
    char name[8];
    SIZE_T length = sizeof name;
    reference->GetName(name, &length);
    EXPECT_STREQ(name, "Arm");
    // raw still holds the address from the earlier call, so finding it null proves that the
    // failing call cleared it.
    EXPECT_EQ(animation->GetChild(1, &raw), D3DXFERR_NOTFOUND);
    EXPECT_EQ(raw, nullptr);
    ASSERT_EQ(animation->GetChild(2, &raw), d3d::S_OK);
    EXPECT_FALSE(raw->IsReference());
    // This last child was not wrapped, so its reference is given back by hand.
    raw->Release();
}

TEST_F(XfileReaderTest, MalformedFilesFailWithAReason) {
    // Seventy nested frames, properly closed, must be refused for their depth alone.
    std::string deep = "xof 0303txt 0032\n";
    for (int i = 0; i < 70; ++i) deep += "Frame {";
    deep += std::string(70, '}');
    std::string truncatedList = "xof 0303bin 0032";
    Put<uint16_t>(truncatedList, 7);
    // The list claims 1000 values and the file ends right there.
    Put<uint32_t>(truncatedList, 1000);
    // Among these are broken headers, a count of four billion with no elements behind it, an
    // unclosed string, a vector short of one number, an empty reference, a template containing
    // itself and a number that does not fit 32 bits.
    const std::string cases[] = {
        "",
        "xof 0303txt",
        "xof 0303tzip0032",
        "xof 0303txt 0016",
        "xof 0303txt 0032\nSample { 4000000000; }",
        "xof 0303txt 0032\nSample { 1; 7; 1.5;; \"open",
        "xof 0303txt 0032\nSample { 1; 7; x; }",
        "xof 0303txt 0032\nVector { 1.0; 2.0; }",
        "xof 0303txt 0032\nNoSuchTemplate { }",
        "xof 0303txt 0032\nFrame A { {} }",
        "xof 0303txt 0032\ntemplate Loop { <00000003-0000-0000-0000-000000000003> Loop inner; }\nLoop { }",
        "xof 0303txt 0032\ntemplate Bad { <00000004-0000-0000-0000-000000000004> NoType x; }",
        "xof 0303txt 0032\nHeader { 99999999999; 0; 0; }",
        deep,
        truncatedList,
    };
    for (const std::string& text : cases) {
        EnumPtr e;
        EXPECT_TRUE(d3d::FAILED(Open(text, e))) << text;
        EXPECT_FALSE(e);
        EXPECT_FALSE(GetLastXFileError().empty()) << text;
    }
}

TEST_F(XfileReaderTest, AMissingFileFails) {
    ID3DXFileEnumObject* object = nullptr;
    // With the from-file option the source argument is a path, not a memory descriptor.
    EXPECT_EQ(mFile->CreateEnumObject("/nonexistent/file.x", D3DXF_FILELOAD_FROMFILE, &object), D3DXFERR_FILENOTFOUND);
    EXPECT_EQ(object, nullptr);
}

}  // namespace
}  // namespace dx
