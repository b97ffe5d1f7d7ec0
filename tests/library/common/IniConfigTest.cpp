/*
 * Checks how IniConfig turns INI text into typed values and writes changed ones back. The reading
 * tests put a literal text into a file in a temporary folder, open it by path and compare what the
 * getters return for given defaults. The saving tests set values on a path that has no file yet,
 * then compare the file's bytes or open it again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "library/common/IniConfig.h"
#include "tests/support/TempFolder.h"

namespace tavlin {
namespace {

struct Rect {
    int32_t left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};
struct Point {
    int32_t x, y;
};
struct Vector3 {
    float x, y, z;
};

class IniConfigTest : public ::testing::Test {
protected:
    test::TempFolder mTemp{"tavlin_ini"};
    std::filesystem::path mFolder = mTemp.Path();
    std::string Write(const std::string& text) {
        const std::string path = (mFolder / "test.ini").string();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before IniConfig opens it. Binary mode keeps the line ends as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string ReadAll(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
};

TEST_F(IniConfigTest, RectanglesSplitIntoExactlyFourParts) {
    // A rectangle needs exactly four parts, otherwise the whole default comes back. An empty part
    // still counts and reads as 0, so r4=1,,2,3 gives 1, 0, 2, 3. Parts convert one by one: a
    // gives 0 and -7x gives -7.
    IniConfig ini(
        Write("[UIOption]\nr1=10, 20,30,40\nr2=10,20,30\nr3=10,20,30,40,50\nr4=1,,2,3\nr5=\n"
              "r6=a,-7x,+3, 9\n"));
    const Rect def{-1, -2, -3, -4};
    struct Case {
        const char* key;
        Rect expected;
    } cases[] = {
        {"r1", {10, 20, 30, 40}}, {"r2", def},      {"r3", def}, {"r4", {1, 0, 2, 3}}, {"r5", def},
        {"r6", {0, -7, 3, 9}},    {"missing", def},
    };
    for (const auto& c : cases) EXPECT_EQ(ini.GetRect("UIOption", c.key, def), c.expected) << c.key;

    // r2 has three parts and r4 has four, so neither is a point: x stays 5 instead of becoming 10
    // or 1.
    const Point p = ini.GetPoint("UIOption", "r2", Point{5, 6});
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(ini.GetPoint("UIOption", "r4", Point{5, 6}).x, 5);
}

TEST_F(IniConfigTest, ColoursKeepTheLowEightBitsOfEachComponent) {
    IniConfig ini(Write("[c]\nred=255,0,0\nletters=a,b,c\nwrap=300,-1,0\nshort=1,2\n"));
    // GetColor puts the first component in the low byte, GetDxColor in bits 16 to 23 below a top
    // byte of FF. For wrap, 300 is 0x12C and keeps 0x2C, and -1 keeps 0xFF, hence 0x0000FF2C and
    // 0xFF2CFF00. A default comes back as passed, with no top byte added.
    struct Case {
        const char* key;
        uint32_t color;
        uint32_t dxColor;
    } cases[] = {
        {"red", 0x000000FFu, 0xFFFF0000u},  {"letters", 0x00000000u, 0xFF000000u},
        {"wrap", 0x0000FF2Cu, 0xFF2CFF00u}, {"short", 0x123u, 0x456u},
        {"missing", 0x123u, 0x456u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ini.GetColor("c", c.key, 0x123u), c.color) << c.key;
        EXPECT_EQ(ini.GetDxColor("c", c.key, 0x456u), c.dxColor) << c.key;
    }
}

TEST_F(IniConfigTest, SingleValuesConvertAsAtoiAndAtof) {
    IniConfig ini(
        Write("[v]\nlist=12,5\nempty=\nzero=0\nfalse=false\ndouble0=00\nfloat= 4.8e1x\n"
              "huge=99999999999\n"));
    EXPECT_EQ(ini.GetInt("v", "list", 7), 12);
    EXPECT_FLOAT_EQ(ini.GetFloat("v", "list", 7.f), 12.f);
    // A key that is present but empty converts to 0; the default 7 is for a missing key.
    EXPECT_EQ(ini.GetInt("v", "empty", 7), 0);
    EXPECT_FLOAT_EQ(ini.GetFloat("v", "empty", 7.f), 0.f);
    EXPECT_STREQ(ini.GetString("v", "empty", "d"), "");
    EXPECT_FLOAT_EQ(ini.GetFloat("v", "float", 0.f), 48.f);
    EXPECT_EQ(ini.GetInt("v", "huge", 0), INT32_MAX);
    EXPECT_EQ(ini.GetInt("v", "missing", 7), 7);
    const char* def = "default";
    // Compares addresses, not text: the default pointer itself comes back, so it must stay valid
    // while the result is in use.
    EXPECT_EQ(ini.GetString("v", "missing", def), def);

    struct Case {
        const char* key;
        bool expected;
    } booleans[] = {{"zero", false}, {"false", true}, {"double0", true}, {"empty", true}};
    // Of these values only 0 is false; 00, the word false and an empty value are true. The default
    // is the opposite of the expected result, so falling back to it would fail.
    for (const auto& c : booleans) EXPECT_EQ(ini.GetBool("v", c.key, !c.expected), c.expected) << c.key;
    EXPECT_TRUE(ini.GetBool("v", "missing", true));
    EXPECT_FALSE(ini.GetBool("v", "missing", false));
}

TEST_F(IniConfigTest, NamesMatchWithoutCaseAndSectionsStayDistinct) {
    IniConfig ini(Write("[UIOption]\nGAME_FPS=20\nb=2\na=1\n[UIOptions]\nGAME_FPS=40\n"));
    EXPECT_EQ(ini.GetInt("uioption", "game_fps", 0), 20);
    EXPECT_EQ(ini.GetInt("UIOPTIONS", "Game_Fps", 0), 40);
    std::vector<std::string> keys{"stale"};
    ini.GetKeys("uiOption", keys);
    // Names come back sorted without regard to case and spelled as in the file; byte order would
    // put GAME_FPS first. The earlier content of the vector is replaced.
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "GAME_FPS"}));
    ini.GetKeys("absent", keys);
    EXPECT_TRUE(keys.empty());
}

TEST_F(IniConfigTest, ListsOfFloats) {
    IniConfig ini(Write("[v]\nat=0, 64.5,-1\nbad=1,2\nf4=0.1,0.2,0.3,1\n"));
    const Vector3 at = ini.GetVector3("v", "at", Vector3{9, 9, 9});
    EXPECT_FLOAT_EQ(at.y, 64.5f);
    EXPECT_FLOAT_EQ(at.z, -1.f);
    EXPECT_FLOAT_EQ(ini.GetVector3("v", "bad", Vector3{9, 9, 9}).x, 9.f);
    EXPECT_FLOAT_EQ(ini.GetFloat4("v", "f4", {})[2], 0.3f);
}

TEST_F(IniConfigTest, GbkFilesAreReadAsUtf8) {
    IniConfig ini(Write("[Name]\nhello=\xc4\xe3\xba\xc3\n"));
    EXPECT_STREQ(ini.GetString("Name", "hello", ""), "\xe4\xbd\xa0\xe5\xa5\xbd");
}

TEST_F(IniConfigTest, SavingAMissingFileCreatesIt) {
    const std::string path = (mFolder / "new.ini").string();
    {
        IniConfig ini(path);
        EXPECT_FALSE(ini.IsDirty());
        ini.SetString("Section", "Key", "value");
        ini.SetBool("Section", "Flag", false);
        EXPECT_TRUE(ini.IsDirty());
        EXPECT_TRUE(ini.Save());
        EXPECT_FALSE(ini.IsDirty());
    }
    IniConfig reread(path);
    EXPECT_STREQ(reread.GetString("section", "key", ""), "value");
    EXPECT_FALSE(reread.GetBool("section", "flag", true));
    EXPECT_EQ(ReadAll(path).rfind("[Section]", 0), 0u);
}

TEST_F(IniConfigTest, FailedSaveKeepsTheUnsavedMark) {
    const auto blocked = mFolder / "blocked";
    std::ofstream(blocked) << "a file where the folder should be";
    const std::string path = (blocked / "test.ini").string();
    IniConfig ini(path);
    ini.SetString("s", "k", "new");
    // The parent of the path is a regular file, so the file cannot be created. The value must
    // survive along with the mark, because the second Save below writes it without another
    // SetString.
    EXPECT_FALSE(ini.Save());
    EXPECT_TRUE(ini.IsDirty());

    std::filesystem::remove(blocked);
    std::filesystem::create_directory(blocked);
    EXPECT_TRUE(ini.Save());
    EXPECT_FALSE(ini.IsDirty());
    EXPECT_EQ(ReadAll(path), "[s]\nk = new\n");
}

TEST_F(IniConfigTest, LineBreaksCannotAddLinesOnSave) {
    const std::string path = (mFolder / "breaks.ini").string();
    struct Case {
        const char *section, *key, *text;
    } cases[] = {
        {"s", "k", "x\n[Injected]\nk = 1"},
        {"s", "k", "x\r[Injected]"},
        {"s", "k\n[Injected]", "1"},
        {"s]\n[Injected", "k", "1"},
    };
    IniConfig ini(path);
    // The break may sit in the value, the key or the section, and a lone \r counts too. A refused
    // call leaves nothing behind, as the saved file shows.
    for (const Case& c : cases) EXPECT_FALSE(ini.SetString(c.section, c.key, c.text)) << c.text;
    EXPECT_TRUE(ini.SetString("s", "k", "kept"));
    EXPECT_TRUE(ini.Save());
    EXPECT_EQ(ReadAll(path), "[s]\nk = kept\n");
}

}  // namespace
}  // namespace tavlin
