/*
 * Checks TGA reading and writing, premultiplied alpha and grey conversion by building small files
 * byte by byte and comparing pixels or whole files with worked results. The fixture writes these
 * bytes into a temporary folder, loads them through ImagePlus and reads back what it saves. Some
 * cases call the codec directly on memory, which leaves out the loader's choice of format. A
 * loaded bitmap holds premultiplied pixels while the file holds straight ones, so the expected
 * values differ between the two sides.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "library/client/resource/ImagePlus.h"
#include "library/client/resource/Premultiply.h"
#include "platform/gdi/TgaCodec.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Width and height are stored low byte first, so a width of 300 becomes 44 in byte 12 and 1 in
// byte 13. The fields not set here stay zero, and pixel data or packets follow directly after the
// 18 bytes.
std::vector<uint8_t> TgaHeader(uint8_t type, uint16_t w, uint16_t h, uint8_t depth, uint8_t descriptor) {
    std::vector<uint8_t> d(18, 0);
    d[2] = type;
    d[12] = uint8_t(w);
    d[13] = uint8_t(w >> 8);
    d[14] = uint8_t(h);
    d[15] = uint8_t(h >> 8);
    d[16] = depth;
    d[17] = descriptor;
    return d;
}

// Appends the lowest byte first, whatever the byte order of the machine, so the files built here
// are the same everywhere.
void Put(std::vector<uint8_t>& d, uint32_t bgra) {
    for (int s = 0; s < 32; s += 8) d.push_back(uint8_t(bgra >> s));
}

class ImagePlusTest : public ::testing::Test {
protected:
    // The stream is a temporary, so it is flushed and closed at the end of the statement and a
    // caller can load the path at once. An existing file of the same name is replaced.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = (mDir / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    static std::vector<uint8_t> ReadAll(const std::string& path) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(gdi::ReadWholeFile(path, bytes));
        return bytes;
    }
    tavlin::test::TempFolder mTemp{"imageplus"};
    // Initialised from mTemp, so it has to stay declared after it.
    fs::path mDir = mTemp.Path();
};

// Pixels whose premultiplied form unpremultiplies back exactly.
const uint32_t kA = gdi::Bgra(10, 20, 30, 255), kB = gdi::Bgra(255, 0, 255, 128), kC = 0;

TEST_F(ImagePlusTest, BottomLeftAndTopLeftOriginLoadTheSamePicture) {
    auto bottomLeft = TgaHeader(2, 2, 2, 32, 8);
    for (uint32_t v : {kC, kB, kA, kA}) Put(bottomLeft, v);  // bottom row first
    // Bit 0x20 of the descriptor says that the top row comes first, so the same four pixels are
    // listed with their rows swapped.
    auto topLeft = TgaHeader(2, 2, 2, 32, 8 | 0x20);
    for (uint32_t v : {kA, kA, kC, kB}) Put(topLeft, v);
    ImagePlus a, b;
    ASSERT_EQ(a.Load(Write("a.tga", bottomLeft)), ImagePlus::S_OK);
    // The upper-case ending also checks that the choice of the TGA reader ignores case.
    ASSERT_EQ(b.Load(Write("b.TGA", topLeft)), ImagePlus::S_OK);
    EXPECT_TRUE(a.IsFromTga());
    EXPECT_TRUE(a.HasAlphaChannel());
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x) EXPECT_EQ(a.GetBitmap()->Pixel(x, y), b.GetBitmap()->Pixel(x, y));
    EXPECT_EQ(a.GetBitmap()->Pixel(0, 0), kA);
    EXPECT_EQ(a.GetBitmap()->Pixel(1, 1), gdi::Bgra(128, 0, 128, 128));  // premultiplied
}

// Loading premultiplies and saving has to undo it, so equal bytes are possible only with pixels
// that survive both steps. For example kB holds 255 at alpha 128, which becomes 128 in memory and
// 255 again in the file.
TEST_F(ImagePlusTest, TgaRoundTripIsByteExact) {
    for (bool rle : {false, true}) {
        auto file = TgaHeader(rle ? 10 : 2, 5, 2, 32, 8);
        if (rle) {
            // Row 1: a run of three then two literals; row 0: five literals.
            file.push_back(0x82);
            Put(file, kA);
            // A header without the top bit starts literal pixels, and its low bits hold the count
            // less one: 0x01 means two pixels, 0x04 below means five.
            file.push_back(0x01);
            Put(file, kB);
            Put(file, kC);
            file.push_back(0x04);
            for (uint32_t v : {kA, kB, kC, kA, kB}) Put(file, v);
        } else {
            for (uint32_t v : {kA, kA, kA, kB, kC, kA, kB, kC, kA, kB}) Put(file, v);
        }
        ImagePlus image;
        ASSERT_EQ(image.Load(Write("in.tga", file)), ImagePlus::S_OK) << rle;
        // Selects the packet form for Save. The comparison covers the header too, so type, size
        // and descriptor must come back unchanged.
        image.SetRle(rle);
        const std::string out = (mDir / "out.tga").string();
        ASSERT_EQ(image.Save(out), ImagePlus::S_OK);
        EXPECT_EQ(ReadAll(out), file) << rle;
        // Saving leaves the picture as it was.
        EXPECT_EQ(image.GetBitmap()->Pixel(3, 1), gdi::Bgra(128, 0, 128, 128));
    }
}

TEST_F(ImagePlusTest, RunLengthPacketsNeverCrossRowsAndCapAt128) {
    auto bm = gdi::Bitmap::Create(300, 2, true);
    bm->Fill(kA);
    // Row 0 still begins with 299 pixels of kA, the colour that ends the bottom row. An encoder
    // that ran on across the row end would therefore fill its third packet to 128 and fail the
    // check at byte 28.
    bm->SetPixel(299, 0, kB);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(gdi::EncodeTga(*bm, true, bytes));
    auto back = gdi::DecodeTga(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 300; ++x) ASSERT_EQ(back->Pixel(x, y), bm->Pixel(x, y));
    // Bottom row: 128 + 128 + 44 equal pixels -> three run packets of 5 bytes.
    EXPECT_EQ(bytes[18], 0xFF);
    // A run packet takes one header byte and four pixel bytes, so the headers lie at 18, 23 and
    // 28. The low seven bits hold the length less one: 0xFF is 128 pixels and 0x80 | 43 is 44.
    EXPECT_EQ(bytes[23], 0xFF);
    EXPECT_EQ(bytes[28], 0x80 | 43);
}

TEST_F(ImagePlusTest, HostileTgaFilesFailCleanly) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    auto raw = TgaHeader(2, 2, 2, 32, 8);
    // A complete 2 by 2 file of 18 + 16 = 34 bytes. Two cases below cut it short, so their length
    // is the sole reason for the failure.
    for (int i = 0; i < 4; ++i) Put(raw, kA);
    auto withRle = [](std::vector<uint8_t> body, uint16_t w = 2, uint16_t h = 1) {
        auto d = TgaHeader(10, w, h, 32, 8);
        d.insert(d.end(), body.begin(), body.end());
        return d;
    };
    // The largest size would need 65535 * 65535 * 4 bytes, about 17 billion, which does not fit in
    // 32 bits. In the packet cases 0x82 asks for three pixels in a row of two, and both truncated
    // cases place a full first row before the packet that breaks off.
    const Case cases[] = {
        {"empty", {}},
        {"short header", std::vector<uint8_t>(raw.begin(), raw.begin() + 17)},
        {"24-bit", TgaHeader(2, 1, 1, 24, 0)},
        {"zero size", TgaHeader(2, 0, 5, 32, 8)},
        {"short raw pixels", std::vector<uint8_t>(raw.begin(), raw.end() - 1)},
        {"huge raw", TgaHeader(2, 65535, 65535, 32, 8)},
        {"huge run-length", withRle({0xFF, 1, 2, 3, 4}, 65535, 65535)},
        {"run longer than row", withRle({0x82, 1, 2, 3, 4, 0, 0, 0, 0, 0})},
        {"literal crossing row", withRle({0x02, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}, 2, 2)},
        {"truncated run pixel", withRle({0x01, 1, 2, 3, 4, 5, 6, 7, 8, 0x81, 1}, 2, 2)},
        {"truncated literal", withRle({0x81, 1, 2, 3, 4, 0x01, 1, 2, 3, 4, 5}, 2, 2)},
        {"missing packets", withRle({0x80, 1, 2, 3, 4, 0x00}, 2, 2)},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(gdi::DecodeTga(c.bytes.data(), c.bytes.size())) << c.what;
        // A new image each round, so IsNull shows that the failed load itself left no bitmap
        // behind.
        ImagePlus image;
        EXPECT_EQ(image.Load(Write("bad.tga", c.bytes)), ImagePlus::E_FAIL) << c.what;
        EXPECT_TRUE(image.IsNull());
    }
}

TEST_F(ImagePlusTest, LoaderRoutesByExtensionAndFlag) {
    gdi::Image png;
    ASSERT_TRUE(png.Create(3, 2, 32));
    const std::string pngPath = (mDir / "x.tga.png").string();
    ASSERT_TRUE(png.Save(pngPath));
    ImagePlus image;
    EXPECT_EQ(image.Load(pngPath, true), ImagePlus::E_FAIL);  // byte 16 of a PNG is not 32
    EXPECT_EQ(image.Load(pngPath), ImagePlus::S_OK);
    EXPECT_FALSE(image.IsFromTga());
    EXPECT_EQ(image.GetWidth(), 3);
    auto depth24 = TgaHeader(2, 1, 1, 24, 0);
    // Three bytes complete the single 24-bit pixel, so the file is not too short and its depth is
    // what gets it refused.
    depth24.insert(depth24.end(), {1, 2, 3});
    const std::string tga24 = Write("d24.tga", depth24);
    EXPECT_EQ(image.Load(tga24, true), ImagePlus::E_FAIL);
    EXPECT_EQ(image.Load(tga24, false), ImagePlus::E_FAIL);
    EXPECT_EQ(image.Load((mDir / "missing.tga").string()), ImagePlus::E_FAIL);

    EXPECT_EQ(ImagePlus::Extension("a/b.TGA"), ".TGA");
    // Only the last dot counts, and the dot itself is part of the result.
    EXPECT_EQ(ImagePlus::Extension("x.tga.png"), ".png");
    // A backslash also ends a folder name, so the dot before it does not start an extension.
    EXPECT_EQ(ImagePlus::Extension("dir.tga\\file"), "");
    EXPECT_EQ(ImagePlus::Extension("c:name"), "");
}

TEST(PremultiplyTest, Pixels) {
    struct Case {
        uint32_t in, premultiplied;
    };
    // 100 * 128 / 255 is 50.2 and gives 50. At alpha 0 the colour is dropped altogether, and at
    // 255 it is unchanged.
    const Case cases[] = {
        {gdi::Bgra(100, 100, 100, 128), gdi::Bgra(50, 50, 50, 128)},
        {gdi::Bgra(7, 8, 9, 0), 0},
        {gdi::Bgra(7, 8, 9, 255), gdi::Bgra(7, 8, 9, 255)},
    };
    for (const auto& c : cases) EXPECT_EQ(tavlin::PremultiplyPixel(c.in), c.premultiplied);
    // 50 * 255 / 128 is 99.6 and is cut to 99, so the 100 above does not survive a round trip.
    EXPECT_EQ(tavlin::UnpremultiplyPixel(gdi::Bgra(50, 50, 50, 128)), gdi::Bgra(99, 99, 99, 128));
    // Zero alpha returns the pixel as it came, since there is nothing to divide by.
    EXPECT_EQ(tavlin::UnpremultiplyPixel(gdi::Bgra(7, 8, 9, 0)), gdi::Bgra(7, 8, 9, 0));
    // A colour above its alpha is not valid premultiplied data: it saturates instead of wrapping.
    EXPECT_EQ(tavlin::UnpremultiplyPixel(gdi::Bgra(200, 0, 0, 100)), gdi::Bgra(255, 0, 0, 100));
}

TEST(GrayImageTest, WeightsAlphaAndLayout) {
    gdi::Image source;
    ASSERT_TRUE(source.Create(5, -1, 32, gdi::Image::createAlphaChannel));
    const uint32_t in[] = {gdi::Bgra(0, 0, 255, 255), gdi::Bgra(0, 255, 0, 255), gdi::Bgra(255, 0, 0, 255),
                           gdi::Bgra(9, 9, 9, 0), gdi::Bgra(50, 50, 50, 128)};
    // The first three are pure red, green and blue. Their greys fit weights of 0.30, 0.59 and 0.11
    // with the fraction cut: 76.5, 150.45 and 28.05. The transparent pixel loses its colour.
    const uint32_t expected[] = {gdi::Bgra(76, 76, 76, 255), gdi::Bgra(150, 150, 150, 255), gdi::Bgra(28, 28, 28, 255), 0,
                                 gdi::Bgra(49, 49, 49, 128)};  // int(44.5) + 5.5 = 49.5 -> 49
    for (int32_t x = 0; x < 5; ++x) source.GetBitmap()->SetPixel(x, 0, in[x]);
    gdi::Image target;
    // Starts with a different size, so the checks below show that the target is made anew to match
    // the source. The source was created with height -1 and the result reports 1.
    ASSERT_TRUE(target.Create(9, 9, 32));
    ImagePlus::CreateGrayImage(target, source);
    ASSERT_EQ(target.GetWidth(), 5);
    ASSERT_EQ(target.GetHeight(), 1);
    EXPECT_TRUE(target.HasAlphaChannel());
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(target.GetBitmap()->Pixel(x, 0), expected[x]) << x;
}

}  // namespace
