/*
 * Generates the sample asset set in memory and checks it against itself, against the committed
 * files and against the parsers that load it. The fixture holds the set as a map from relative
 * path to content. Tests that use a loader taking a path first write the same set to a temporary
 * folder, then look up the expected bytes in the map. The lists in sample/items.ini and
 * sample/catalogue.ini tie the files together: names, checksums and image paths read there are
 * followed to the files they stand for. The last part counts meshes, faces, bones and channels in
 * the parsed models and compares them with the assimp command line tool.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "library/client/movie/MovieScripter.h"
#include "library/common/Helper.h"
#include "library/common/IniConfig.h"
#include "library/xparser/AnimationSet.h"
#include "library/xparser/SkinMesh.h"
#include "library/xparser/XContent.h"
#include "library/xparser/XParser.h"
#include "tests/library/client/resource/DrawableTestSupport.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "platform/gdi/ImageCodec.h"
#include "tools/samplegen/SampleItems.h"
#include "tools/samplegen/SampleSet.h"

namespace tavlin::test {
namespace {

// A file that cannot be opened gives an empty string and no error, which is why the test against
// the committed files checks that each one exists before reading it.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// googletest builds a new fixture for every test, so each one generates its own set. The keys have
// no leading slash and are appended directly to a folder, so the folder strings used with them
// have to end in a separator.
class SampleSetTest : public ::testing::Test {
protected:
    const std::map<std::string, std::string> files = samplegen::MakeSampleSet();
};

TEST_F(SampleSetTest, RegenerationMatchesTheCommittedFiles) {
    TempFolder folder;
    // With false the files keep the paths of the map, for example res/cfg/001_fbody, which is what
    // the lookup by the same path below relies on. With true they are laid out by their web paths.
    ASSERT_TRUE(samplegen::WriteSampleSet(folder.Path(), false));
    for (const auto& [path, content] : files) {
        const std::string committed = AssetsFolder() + path;
        ASSERT_TRUE(std::filesystem::exists(committed)) << path << ": run samplegen from the source folder";
        // Compared as a bool, so a failure prints the path and not the content of two files that
        // may be binary.
        EXPECT_TRUE(ReadFile(folder.Path() + path) == ReadFile(committed)) << path << " differs from the committed file";
    }
}

TEST_F(SampleSetTest, TheMovieScriptIsTheFirstOutfitWavingThenDancing) {
    TempFolder folder;
    // The web layout changes underscores only, and neither the script's path nor that of items.ini
    // has one, so both are read under their usual names.
    ASSERT_TRUE(samplegen::WriteSampleSet(folder.Path(), true));
    MovieScripter scripter;
    ASSERT_TRUE(scripter.LoadFile(folder.Path() + "sample/movie01.tvs"));
    const IniConfig ini(folder.Path() + "sample/items.ini");
    const auto items = samplegen::ReadSampleItems(ini);
    std::vector<int32_t> outfit;
    // The ids are kept in the order in which the outfit lists its items. The vector comparison
    // below depends on that order, so a script with the same items in another order, or with one
    // item twice, fails.
    for (const ItemInfo& item : samplegen::ReadSampleOutfit(ini, "outfit1")) outfit.push_back(item.templateId);
    const RoleComposeInfo& script = *scripter.GetRecord();
    EXPECT_EQ(script.roleItemIds, outfit);
    EXPECT_EQ(script.animationIds, (std::vector<int32_t>{samplegen::FindSampleItem(items, "wave").templateId,
                                                         samplegen::FindSampleItem(items, "dance").templateId}));
    EXPECT_EQ(script.texts.size(), 2u);
    EXPECT_TRUE(script.bgIds.empty());
}

// The default body cards carry the client's default body ids and dress a figure of their body; the
// transform card dresses the suited man; each face from a photo names its body's head and a mask
// of the photo window's size; the sample photo is a JPEG.
TEST_F(SampleSetTest, TheCardsAndTheFacesFromAPhotoNameWhatTheyNeed) {
    TempFolder folder;
    ASSERT_TRUE(samplegen::WriteSampleSet(folder.Path(), false));
    const IniConfig ini(folder.Path() + "sample/items.ini");
    const auto items = samplegen::ReadSampleItems(ini);
    auto names = [](const std::vector<ItemInfo>& list) {
        std::vector<std::string> out;
        for (const ItemInfo& item : list) out.push_back(item.name);
        return out;
    };
    const auto cards = samplegen::ReadSampleCards(ini);
    // The loop below uses the card's position as the index into a table of three rows, so the
    // count must be right before it starts. The order of the cards is fixed by this too.
    ASSERT_EQ(cards.size(), 3u);
    // The id of card01 is looked up in the item list and may change with it, while the two default
    // bodies are held to literal ids, so renumbering either of them fails here.
    const struct {
        std::string card;
        int32_t templateId;
        std::string body;
    } expected[] = {{"card01", samplegen::FindSampleItem(items, "card01").templateId, "mbody"},
                    {"fcard", 1865, "fbody"},
                    {"mcard", 1882, "mbody"}};
    for (size_t i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(cards[i].card.name, expected[i].card);
        EXPECT_EQ(cards[i].card.itemType, 6);
        EXPECT_EQ(cards[i].card.templateId, expected[i].templateId);
        const auto content = names(cards[i].content);
        // The body has to lead the content, and the next check makes sure that a card does not
        // contain itself.
        EXPECT_EQ(content.front(), expected[i].body) << expected[i].card;
        EXPECT_EQ(std::count(content.begin(), content.end(), expected[i].card), 0);
    }
    const auto suited = names(cards[0].content);
    EXPECT_NE(std::find(suited.begin(), suited.end(), "suit01top"), suited.end());
    // Decodes from the map, not from the disk. A path that is not in the set makes at() throw,
    // which fails the test; an image that does not decode is noticed by the callers through its
    // bitmap.
    auto decoded = [&](const std::string& path) {
        const std::string& bytes = files.at(path);
        return gdi::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    };
    for (const char* body : {"f", "m"}) {
        // The names are put together from the body's letter: "f" leads to fphotoface and fhead,
        // "m" to mphotoface and mhead. Comparing with a vector of one element means that the head
        // must be the face's only part.
        const ItemInfo face = samplegen::FindSampleItem(items, std::string(body) + "photoface");
        std::vector<int32_t> parts;
        face.GetPartList(parts);
        EXPECT_EQ(parts, std::vector<int32_t>{samplegen::FindSampleItem(items, std::string(body) + "head").templateId});
        // GetPartList hands back ids only, so the mask's path is looked for in the raw part text.
        EXPECT_NE(face.partsText.find("mask_path=/res/image/facemask.png"), std::string::npos);
    }
    const gdi::DecodedImage mask = decoded("res/image/facemask.png");
    ASSERT_TRUE(mask.bitmap);
    EXPECT_EQ(mask.bitmap->Width(), 200);
    // The top byte of a pixel is its alpha. Shifted down by 24 bits, 0 is fully transparent, and
    // 0xC0 is 192 of 255, so the panel has to be more than about three quarters opaque.
    EXPECT_EQ(mask.bitmap->Pixel(100, 134) >> 24, 0u);    // see-through over the face
    EXPECT_GT(mask.bitmap->Pixel(10, 10) >> 24, 0xC0u);  // the panel round it
    // The format is told from the bytes and not from the name, so another kind of image stored as
    // photo01.jpg fails here even if it decodes below.
    EXPECT_EQ(gdi::SniffImageFormat(reinterpret_cast<const uint8_t*>(files.at("sample/photo01.jpg").data()),
                                    files.at("sample/photo01.jpg").size()),
              gdi::ImageFormat::Jpeg);
    EXPECT_TRUE(decoded("sample/photo01.jpg").bitmap);
}

TEST_F(SampleSetTest, WebPathsTurnEveryUnderscoreIntoASlash) {
    EXPECT_EQ("res/cfg/001/fbody", samplegen::WebPath("res/cfg/001_fbody"));
    TempFolder folder;
    ASSERT_TRUE(samplegen::WriteSampleSet(folder.Path(), true));
    // The map keeps the name with the underscore while the disk has a folder 001 with a file fbody
    // in it; the content must be the same under both.
    EXPECT_EQ(files.at("res/cfg/001_fbody"), ReadFile(folder.Path() + "res/cfg/001/fbody"));
}

// Every checksum text of the item list and of the configurations names the MD5 digest of its file.
TEST_F(SampleSetTest, EveryChecksumMatchesItsFile) {
    TempFolder folder;
    ASSERT_TRUE(samplegen::WriteSampleSet(folder.Path(), false));
    IniConfig items(folder.Path() + "sample/items.ini");
    int checked = 0;
    // The "?" is the default for a missing key and ends the loop, so the sections have to be
    // numbered from 1 without a gap; items after a gap would not be looked at.
    for (int id = 1;; ++id) {
        const std::string section = "item" + std::to_string(id);
        const std::string checksum = items.GetString(section.c_str(), "checksum", "?");
        if (checksum == "?") break;
        const std::string resName = items.GetString(section.c_str(), "resName", "");
        // For this type resName is a file directly under res/image and the checksum is one bare
        // digest, without the number that the entries of other items start with.
        if (items.GetInt(section.c_str(), "itemType", 0) == 9) {  // a picture: its own digest
            EXPECT_EQ(checksum, Helper::GetMD5String(files.at("res/image/" + resName)));
            ++checked;
            continue;
        }
        if (items.GetInt(section.c_str(), "part", 0) == 13) {  // a face from a photo: its mask's date stamp
            EXPECT_EQ(checksum, "2020-01-01 00:00:00");
            continue;
        }
        // The text is a list with commas between its entries. An entry has three characters for
        // the configuration's number, one separator, then the digest. For resName fbody, an entry
        // starting with 001 is checked against res/cfg/001_fbody: substr(0, 3) takes the number
        // and substr(4) steps over the separator.
        std::stringstream pairs(checksum);
        for (std::string pair; std::getline(pairs, pair, ',');) {
            const std::string config = "res/cfg/" + pair.substr(0, 3) + "_" + resName;
            ASSERT_TRUE(files.count(config)) << config;
            EXPECT_EQ(pair.substr(4), Helper::GetMD5String(files.at(config))) << config;
            ++checked;
        }
    }
    // A loop that ends at once, for example because the list did not load, would pass without a
    // single comparison; this floor makes it fail.
    EXPECT_GT(checked, 30);
    // Links a section of a configuration to the folder of its files. Within a section each key is
    // a file name and its value is that file's digest, so key and folder together give the path in
    // the set.
    const std::map<std::string, std::string> folders = {{"Bone", "res/bone/"},         {"Mesh", "res/mesh/"},
                                                        {"Animation", "res/animation/"}, {"Texture", "res/texture/"},
                                                        {"Bounding", "res/bounding/"}, {"Camera", "res/camera/"},
                                                        {"image", "res/image/"}};
    for (const auto& [path, content] : files) {
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for the prefix.
        if (path.rfind("res/cfg/", 0) != 0) continue;
        IniConfig config(folder.Path() + path);
        for (const auto& [section, local] : folders) {
            std::vector<std::string> keys;
            config.GetKeys(section.c_str(), keys);
            for (const std::string& key : keys) {
                // Checked before the lookup, so that a missing file is reported with the
                // configuration that lists it and not as an exception from at().
                ASSERT_TRUE(files.count(local + key)) << path << " lists " << key;
                EXPECT_EQ(config.GetString(section.c_str(), key.c_str(), ""), Helper::GetMD5String(files.at(local + key)))
                    << path << " " << key;
            }
        }
    }
}

// Every material the shop lists has its picture of a cell's size behind its image path (the path
// less its first character), and each introduction's picture is there too.
TEST_F(SampleSetTest, EveryListedMaterialAndIntroductionHasItsPicture) {
    TempFolder folder;
    ASSERT_TRUE(samplegen::WriteSampleSet(folder.Path(), false));
    const IniConfig items(folder.Path() + "sample/items.ini");
    const IniConfig catalogue(folder.Path() + "sample/catalogue.ini");
    // The two failures give different sizes, so the message tells them apart: -1 by -1 for a path
    // that is not in the set, 0 by 0 for a file that does not decode.
    auto size = [&](const std::string& path) {
        const auto found = files.find(path);
        if (found == files.end()) return std::pair{-1, -1};
        const auto* bytes = reinterpret_cast<const uint8_t*>(found->second.data());
        const gdi::DecodedImage image = gdi::DecodeImage(bytes, found->second.size());
        return image.bitmap ? std::pair{image.bitmap->Width(), image.bitmap->Height()} : std::pair{0, 0};
    };
    std::set<std::string> listed;
    for (int i = 1; i <= catalogue.GetInt("listing", "count", 0); ++i) {
        const std::string entry = catalogue.GetString("listing", ("item" + std::to_string(i)).c_str(), "");
        // The name is what stands before the first comma. In an entry without a comma find returns
        // npos, and substr then takes the whole text.
        listed.insert(entry.substr(0, entry.find(',')));
    }
    int pictures = 0;
    for (int id = 1;; ++id) {
        const std::string section = "item" + std::to_string(id);
        const std::string name = items.GetString(section.c_str(), "name", "");
        if (name.empty()) break;
        if (!listed.count(name)) continue;
        const std::string imagePath = items.GetString(section.c_str(), "imagePath", "");
        // The first character is cut off below, so a path needs at least two for anything to be
        // left. Faces are held to this as well, because they are skipped only after the check.
        ASSERT_GT(imagePath.size(), 1u) << name;
        if (items.GetInt(section.c_str(), "itemType", 0) == 7) continue;  // a face shows its own picture
        // A path such as /res/image/facemask.png loses its slash and becomes the key
        // res/image/facemask.png.
        EXPECT_EQ(size(imagePath.substr(1)), (std::pair{100, 75})) << name;
        ++pictures;
    }
    EXPECT_GE(pictures, 15);
    int intros = 0;
    for (int i = 1; i <= catalogue.GetInt("intros", "count", 0); ++i) {
        std::stringstream entry(catalogue.GetString("intros", ("intro" + std::to_string(i)).c_str(), ""));
        std::vector<std::string> fields;
        // Splitting with getline gives no field after a final comma: "a,b,c," has three fields and
        // fails the check below, while "a,b,c,,d" has five with an empty fourth, which counts as
        // an introduction without a picture and is skipped.
        for (std::string field; std::getline(entry, field, ',');) fields.push_back(field);
        ASSERT_GE(fields.size(), 4u);
        if (fields[3].empty()) continue;
        EXPECT_EQ(size(fields[3].substr(1)), (std::pair{100, 100})) << fields[3];
        ++intros;
    }
    EXPECT_GE(intros, 3);
}

// Every item has a Chinese name for the member, and every configuration is configuration text (a
// section first), the suit's with no mesh of its own too.
TEST_F(SampleSetTest, EveryItemHasAShownNameAndEveryConfigurationASection) {
    TempFolder folder;
    ASSERT_TRUE(samplegen::WriteSampleSet(folder.Path(), false));
    const IniConfig items(folder.Path() + "sample/items.ini");
    const IniConfig catalogue(folder.Path() + "sample/catalogue.ini");
    int named = 0;
    for (int id = 1;; ++id) {
        const std::string section = "item" + std::to_string(id);
        const std::string name = items.GetString(section.c_str(), "name", "");
        if (name.empty()) break;
        const std::string shown = catalogue.GetString("names", name.c_str(), "");
        // A byte of 0x80 or more cannot be ASCII, so one such byte is taken as the sign of a
        // Chinese name; a missing name or a plain Latin one has none. The cast is needed because
        // char may be signed, and these bytes would then be negative and never reach 0x80.
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            << name << " is shown as \"" << shown << "\"";
        ++named;
    }
    EXPECT_GT(named, 30);
    for (const auto& [path, content] : files) {
        // Only configurations are held to this rule, and sample_figure.ini is exempt from it.
        if (path.rfind("res/cfg/", 0) != 0 || path == "res/cfg/sample_figure.ini") continue;
        // The test for emptiness comes first, because front() may not be called on an empty
        // string.
        EXPECT_TRUE(!content.empty() && content.front() == '[') << path;
    }
}

TEST_F(SampleSetTest, EveryXFileParses) {
    DeviceHook hook;
    TempFolder folder;
    ASSERT_TRUE(samplegen::WriteSampleSet(folder.Path(), false));
    int parsed = 0;
    for (const auto& [path, content] : files) {
        if (!path.ends_with(".x")) continue;
        XP::XContent content3d;
        XP::XParser parser;
        EXPECT_TRUE(parser.Parse(folder.Path() + path, &content3d, hook.device.Get())) << path;
        // One filled list is enough, since a file may carry just a skeleton, just a mesh or just
        // an animation. A file that parses but leaves all three empty is refused.
        EXPECT_FALSE(content3d.mRootBones.empty() && content3d.mSkinMeshes.empty() && content3d.mAnimationSets.empty())
            << path;
        // Released in each round while the device held by hook is still alive.
        content3d.Release();
        ++parsed;
    }
    EXPECT_GT(parsed, 40);
    // This header marks the binary form of the X format, so the loop above is known to have parsed
    // at least one binary file.
    EXPECT_EQ(0u, files.at("res/animation/fwalk.x").rfind("xof 0303bin", 0));
}

// The loading strip turns: 30 frames side by side, each a different picture from the one before.
TEST_F(SampleSetTest, TheLoadingStripsFramesDiffer) {
    const std::string& dds = files.at("res/local/loading.dds");
    // A DDS file starts with a magic number of 4 bytes and a header of 124, so the pixels begin at
    // byte 128. Within the file the height is at byte 12 and the width at byte 16.
    ASSERT_GT(dds.size(), 128u);
    uint32_t height = 0, width = 0;
    std::memcpy(&height, dds.data() + 12, 4);
    std::memcpy(&width, dds.data() + 16, 4);
    ASSERT_EQ(width % 30, 0u);
    // The size must be exactly the header and 4 bytes for each pixel, with no smaller mip levels
    // behind them. The byte offsets in frame() stay inside the file because of this.
    ASSERT_EQ(dds.size(), 128u + size_t{width} * height * 4);
    const uint32_t frameWidth = width / 30;
    auto frame = [&](uint32_t index) {
        std::string pixels;
        // The frames share each row of the strip, so one frame is gathered row by row. With frames
        // 2 pixels wide the strip is 60 wide, and row 1 of frame 3 starts at pixel 60 + 6 = 66,
        // which is byte 128 + 264 = 392.
        for (uint32_t y = 0; y < height; ++y) pixels += dds.substr(128 + (size_t{y} * width + index * frameWidth) * 4, frameWidth * 4);
        return pixels;
    };
    // The remainder closes the circle: frame 29 is compared with frame 0, so the picture also
    // changes when the strip starts over.
    for (uint32_t i = 0; i < 30; ++i) EXPECT_NE(frame(i), frame((i + 1) % 30)) << "frame " << i;
}

// Every key of a binary file equals the key of the text it was made from: the same times and matrices,
// the thighs' translations keeping their signs.
TEST_F(SampleSetTest, BinaryAnimationsKeepTheKeysOfTheirText) {
    DeviceHook hook;
    // Each text is stored under the path of the binary file made from it, so the path finds the
    // other half of the pair in the set.
    const auto twins = samplegen::SampleTextTwins();
    ASSERT_EQ(twins.size(), 2u);  // the walks
    for (const auto& [path, text] : twins) {
        const std::string& binary = files.at(path);
        XP::XContent fromBinary, fromText;
        ASSERT_TRUE(XP::XParser().ParseMemory(binary.data(), binary.size(), &fromBinary, hook.device.Get())) << path;
        ASSERT_TRUE(XP::XParser().ParseMemory(text.data(), text.size(), &fromText, hook.device.Get())) << path;
        ASSERT_EQ(fromBinary.mAnimationSets.size(), 1u);
        ASSERT_EQ(fromText.mAnimationSets.size(), 1u);
        const auto& binaryBones = fromBinary.mAnimationSets[0]->mBoneAnimations;
        const auto& textBones = fromText.mAnimationSets[0]->mBoneAnimations;
        ASSERT_EQ(binaryBones.size(), textBones.size());
        // Bones are paired by position and not by name, so both forms must list them in the same
        // order.
        for (size_t b = 0; b < binaryBones.size(); ++b) {
            ASSERT_TRUE(binaryBones[b]->mMatrixTrack && textBones[b]->mMatrixTrack);
            const auto& keys = binaryBones[b]->mMatrixTrack->mKeys;
            const auto& textKeys = textBones[b]->mMatrixTrack->mKeys;
            ASSERT_EQ(keys.size(), textKeys.size());
            for (size_t k = 0; k < keys.size(); ++k) {
                // Times and matrix values are compared exactly, with no tolerance: the binary file
                // has to hold the very floats that the text parses to. The 16 values are walked in
                // one run from the first element.
                EXPECT_EQ(keys[k].time, textKeys[k].time);
                for (int i = 0; i < 16; ++i) EXPECT_EQ((&keys[k].value.m[0][0])[i], (&textKeys[k].value.m[0][0])[i]);
            }
            const std::string& bone = binaryBones[b]->mBoneName;
            // The fourth row of a Direct3D matrix holds the translation, so m[3][0] is x and
            // m[3][1] is y. The left thigh must lie at a positive x, the other one must not, and
            // both must hang below their parent. Comparing the two forms alone would miss a sign
            // that is wrong in both.
            if (bone.ends_with("_Thigh")) {
                EXPECT_EQ(keys[0].value.m[3][0] > 0, bone == "Bip01_L_Thigh") << path << " " << bone;
                EXPECT_LT(keys[0].value.m[3][1], 0) << path << " " << bone;
            }
        }
        fromBinary.Release();
        fromText.Release();
    }
}

// Counts as the standalone reader reports them: a mesh per material that has faces, the bones that
// move each of those, the channels of every animation set.
struct XCounts {
    int meshes = 0, faces = 0, bones = 0, channels = 0;
    bool operator==(const XCounts&) const = default;
};
// googletest finds this operator through the type's namespace and uses it to print both sides when
// the counts differ.
std::ostream& operator<<(std::ostream& out, const XCounts& c) {
    return out << c.meshes << " meshes, " << c.faces << " faces, " << c.bones << " bones, " << c.channels << " channels";
}

// Follows the other reader's way of splitting a mesh by material. A skin mesh whose faces use two
// materials counts as two meshes, and a bone that moves vertices of both counts twice. Faces are
// added up per skin mesh, since the split does not change their number.
XCounts ProjectCounts(const XP::XContent& content) {
    using d3d::DWORD;
    XCounts counts;
    for (const XP::SkinMesh* skin : content.mSkinMeshes) {
        dx::ID3DXMesh* mesh = skin->mMesh.Get();
        const DWORD faces = mesh->GetNumFaces();
        counts.faces += static_cast<int>(faces);
        DWORD* attributes = nullptr;
        void* indices = nullptr;
        // Both buffers stay locked while they are read together: attribute f is the material of
        // the triangle whose corners are the indices 3f, 3f + 1 and 3f + 2. The pointers may not
        // be used after the unlock calls.
        mesh->LockAttributeBuffer(d3d::D3DLOCK_READONLY, &attributes);
        mesh->LockIndexBuffer(d3d::D3DLOCK_READONLY, &indices);
        std::map<DWORD, std::set<DWORD>> verticesOf;  // by material
        for (DWORD f = 0; f < faces; ++f) {
            for (DWORD k = 0; k < 3; ++k) {
                // The mesh decides whether an index has 16 or 32 bits, and the untyped pointer
                // must be read at that width or the positions would be wrong.
                const DWORD v = mesh->Uses32BitIndices() ? static_cast<const uint32_t*>(indices)[f * 3 + k]
                                                         : static_cast<const uint16_t*>(indices)[f * 3 + k];
                // The entry for a material appears with its first face, so a material without
                // faces is not counted as a mesh.
                verticesOf[attributes[f]].insert(v);
            }
        }
        mesh->UnlockIndexBuffer();
        mesh->UnlockAttributeBuffer();
        counts.meshes += static_cast<int>(verticesOf.size());
        const dx::ID3DXSkinInfo* info = skin->mSkinInfo.Get();
        for (const auto& [material, vertices] : verticesOf) {
            // A mesh without skinning has no info; the condition then ends the loop at once and no
            // bones are added.
            for (DWORD bone = 0; info && bone < info->GetNumBones(); ++bone) {
                std::vector<DWORD> influenced(info->GetNumBoneInfluences(bone));
                std::vector<float> weights(influenced.size());
                info->GetBoneInfluence(bone, influenced.data(), weights.data());
                // Adds 1 if the bone touches at least one vertex of this material, otherwise 0.
                // The weight itself is not looked at.
                counts.bones += std::any_of(influenced.begin(), influenced.end(),
                                            [&](DWORD v) { return vertices.count(v) > 0; });
            }
        }
    }
    for (const XP::AnimationSet* set : content.mAnimationSets) counts.channels += static_cast<int>(set->mBoneAnimations.size());
    return counts;
}

// "assimp info" of the file without post-processing; empty when the tool is missing or fails.
std::optional<XCounts> AssimpCounts(const std::string& path) {
    const std::string command = "assimp info '" + path + "' -r 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::map<std::string, int> values;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string text = line;
        const size_t colon = text.find(':');
        if (colon == std::string::npos) continue;
        // The part before the first colon is the name, and atoi skips the blanks after it:
        // "Meshes:  3" is stored as 3 under Meshes. emplace leaves an existing entry alone, so
        // later lines of the same name do not replace it.
        values.emplace(text.substr(0, colon), std::atoi(text.c_str() + colon + 1));  // the first of a name
    }
    // pclose stands first in the condition, so the pipe is closed on both ways out. It also gives
    // the tool's exit status, which is 0 only on success.
    if (::pclose(pipe) != 0 || !values.count("Meshes")) return std::nullopt;
    return XCounts{values["Meshes"], values["Faces"], values["Bones"], values["Animation Channels"]};
}

TEST_F(SampleSetTest, EveryXFileReadsTheSameInAStandaloneReader) {
    // The tool is optional, so its absence skips the test. Once it is known to run, an empty
    // result below means that it could not read the file.
    if (std::system("assimp version >/dev/null 2>&1") != 0) GTEST_SKIP() << "assimp is not installed";
    DeviceHook hook;
    TempFolder folder;
    ASSERT_TRUE(samplegen::WriteSampleSet(folder.Path(), false));
    for (const auto& [path, content] : files) {
        if (!path.ends_with(".x")) continue;
        XP::XContent content3d;
        ASSERT_TRUE(XP::XParser().Parse(folder.Path() + path, &content3d, hook.device.Get())) << path;
        // The counts are plain numbers, so they remain usable after the content is released.
        const XCounts ours = ProjectCounts(content3d);
        content3d.Release();
        const std::optional<XCounts> theirs = AssimpCounts(folder.Path() + path);
        ASSERT_TRUE(theirs) << path << " does not read";
        EXPECT_EQ(ours, *theirs) << path;
    }
}

}  // namespace
}  // namespace tavlin::test
