/*
 * Checks the reading of "key=value" parameter text and its making from an ini file. Numbers that
 * are missing or out of range come back as usable values instead of errors, so callers can rely on
 * at least one image and a positive, finite rate. The ini tests write a temporary file and compare
 * the complete text, including the order of its keys.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "library/client/scene/PictureAniParam.h"
#include "tests/support/TempFolder.h"

namespace tavlin::test {
namespace {

TEST(PictureAniParam, KeysMatchWholeKeysOnly) {
    // maximageCount ends in imageCount and xfps ends in fps. A plain substring search would find
    // these first and give 5 and 60.
    const PictureAniParam param("maximageCount=5,imageCount=30,xfps=60,fps=6,zOrder=0.5,loop=0");
    EXPECT_EQ(param.GetImageCount(), 30);
    EXPECT_FLOAT_EQ(param.GetFps(), 6);
    EXPECT_FLOAT_EQ(param.GetFloat("zOrder"), 0.5f);
    EXPECT_EQ(param.GetInt("loop"), 0);
    EXPECT_FALSE(param.Find("endFrame"));
    EXPECT_FALSE(PictureAniParam("maximageCount=5").Find("imageCount"));
}

TEST(PictureAniParam, DefaultsAndBounds) {
    // Counts below 1 become 1 and too large ones stop at 2147483647. Rates that are not positive
    // and finite become 10, the others are held between 0.1 and 1000.
    struct Case {
        const char* text;
        int32_t imageCount;
        float fps;
    } cases[] = {
        {"", 1, 10},
        {"imageCount=0,fps=0", 1, 10},
        {"imageCount=-4,fps=-2", 1, 10},
        {"imageCount=99999999999,fps=nan", 2147483647, 10},
        {"imageCount=,fps=inf", 1, 10},
        {"imageCount=12,fps=2.5", 12, 2.5f},
        {"fps=1e-30", 1, 0.1f},
        {"fps=1e30", 1, 1000},
        {"fps=-1e300", 1, 10},
    };
    for (const Case& c : cases) {
        const PictureAniParam param(c.text);
        EXPECT_EQ(param.GetImageCount(), c.imageCount) << c.text;
        EXPECT_FLOAT_EQ(param.GetFps(), c.fps) << c.text;
    }
    EXPECT_EQ(PictureAniParam("left=5").GetInt("zOrder"), 0);
}

class IniFile {
public:
    explicit IniFile(const std::string& text) : mPath(mTemp.Write("anim.ini", text)) {}
    const std::string& Path() const { return mPath; }

private:
    // Must stay declared before mPath, whose initialiser already writes the file through it.
    TempFolder mTemp{"tavlin_anim"};
    std::string mPath;
};

TEST(PictureAniParam, ParameterTextOfAnIniFile) {
    {
        // Rect is read as left, top, right, bottom but written out as left, right, top, bottom.
        IniFile ini("[Option]\nimageCount=30\nloop=0\nRect=0,0,128,128\nfps=6\nHead=1\n");
        EXPECT_EQ(PictureAniParam::GetItemReserved3Param(ini.Path()),
                  "imageCount=30,loop=0,left=0,right=128,top=0,bottom=128,zOrder=0,fps=6,Head=1,delOnEnd=0");
    }
    {
        // A Rect with three numbers is left out altogether, and the missing keys are filled in
        // with their defaults.
        IniFile ini("[Option]\nimageCount=4\nRect=1,2,3\ndelOnEnd=yes\n");
        EXPECT_EQ(PictureAniParam::GetItemReserved3Param(ini.Path()),
                  "imageCount=4,loop=1,zOrder=0,fps=10,Head=0,delOnEnd=1");
    }
    // Without an imageCount the result is empty text, the same as for a file that does not exist.
    IniFile none("[Option]\nloop=0\n");
    EXPECT_EQ(PictureAniParam::GetItemReserved3Param(none.Path()), "");
    EXPECT_EQ(PictureAniParam::GetItemReserved3Param("/nonexistent/anim.ini"), "");
}

}  // namespace
}  // namespace tavlin::test
