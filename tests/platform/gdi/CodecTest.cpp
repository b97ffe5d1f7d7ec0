/*
 * Encodes small pictures and decodes them again, and feeds the decoders hand-built files, both
 * valid and broken. Pattern supplies the source picture and MaxChannelDiff measures how far the
 * decoded one strays from it. DdsHeader builds headers to which the tests append pixel data or
 * compressed blocks. Image is tested on top of the codecs, through files on disk and by drawing.
 * Broken or oversized input must give a result without a bitmap, so the tests look at that pointer
 * rather than at an error code.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/gdi/DdsReader.h"
#include "platform/gdi/Image.h"
#include "platform/gdi/TgaCodec.h"
#include "tests/support/TempFolder.h"

namespace gdi {
namespace {

BitmapPtr Pattern(int32_t w, int32_t h, bool withAlpha) {
    auto bm = Bitmap::Create(w, h, true);
    // The colours run in pairs along a row and move on by one with each row. Four colours fit a
    // GIF palette, so that format can be checked exactly. The last one is fully transparent on
    // request, while its colour bytes stay nonzero.
    const uint32_t palette[] = {Bgra(0, 0, 255, 255), Bgra(0, 255, 0, 255), Bgra(255, 0, 0, 255),
                                Bgra(10, 200, 30, withAlpha ? 0 : 255)};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) bm->SetPixel(x, y, palette[(x / 2 + y) % 4]);
    return bm;
}

// Returns the largest difference in any channel, alpha included; 0 means identical. The loop
// follows the size of a, so b must be at least as large. The channels become signed before the
// subtraction, since an unsigned difference would wrap.
int32_t MaxChannelDiff(const Bitmap& a, const Bitmap& b) {
    int32_t worst = 0;
    for (int32_t y = 0; y < a.Height(); ++y)
        for (int32_t x = 0; x < a.Width(); ++x)
            for (int s = 0; s < 32; s += 8)
                worst = std::max(worst, std::abs(int32_t(a.Pixel(x, y) >> s & 0xFF) - int32_t(b.Pixel(x, y) >> s & 0xFF)));
    return worst;
}

// keepsAlpha decides both whether the source gets transparent pixels and which hasAlpha flag the
// decoder must report. The tolerance is the permitted difference per channel.
struct CodecCase {
    ImageFormat format;
    bool keepsAlpha;
    int32_t tolerance;
};

class CodecRoundTrip : public ::testing::TestWithParam<CodecCase> {};

TEST_P(CodecRoundTrip, EncodeThenDecode) {
    const auto c = GetParam();
    // For a format without alpha the source is fully opaque. As the comparison includes alpha, the
    // decoder then has to deliver 255 there, exactly so where the tolerance is 0.
    auto source = Pattern(16, 8, c.keepsAlpha);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeImage(*source, c.format, bytes));
    // The format is recognised from the bytes alone, with no file name to help.
    EXPECT_EQ(SniffImageFormat(bytes.data(), bytes.size()), c.format);
    DecodedImage decoded = DecodeImage(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded.bitmap);
    EXPECT_EQ(decoded.hasAlpha, c.keepsAlpha);
    ASSERT_EQ(decoded.bitmap->Width(), 16);
    ASSERT_EQ(decoded.bitmap->Height(), 8);
    EXPECT_LE(MaxChannelDiff(*source, *decoded.bitmap), c.tolerance);
}

// PNG, BMP and GIF must return these colours unchanged. JPEG is lossy, and sharp edges between
// strong colours suffer most, hence its margin of 48.
INSTANTIATE_TEST_SUITE_P(Formats, CodecRoundTrip,
                         ::testing::Values(CodecCase{ImageFormat::Png, true, 0}, CodecCase{ImageFormat::Bmp, false, 0},
                                           CodecCase{ImageFormat::Gif, false, 0},
                                           CodecCase{ImageFormat::Jpeg, false, 48}));

TEST(ImageFileTest, SaveAndLoadByExtensionThroughAPicture) {
    const tavlin::test::TempFolder temp("gdi_codec");
    const std::filesystem::path dir = temp.Dir();
    Image image;
    // A positive height gives a bottom-up picture, so the pitch is negative. The loaded copies are
    // top-down, and the check at (4, 2), the last column of the last row, holds for both layouts.
    ASSERT_TRUE(image.Create(5, 3, 32, Image::createAlphaChannel));  // bottom-up
    EXPECT_LT(image.GetPitch(), 0);
    Dc* dc = image.GetDC();
    dc->FillSolidRect(Rect{0, 0, 5, 3}, Rgb(1, 2, 3));
    image.ReleaseDC();
    // The upper-case PNG shows that the extension is matched without regard to case.
    for (const char* name : {"a.PNG", "b.bmp", "c.gif"}) {
        const std::string path = (dir / name).string();
        ASSERT_TRUE(image.Save(path)) << name;
        Image back;
        ASSERT_TRUE(back.Load(path)) << name;
        EXPECT_EQ(back.GetWidth(), 5);
        EXPECT_EQ(back.GetHeight(), 3);
        EXPECT_GT(back.GetPitch(), 0);
        Dc* backDc = back.GetDC();
        // GetPixel returns a colour without alpha, which suits a picture painted by a solid fill,
        // since that leaves alpha at 0.
        EXPECT_EQ(backDc->GetPixel(4, 2), Rgb(1, 2, 3)) << name;
        back.ReleaseDC();
    }
    // With an extension that names no format, Save has nothing to choose an encoder by.
    EXPECT_FALSE(image.Save((dir / "x.unknown").string()));
    EXPECT_FALSE(Image().Load((dir / "missing.png").string()));
}

// A figure's textures are Targa files, which carry no signature: their name says what they are.
TEST(ImageFileTest, ATargaFileLoadsByItsName) {
    const tavlin::test::TempFolder temp("gdi_tga");
    const std::filesystem::path dir = temp.Dir();
    auto bitmap = Bitmap::Create(3, 2, true);
    bitmap->Fill(0xFF102030u);
    // Row 1, column 2 is the last pixel. Its colour and its half alpha are unlike the rest, so a
    // flipped picture or a dropped alpha byte would be noticed.
    bitmap->Row(1)[2] = 0x80405060u;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeTga(*bitmap, false, bytes));
    // The same bytes go under four names. The last two must fail to load: one has a different
    // extension, and the other is just the word, without a dot and so without an extension.
    for (const char* name : {"face.tga", "FACE.TGA", "face.bin", "tga"}) {
        std::ofstream((dir / name).string(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                     static_cast<std::streamsize>(bytes.size()));
    }
    for (const char* name : {"face.tga", "FACE.TGA"}) {
        Image image;
        ASSERT_TRUE(image.Load((dir / name).string())) << name;
        EXPECT_EQ(image.GetWidth(), 3);
        EXPECT_EQ(image.GetHeight(), 2);
        EXPECT_TRUE(image.HasAlphaChannel());
        EXPECT_EQ(image.GetBitmap()->Pixel(0, 0), 0xFF102030u);
        EXPECT_EQ(image.GetBitmap()->Pixel(2, 1), 0x80405060u);
    }
    for (const char* name : {"face.bin", "tga"}) EXPECT_FALSE(Image().Load((dir / name).string())) << name;
}

TEST(ImageTest, DrawBlendsAlphaPicturesAndCopiesOthers) {
    Image over;
    // A negative height asks for a top-down picture. With one pixel there is one row, so GetBits
    // points straight at it.
    ASSERT_TRUE(over.Create(1, -1, 32, Image::createAlphaChannel));
    *reinterpret_cast<uint32_t*>(over.GetBits()) = Bgra(0, 0, 128, 128);  // premultiplied half red
    auto target = Bitmap::Create(2, 1, true);
    target->Fill(Bgra(255, 255, 255, 255));
    Dc dc(target);
    ASSERT_TRUE(over.Draw(dc, 0, 0));
    // The target keeps 127/255 of its white, which is 127. Blue and green have nothing to add,
    // while red and alpha become 128 + 127 = 255.
    EXPECT_EQ(target->Pixel(0, 0), Bgra(127, 127, 255, 255));
    // Clearing the flag leaves the pixels as they are but makes Draw copy them, so the
    // half-transparent value arrives unblended.
    over.SetHasAlphaChannel(false);
    ASSERT_TRUE(over.Draw(dc, 1, 0));
    EXPECT_EQ(target->Pixel(1, 0), Bgra(0, 0, 128, 128));
    EXPECT_FALSE(Image().Draw(dc, 0, 0));
    Image wrong;
    // Of the depths tried here 32 bits is accepted and 24 is refused.
    EXPECT_FALSE(wrong.Create(4, 4, 24));
}

// DDS test files built here: a 128-byte header and pixel data.
std::vector<uint8_t> DdsHeader(uint32_t w, uint32_t h, uint32_t pfFlags, const char* fourCc, uint32_t bits,
                               uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // The 128 bytes are the 4-byte magic and a header of 124, which is the value stored at offset
    // 4. Height comes before width. The pixel format starts at offset 76 with its own size, 32,
    // followed by flags, four-character code, bit count and the four masks. Fields not written
    // stay zero.
    std::vector<uint8_t> d(128, 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(&d[at], &v, 4); };
    std::memcpy(d.data(), "DDS ", 4);
    put(4, 124);
    put(12, h);
    put(16, w);
    put(76, 32);
    put(80, pfFlags);
    if (fourCc) std::memcpy(&d[84], fourCc, 4);
    put(88, bits);
    put(92, r);
    put(96, g);
    put(100, b);
    put(104, a);
    return d;
}

TEST(DdsTest, UncompressedMasksRoundTrip) {
    auto source = Pattern(6, 3, true);
    // These masks describe the byte order in which the bitmap keeps its own pixels, so whole rows
    // can be appended as they are, 6 * 4 = 24 bytes each.
    auto file = DdsHeader(6, 3, 0x41, nullptr, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    for (int32_t y = 0; y < 3; ++y) {
        const auto* row = reinterpret_cast<const uint8_t*>(source->Row(y));
        file.insert(file.end(), row, row + 24);
    }
    DecodedImage decoded = DecodeImage(file.data(), file.size());
    ASSERT_TRUE(decoded.bitmap);
    EXPECT_TRUE(decoded.hasAlpha);
    EXPECT_EQ(MaxChannelDiff(*source, *decoded.bitmap), 0);

    // 24-bit without alpha mask is opaque; 16-bit 565 expands to 8 bits.
    auto rgb = DdsHeader(1, 1, 0x40, nullptr, 24, 0xFF0000, 0xFF00, 0xFF, 0);
    // Read as a little-endian number the bytes form 0x010203, so the masks pick red 1, green 2 and
    // blue 3.
    rgb.insert(rgb.end(), {3, 2, 1});
    EXPECT_EQ(DecodeDds(rgb.data(), rgb.size()).bitmap->Pixel(0, 0), Bgra(3, 2, 1, 255));
    auto r565 = DdsHeader(1, 1, 0x40, nullptr, 16, 0xF800, 0x07E0, 0x001F, 0);
    // The two bytes form 0xF800, all five red bits set. That must widen to 255, not to 248 as a
    // plain shift would give.
    r565.insert(r565.end(), {0x00, 0xF8});
    EXPECT_EQ(DecodeDds(r565.data(), r565.size()).bitmap->Pixel(0, 0), Bgra(0, 0, 255, 255));
}

TEST(DdsTest, CompressedBlocks) {
    // DXT1, four-colour mode: colour0 white, colour1 black, indices 0,1,2,3 along the first row.
    auto dxt1 = DdsHeader(4, 4, 0x4, "DXT1", 0, 0, 0, 0, 0);
    // Two 16-bit colours come first, then one index byte per row. 0xE4 is 11 10 01 00 in binary
    // and the lowest pair belongs to the leftmost pixel. Indices 2 and 3 lie a third and two
    // thirds of the way from white to black: 170 and 85.
    dxt1.insert(dxt1.end(), {0xFF, 0xFF, 0x00, 0x00, 0xE4, 0x00, 0x00, 0x00});
    DecodedImage a = DecodeDds(dxt1.data(), dxt1.size());
    ASSERT_TRUE(a.bitmap);
    EXPECT_FALSE(a.hasAlpha);
    EXPECT_EQ(a.bitmap->Pixel(0, 0), Bgra(255, 255, 255, 255));
    EXPECT_EQ(a.bitmap->Pixel(1, 0), Bgra(0, 0, 0, 255));
    EXPECT_EQ(a.bitmap->Pixel(2, 0), Bgra(170, 170, 170, 255));
    EXPECT_EQ(a.bitmap->Pixel(3, 0), Bgra(85, 85, 85, 255));

    // DXT1 three-colour mode (colour0 <= colour1): index 3 is transparent.
    auto dxt1t = DdsHeader(2, 2, 0x4, "DXT1", 0, 0, 0, 0, 0);
    // A 2 by 2 picture still takes a full 8-byte block. 0x0F gives the first two pixels of the top
    // row index 3, transparent here, and the next row starts with index 0, the opaque black
    // colour0.
    dxt1t.insert(dxt1t.end(), {0x00, 0x00, 0xFF, 0xFF, 0x0F, 0x00, 0x00, 0x00});
    DecodedImage t = DecodeDds(dxt1t.data(), dxt1t.size());
    ASSERT_TRUE(t.bitmap);
    EXPECT_TRUE(t.hasAlpha);
    EXPECT_EQ(t.bitmap->Pixel(0, 0), 0u);
    EXPECT_EQ(t.bitmap->Pixel(0, 1), Bgra(0, 0, 0, 255));

    // DXT3: explicit 4-bit alpha 0x8 -> 136; DXT5: alpha endpoints 255 and 0, index 1 -> 0.
    std::vector<uint8_t> colour = {0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 0};
    auto dxt3 = DdsHeader(4, 4, 0x4, "DXT3", 0, 0, 0, 0, 0);
    // Eight bytes hold sixteen 4-bit alphas, and 8 widens to 8 * 17 = 136.
    for (int i = 0; i < 8; ++i) dxt3.push_back(0x88);
    dxt3.insert(dxt3.end(), colour.begin(), colour.end());
    EXPECT_EQ(DecodeDds(dxt3.data(), dxt3.size()).bitmap->Pixel(3, 3), Bgra(255, 255, 255, 136));
    auto dxt5 = DdsHeader(4, 4, 0x4, "DXT5", 0, 0, 0, 0, 0);
    // After the two end points come 3-bit indices, lowest bits first. The byte 0x01 gives pixel 0
    // index 1, the second end point 0, and pixel 1 index 0, the first end point 255.
    dxt5.insert(dxt5.end(), {255, 0, 0x01, 0, 0, 0, 0, 0});
    dxt5.insert(dxt5.end(), colour.begin(), colour.end());
    DecodedImage five = DecodeDds(dxt5.data(), dxt5.size());
    EXPECT_EQ(five.bitmap->Pixel(0, 0) >> 24, 0u);
    EXPECT_EQ(five.bitmap->Pixel(1, 0) >> 24, 255u);
}

TEST(DdsTest, HostileFilesFailCleanly) {
    auto ok = DdsHeader(4, 4, 0x4, "DXT1", 0, 0, 0, 0, 0);
    // A 4 by 4 DXT1 picture is one block of 8 bytes, hence 128 + 8. The next line shows that this
    // file decodes, so a failure further down comes from the change made to it.
    ok.resize(136, 0);
    ASSERT_TRUE(DecodeDds(ok.data(), ok.size()).bitmap);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    auto withSize = [&](uint32_t w, uint32_t h) {
        auto d = ok;
        std::memcpy(&d[16], &w, 4);
        std::memcpy(&d[12], &h, 4);
        return d;
    };
    auto patched = [&](size_t at, uint32_t v) {
        auto d = ok;
        std::memcpy(&d[at], &v, 4);
        return d;
    };
    // The sizes include one whose pixel count overflows 32 bits and one of 16384 by 16384, which
    // needs 4096 * 4096 blocks of 8 bytes where 8 bytes are present. The magic and the
    // four-character code each have one letter altered. The last case drops the compressed flag,
    // so the bit count of 0 comes into play.
    const Case cases[] = {
        {"empty", {}},
        {"header only", std::vector<uint8_t>(ok.begin(), ok.begin() + 128)},
        {"short blocks", std::vector<uint8_t>(ok.begin(), ok.end() - 1)},
        {"cut header", std::vector<uint8_t>(ok.begin(), ok.begin() + 60)},
        {"bad magic", patched(0, 0x20534444 ^ 1)},
        {"bad header size", patched(4, 100)},
        {"zero width", withSize(0, 4)},
        {"huge", withSize(0xFFFFFFFF, 0xFFFFFFFF)},
        {"large but short", withSize(16384, 16384)},
        {"unknown fourcc", patched(84, 0x31545844 + 0x100)},
        {"odd bit count", patched(80, 0x40)},
    };
    for (const auto& c : cases) EXPECT_FALSE(DecodeDds(c.bytes.data(), c.bytes.size()).bitmap) << c.what;
}

TEST(CodecTest, GarbageFailsCleanly) {
    // Several inputs open with the real signature of a format and then break off, so recognising a
    // format must not be taken as proof that there is a picture.
    const std::vector<std::vector<uint8_t>> inputs = {
        {}, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0}, {0xFF, 0xD8, 0xFF, 0}, {'G', 'I', 'F', '8', '9', 'a'},
        {'B', 'M', 1, 2, 3}, {1, 2, 3, 4}};
    for (const auto& in : inputs) EXPECT_FALSE(DecodeImage(in.data(), in.size()).bitmap);
}

// The declared size is read from the headers and refused past the cap before the decoder allocates.
TEST(CodecTest, PicturesPastThePixelCapAreRefused) {
    const auto source = Pattern(5, 3, true);
    for (ImageFormat format : {ImageFormat::Png, ImageFormat::Jpeg, ImageFormat::Gif, ImageFormat::Bmp}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(EncodeImage(*source, format, bytes));
        // The picture has 5 * 3 = 15 pixels: a cap of 14 refuses it and a cap of 15 lets it
        // through, so the limit itself is allowed.
        EXPECT_FALSE(DecodeImage(bytes.data(), bytes.size(), 14).bitmap) << int(format);
        EXPECT_TRUE(DecodeImage(bytes.data(), bytes.size(), 15).bitmap) << int(format);
    }
    std::vector<uint8_t> tga;
    ASSERT_TRUE(EncodeTga(*source, true, tga));
    EXPECT_FALSE(DecodeTga(tga.data(), tga.size(), 14));
    EXPECT_TRUE(DecodeTga(tga.data(), tga.size(), 15));
    auto dds = DdsHeader(4, 4, 0x4, "DXT1", 0, 0, 0, 0, 0);
    dds.resize(136, 0);
    // The same border for a 4 by 4 picture with 16 pixels.
    EXPECT_FALSE(DecodeDds(dds.data(), dds.size(), 15).bitmap);
    EXPECT_TRUE(DecodeDds(dds.data(), dds.size(), 16).bitmap);

    // A few bytes declaring 30000 x 30000 (a 900-megapixel canvas) under the default cap.
    const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0x30, 0x75, 0x30, 0x75, 0, 0, 0,
                                      0x2C, 0, 0, 0, 0, 0x30, 0x75, 0x30, 0x75, 0, 2, 0, 0x3B};
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodeImage(*source, ImageFormat::Png, png));
    // Offsets 16 and 20 hold the highest bytes of width and height, which PNG stores high byte
    // first, so a width of 5 becomes 0x7F000005.
    png[16] = png[20] = 0x7F;  // 2-gigapixel sides in IHDR
    std::vector<uint8_t> bmp;
    ASSERT_TRUE(EncodeImage(*source, ImageFormat::Bmp, bmp));
    // BMP stores its width low byte first from offset 18 and its height from 22. These are the
    // second bytes, so the width grows from 5 to 0x7F05, which is 32517.
    bmp[19] = bmp[23] = 0x7F;
    for (const auto& hostile : {gif, png, bmp}) EXPECT_FALSE(DecodeImage(hostile.data(), hostile.size()).bitmap);
}

}  // namespace
}  // namespace gdi
