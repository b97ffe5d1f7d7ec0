#include "tools/samplegen/SampleSet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "library/client/movie/MovieScripter.h"
#include "library/common/Helper.h"
#include "platform/dx/xfile/XBinary.h"
#include "tools/samplegen/SampleCatalogue.h"
#include "tools/samplegen/SampleGeometry.h"
#include "tools/samplegen/SamplePictures.h"
#include "tools/samplegen/SampleThumbnails.h"

namespace samplegen {

namespace {

using Files = std::map<std::string, std::string>;

constexpr const char* kStamp = "2020-01-01 00:00:00";
constexpr int kBodyTypes[] = {1, 2};

std::string BodyPrefix(int bodyType) {
    char text[8];
    std::snprintf(text, sizeof(text), "%03d", bodyType);
    return text;
}
std::string Letter(int bodyType) { return bodyType == 1 ? "f" : "m"; }

// A resource listed in a configuration: its section, name, local folder and content.
struct Resource {
    std::string section;
    std::string name;
    std::string folder;
    std::string content;
};

// The configuration text of the resources (sections in order of first use) and extra lines.
std::string ConfigText(const std::vector<Resource>& resources, const std::string& extra) {
    std::vector<std::string> sections;
    for (const Resource& r : resources) {
        if (std::find(sections.begin(), sections.end(), r.section) == sections.end()) sections.push_back(r.section);
    }
    std::string text;
    for (const std::string& section : sections) {
        text += "[" + section + "]\n";
        for (const Resource& r : resources) {
            if (r.section == section) text += r.name + "=" + tavlin::Helper::GetMD5String(r.content) + "\n";
        }
    }
    return text + extra;
}

// One item record: the fields of the client's item record in declaration order.
struct ItemRecord {
    int itemType = 0;
    int part = 0;
    int extra = 0;
    std::string name;
    std::string resName;
    std::string checksum;
    std::string imagePath;
    std::string partsText{};
    int id = 0;          // given by AddItem
    int templateId = 0;  // 0: 1000 + id
};

int TemplateOf(const ItemRecord& item) { return item.templateId != 0 ? item.templateId : 1000 + item.id; }

class SetBuilder {
public:
    Files files;
    Files twins;  // the text a binary file was made from, by the binary's path
    std::vector<ItemRecord> items;

    void Put(const std::string& folder, const std::string& name, const std::string& content) {
        files[folder + "/" + name] = content;
    }
    void PutResources(const std::vector<Resource>& resources) {
        for (const Resource& r : resources) Put(r.folder, r.name, r.content);
    }
    // A configuration per body type named "<bb>_<name>"; the checksum text pairs each with its MD5.
    std::string PutConfigs(const std::string& name, const std::vector<int>& bodyTypes,
                           const std::function<std::vector<Resource>(int)>& resourcesOf,
                           const std::string& extra = "") {
        std::string checksum;
        for (int bodyType : bodyTypes) {
            const std::vector<Resource> resources = resourcesOf(bodyType);
            PutResources(resources);
            const std::string text = ConfigText(resources, extra);
            Put("res/cfg", BodyPrefix(bodyType) + "_" + name, text);
            checksum += (checksum.empty() ? "" : ",") + BodyPrefix(bodyType) + "=" + tavlin::Helper::GetMD5String(text);
        }
        return checksum;
    }
    int AddItem(ItemRecord record) {
        record.id = static_cast<int>(items.size()) + 1;
        items.push_back(record);
        return record.id;
    }
};

std::string TextureName(const std::string& tag, int slot) {
    char text[32];
    std::snprintf(text, sizeof(text), "%s%02d.tga", tag.c_str(), slot);
    return text;
}

// A textured material's diffuse colour: under the default lights the front shows the texture's own
// colour and the sides fall off to about 60 %.
constexpr uint32_t kLit = 0xA8A8A8;

Resource MeshResource(const std::string& section, const std::string& name, int bodyType, const MeshData& mesh,
                      const std::vector<Material>& materials) {
    const std::string folder = section == "Bounding" ? "res/bounding" : "res/mesh";
    const std::string object = name.substr(0, name.find('.'));  // X names carry no dot
    return {section, name, folder, MeshX(object, FigureSkeleton(bodyType), mesh, materials)};
}

Resource TextureResource(const std::string& name, const std::string& content) {
    return {"Texture", name, "res/texture", content};
}

uint32_t Opaque(uint32_t rgb) { return 0xFF000000u | rgb; }
// A colour darker (k < 1) or lighter (k > 1), alpha kept.
uint32_t Tone(uint32_t argb, float k) {
    uint32_t out = argb & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const float c = static_cast<float>((argb >> shift) & 0xFF) * k;
        out |= static_cast<uint32_t>(std::clamp(c, 0.0f, 255.0f)) << shift;
    }
    return out;
}

uint32_t SkinColor(int bodyType) { return bodyType == 1 ? 0xF2C9A4u : 0xDDA47Au; }
uint32_t HairColor(int bodyType) { return bodyType == 1 ? 0x8A4A22u : 0x3B2A20u; }
uint32_t EyeColor(int bodyType) { return bodyType == 1 ? 0x2E7FD8u : 0x3C9A48u; }

// The skin of a body type: its material and the texture that fills the material's slot (the two
// digits after a name's first two letters). A piece of clothing that shows skin carries a copy
// under two letters of its own (`tag`): a texture belongs to one item of a figure.
Material SkinMaterial() { return {kLit, "sk11.tga"}; }
Resource SkinTexture(int bodyType, const std::string& tag = "") {
    return TextureResource(TextureName(tag.empty() ? Letter(bodyType) + "s" : tag, 11),
                           FlatTga(8, 8, Opaque(SkinColor(bodyType))));
}

// ---- Shapes of the figure; `grow` puts clothes that many units outside the body.

Ring Grown(Ring ring, float grow) {
    if (ring.rx > 0) ring.rx += grow;
    if (ring.rz > 0) ring.rz += grow;
    return ring;
}

// The rings of a profile between two heights, each end cut there closed by a rounded hem.
std::vector<Ring> Cut(const std::vector<Ring>& profile, float grow, float low, float high) {
    std::vector<Ring> rings;
    auto lerp = [&](const Ring& a, const Ring& b, float at) {
        const float t = (at - a.at) / (b.at - a.at);
        return Ring{at, a.rx + t * (b.rx - a.rx), a.rz + t * (b.rz - a.rz), a.shift + t * (b.shift - a.shift)};
    };
    for (size_t i = 0; i < profile.size(); ++i) {
        const Ring& ring = profile[i];
        if (i > 0 && profile[i - 1].at < low && ring.at > low) {
            const Ring cut = Grown(lerp(profile[i - 1], ring, low), grow);
            rings.push_back({low + 0.8f, 0, 0, cut.shift});
            rings.push_back({low + 0.2f, cut.rx * 0.8f, cut.rz * 0.8f, cut.shift});
            rings.push_back(cut);
        }
        if (ring.at >= low && ring.at <= high) rings.push_back(Grown(ring, grow));
        if (i > 0 && profile[i - 1].at < high && ring.at > high) {
            const Ring cut = Grown(lerp(profile[i - 1], ring, high), grow);
            rings.push_back(cut);
            rings.push_back({high - 0.2f, cut.rx * 0.8f, cut.rz * 0.8f, cut.shift});
            rings.push_back({high - 0.8f, 0, 0, cut.shift});
        }
    }
    // A hem closes inwards: its rings go back down; the lathe only needs them in order.
    return rings;
}

std::vector<Ring> TorsoProfile(int bodyType) {
    if (bodyType == 2) {
        return {{43, 0, 0}, {43.5f, 8, 6}, {45, 11.5f, 7.5f}, {50, 12, 8}, {56, 11.5f, 7.5f}, {62, 12.5f, 8},
                {68, 14, 8.5f}, {74, 14.5f, 8.5f}, {78, 14.5f, 8}, {81, 12, 7}, {83, 6, 5}, {84, 0, 0}};
    }
    return {{43, 0, 0}, {43.5f, 8, 6}, {45, 11.5f, 7.5f}, {50, 12, 8}, {56, 9.5f, 7}, {62, 10.5f, 7.5f},
            {68, 11.5f, 8.5f}, {74, 12, 8}, {78, 12, 7.5f}, {81, 10, 6.5f}, {83, 6, 5}, {84, 0, 0}};
}
std::vector<Ring> ArmProfile(int bodyType) {
    const float k = bodyType == 2 ? 0.5f : 0.0f;
    return {{46, 0, 0},         {46.5f, 2.6f + k, 2.6f + k}, {47.5f, 3 + k, 3 + k}, {52, 3.3f + k, 3.3f + k},
            {57, 3.6f + k, 3.6f + k}, {62, 3.6f + k, 3.6f + k},   {67, 3.9f + k, 3.9f + k}, {72, 4.2f + k, 4.2f + k},
            {77, 4.5f + k, 4.5f + k}, {80, 4.3f + k, 4.3f + k},   {82.5f, 3, 3},          {83.5f, 0, 0}};
}
std::vector<Ring> LegProfile(int bodyType) {
    const float k = bodyType == 2 ? 0.5f : 0.0f;
    return {{4.5f, 0, 0},          {5, 3.2f + k, 3.2f + k}, {8, 3.5f + k, 3.5f + k},   {13, 4.1f + k, 4.1f + k},
            {18, 4.4f + k, 4.4f + k}, {23, 4.1f + k, 4.1f + k}, {27, 4.2f + k, 4.2f + k}, {32, 5 + k, 5 + k},
            {38, 5.8f + k, 5.8f + k}, {44, 6.3f + k, 6.3f + k}, {48, 6.3f + k, 6.3f + k}, {51, 4.5f, 4.5f},
            {52.5f, 0, 0}};
}

MeshData Torso(const Skeleton& s, int bodyType, float grow, float low, float high, int material = 0) {
    Lathe lathe;
    lathe.rings = Cut(TorsoProfile(bodyType), grow, low, high);
    lathe.slices = 20;
    lathe.rig = Chain(s, {"Bip01", "Bip01_Spine"}, 5);
    lathe.material = [material](const Vec3&, const Vec3&) { return material; };
    return Build(lathe);
}

std::string Side(const char* side, const std::string& bone) { return std::string("Bip01_") + side + "_" + bone; }

MeshData Arms(const Skeleton& s, int bodyType, float grow, float low, float high, int material = 0) {
    MeshData mesh;
    for (const char* side : {"L", "R"}) {
        Lathe lathe;
        lathe.base = BonePosition(s, Side(side, "UpperArm"));
        lathe.base.y = 0;
        lathe.rings = Cut(ArmProfile(bodyType), grow, low, high);
        lathe.slices = 12;
        lathe.rig = Chain(s, {Side(side, "UpperArm"), Side(side, "Forearm"), Side(side, "Hand")}, 3.5f);
        lathe.material = [material](const Vec3&, const Vec3&) { return material; };
        MeshData arm = Build(lathe);
        for (MeshVertex& v : arm.vertices) v.u = 0.6f + 0.35f * v.u;  // clear of a print on the chest
        mesh.Append(arm);
    }
    return mesh;
}

MeshData Legs(const Skeleton& s, int bodyType, float grow, float low, float high, int material = 0) {
    MeshData mesh;
    for (const char* side : {"L", "R"}) {
        Lathe lathe;
        lathe.base = BonePosition(s, Side(side, "Thigh"));
        lathe.base.y = 0;
        lathe.rings = Cut(LegProfile(bodyType), grow, low, high);
        lathe.slices = 12;
        lathe.rig = Chain(s, {Side(side, "Thigh"), Side(side, "Calf"), Side(side, "Foot")}, 3.5f);
        lathe.material = [material](const Vec3&, const Vec3&) { return material; };
        mesh.Append(Build(lathe));
    }
    return mesh;
}

// An ellipsoid moved by a rig.
MeshData Blob(Vec3 centre, Vec3 radii, Rig rig, int material = 0, int slices = 12, int stacks = 8) {
    Lathe lathe;
    lathe.base = {centre.x, 0, centre.z};
    lathe.rings = EllipsoidRings(centre.y, radii, stacks);
    lathe.slices = slices;
    lathe.rig = std::move(rig);
    lathe.material = [material](const Vec3&, const Vec3&) { return material; };
    return Build(lathe);
}

MeshData Hands(const Skeleton& s, float grow = 0) {
    MeshData mesh;
    for (const char* side : {"L", "R"}) {
        const Vec3 wrist = BonePosition(s, Side(side, "Hand"));
        const float sign = wrist.x > 0 ? 1.0f : -1.0f;
        const Rig rig = Chain(s, {Side(side, "Forearm"), Side(side, "Hand")}, 2.5f);
        mesh.Append(Blob({wrist.x, wrist.y - 4.5f, -0.3f}, {2.9f + grow, 5.2f + grow, 3.3f + grow}, rig));
        mesh.Append(Blob({wrist.x - sign * 1.2f, wrist.y - 3, -3.2f}, {1.3f, 2.6f, 1.3f}, rig, 0, 8, 6));  // thumb
    }
    return mesh;
}

MeshData Feet(const Skeleton& s, float grow = 0, int material = 0) {
    MeshData mesh;
    for (const char* side : {"L", "R"}) {
        const Vec3 ankle = BonePosition(s, Side(side, "Foot"));
        mesh.Append(Blob({ankle.x, 3 + grow * 0.4f, -2.5f}, {3.5f + grow, 3 + grow * 0.8f, 6.2f + grow},
                         Rigid(Side(side, "Foot")), material, 14, 8));
    }
    return mesh;
}

Vec3 HeadRadii(int bodyType) { return bodyType == 1 ? Vec3{19.5f, 21, 18.5f} : Vec3{20, 21, 19}; }

// The face: the front of the head, its picture projected from the front.
std::array<float, 2> FaceUv(const Vec3& centre, Vec3 radii, const Vec3& p) {
    return {0.5f + (p.x - centre.x) / (2 * radii.x), 0.5f - (p.y - centre.y) / (2 * radii.y)};
}

MeshData Head(const Skeleton& s, int bodyType) {
    const Vec3 c = BonePosition(s, "Head_Center");
    const Vec3 r = HeadRadii(bodyType);
    Lathe head;
    head.base = {c.x, 0, c.z};
    head.rings = EllipsoidRings(c.y, r, 18);
    head.slices = 24;
    head.rig = Rigid("Bip01_Head");
    head.material = [c](const Vec3& mid, const Vec3& normal) {
        return normal.z < -0.3f && mid.y < c.y + 17 && mid.y > c.y - 19 ? 1 : 0;
    };
    head.uv = [c, r](const Vec3& p) { return FaceUv(c, r, p); };
    MeshData mesh = Build(head);
    for (float sign : {-1.0f, 1.0f}) {  // ears
        mesh.Append(Blob({c.x + sign * (r.x - 0.8f), c.y - 1, c.z + 1}, {2.4f, 4, 2.6f}, Rigid("Bip01_Head"), 0, 8, 6));
    }
    return mesh;
}

MeshData Neck(const Skeleton& s) {
    Lathe neck;
    neck.rings = {{79, 0, 0}, {79.5f, 4.6f, 4.2f}, {88, 4.4f, 4}, {92, 0, 0}};
    neck.slices = 12;
    neck.rig = Chain(s, {"Bip01_Neck", "Bip01_Head"}, 2);
    return Build(neck);
}

// Hair over the head, slightly larger, cut by the style: a bob to the jaw or a short crop.
MeshData Hair(const Skeleton& s, int bodyType) {
    const Vec3 c = BonePosition(s, "Head_Center");
    const Vec3 r = HeadRadii(bodyType);
    Lathe hair;
    hair.base = {c.x, 0, c.z + 0.6f};
    hair.rings = EllipsoidRings(c.y + 1, {r.x + 1.8f, r.y + 1.8f, r.z + 1.8f}, 18);
    hair.slices = 24;
    hair.rig = Rigid("Bip01_Head");
    if (bodyType == 1) {
        hair.keep = [c, r](const Vec3& p) {
            const float fringe = c.y + 11 + 2.5f * std::cos(p.x * 0.45f);
            return p.y > fringe || (p.z > c.z - r.z * 0.45f && p.y > c.y - 15);
        };
    } else {
        hair.keep = [c, r](const Vec3& p) {
            const float fringe = c.y + 13 + 1.5f * std::cos(p.x * 0.6f);
            return p.y > fringe || (p.z > c.z - r.z * 0.2f && p.y > c.y - 6) ||
                   (std::fabs(p.x - c.x) > r.x * 0.8f && p.z > c.z - r.z * 0.55f && p.y > c.y + 1);
        };
    }
    MeshData mesh = Build(hair);
    if (bodyType == 1) {  // the bob's rounded ends
        Lathe ends;
        ends.base = {c.x, 0, c.z + 2};
        ends.rings = EllipsoidRings(c.y - 13, {r.x + 3, 4, r.z + 1.5f}, 8);
        ends.slices = 24;
        ends.rig = Rigid("Bip01_Head");
        ends.keep = [c, r](const Vec3& p) { return p.z > c.z - r.z * 0.45f; };
        mesh.Append(Build(ends));
    }
    return mesh;
}

// ---- Pictures

// A canvas drawn on a grid of 64 units and painted at a multiple of it.
class ScaledCanvas {
public:
    ScaledCanvas(int units, float scale, uint32_t argb)
        : mCanvas(static_cast<int>(units * scale), static_cast<int>(units * scale), argb), mScale(scale) {}
    void Ellipse(float cx, float cy, float rx, float ry, uint32_t argb) {
        mCanvas.Ellipse(cx * mScale, cy * mScale, rx * mScale, ry * mScale, argb);
    }
    void Line(float x0, float y0, float x1, float y1, float width, uint32_t argb) {
        mCanvas.Line(x0 * mScale, y0 * mScale, x1 * mScale, y1 * mScale, width * mScale, argb);
    }
    void Arc(float cx, float cy, float r, float width, float from, float to, uint32_t argb) {
        mCanvas.Arc(cx * mScale, cy * mScale, r * mScale, width * mScale, from, to, argb);
    }
    void Rect(float left, float top, float right, float bottom, uint32_t argb) {
        mCanvas.Rect(left * mScale, top * mScale, right * mScale, bottom * mScale, argb);
    }
    void Fill(float left, float top, float right, float bottom,
              const std::function<bool(float, float)>& inside, uint32_t argb) {
        const float scale = mScale;
        mCanvas.Fill(
            left * scale, top * scale, right * scale, bottom * scale,
            [&inside, scale](float x, float y) { return inside(x / scale, y / scale); }, argb);
    }
    std::string Tga() const { return mCanvas.Tga(); }

private:
    Canvas mCanvas;
    float mScale;
};

// The client's face texture size (the face picture it makes from a photo, and what its photo window
// places at the face area before a photo is chosen).
constexpr int kFaceTextureSide = 256;

// A face in the skin's tone: eyes with highlights, brows and a mouth; style 1 smiles with open eyes,
// style 2 laughs with happy closed eyes.
std::string FacePicture(int bodyType, int style) {
    const uint32_t skin = Opaque(SkinColor(bodyType));
    const uint32_t line = 0xFF3A2418u;
    ScaledCanvas face(64, kFaceTextureSide / 64.0f, skin);
    face.Ellipse(14, 41, 6, 3.5f, 0x60FF7A7Au);  // cheeks
    face.Ellipse(50, 41, 6, 3.5f, 0x60FF7A7Au);
    const uint32_t brow = Opaque(Tone(HairColor(bodyType), 0.8f));
    for (float sign : {-1.0f, 1.0f}) {
        const float x = 32 + sign * 12;
        face.Line(x - 4, 20 - (sign < 0 ? 0.5f : 1.5f), x + 4, 20 - (sign < 0 ? 1.5f : 0.5f), 1.8f, brow);
        if (style == 1) {
            face.Ellipse(x, 31, 5, 6.2f, 0xFFFFFFFFu);
            face.Ellipse(x, 32, 4.0f, 5.0f, Opaque(EyeColor(bodyType)));
            face.Ellipse(x, 32.5f, 1.6f, 2.1f, 0xFF101018u);
            face.Ellipse(x - 1.3f, 30.2f, 1.1f, 1.1f, 0xFFFFFFFFu);  // highlights
            face.Ellipse(x + 1.2f, 34, 0.6f, 0.6f, 0xE0FFFFFFu);
            face.Arc(x, 31.5f, 5.6f, 1.4f, 195, 345, line);  // upper lid
            if (bodyType == 1) face.Line(x + sign * 5, 28.5f, x + sign * 6.8f, 26.8f, 1.2f, line);  // lash
        } else {
            face.Arc(x, 33, 4.2f, 1.8f, 200, 340, line);
            face.Ellipse(x, 31.5f, 1.6f, 1.2f, Opaque(EyeColor(bodyType)));
        }
    }
    face.Arc(32, 38, 1.8f, 1.1f, 20, 160, Tone(skin, 0.8f));  // nose
    if (style == 1) {
        face.Arc(32, 43, 6.5f, 1.6f, 25, 155, 0xFFB03A3Au);
    } else {
        face.Fill(24, 44, 40, 52, [](float x, float y) { return y >= 45 && (x - 32) * (x - 32) / 49 + (y - 45) * (y - 45) / 36 <= 1; },
                  0xFF8A2030u);
        face.Ellipse(32, 49.5f, 3.5f, 1.6f, 0xFFE86A70u);  // tongue
        face.Rect(26, 45, 38, 46.4f, 0xFFFFFFFFu);           // teeth
    }
    return face.Tga();
}

// A picture repeated around a piece of clothing.
std::string StripePicture(uint32_t base, uint32_t stripe) {
    Canvas c(32, 32, Opaque(base));
    for (float y = 2; y < 32; y += 8) c.Rect(0, y, 32, y + 3, Opaque(stripe));
    return c.Tga();
}
std::string CheckPicture(uint32_t base, uint32_t band, uint32_t line) {
    Canvas c(32, 32, Opaque(base));
    for (float at : {4.0f, 20.0f}) {
        c.Rect(at, 0, at + 7, 32, (band & 0xFFFFFF) | 0x90000000u);
        c.Rect(0, at, 32, at + 7, (band & 0xFFFFFF) | 0x90000000u);
    }
    for (float at : {15.0f, 31.0f}) {
        c.Rect(at, 0, at + 1, 32, Opaque(line));
        c.Rect(0, at, 32, at + 1, Opaque(line));
    }
    return c.Tga();
}
std::string PinstripePicture(uint32_t base) {
    Canvas c(32, 32, Opaque(base));
    for (float x = 3; x < 32; x += 8) c.Rect(x, 0, x + 1, 32, Opaque(Tone(base, 1.35f)));
    return c.Tga();
}
// A plain top with a heart printed on the chest (the front sits at u 0.5, the chest near the top).
std::string PrintPicture(uint32_t base, uint32_t print) {
    Canvas c(64, 64, Opaque(base));
    c.Ellipse(29.5f, 20, 3, 3, Opaque(print));
    c.Ellipse(34.5f, 20, 3, 3, Opaque(print));
    c.Fill(26, 20, 38, 30, [](float x, float y) { return y >= 20 && std::fabs(x - 32) <= (28.5f - y) * 0.75f; },
           Opaque(print));
    c.Rect(0, 0, 64, 3, Opaque(Tone(base, 0.85f)));  // collar
    return c.Tga();
}
// Hair: strands and a band of shine.
std::string HairPicture(uint32_t color) {
    Canvas c(32, 32, Opaque(color));
    for (float x = 1; x < 32; x += 4) c.Line(x, 0, x + 1, 32, 1, (Tone(color, 0.75f) & 0xFFFFFF) | 0x80000000u);
    c.Rect(0, 9, 32, 13, (Tone(color, 1.6f) & 0xFFFFFF) | 0x70000000u);
    return c.Tga();
}
// A colour with a band across (a hat's ribbon, a shoe's sole, a waistband).
std::string BandPicture(uint32_t base, uint32_t band, float top, float bottom) {
    Canvas c(32, 32, Opaque(base));
    c.Rect(0, top * 32, 32, bottom * 32, Opaque(band));
    return c.Tga();
}

// The loading strip: a ring of dots whose bright head goes round, one dot a frame.
std::string LoadingStrip() {
    constexpr int kFrames = 30, kSize = 32, kDots = 10;
    Canvas strip(kFrames * kSize, kSize, 0x00000000u);
    for (int frame = 0; frame < kFrames; ++frame) {
        Canvas c(kSize, kSize, 0x00000000u);
        for (int dot = 0; dot < kDots; ++dot) {
            const int age = (frame - dot + kDots * kFrames) % kDots;  // 0: the head
            const float angle = 2 * 3.14159265f * static_cast<float>(dot) / kDots - 3.14159265f / 2;
            const float radius = 2.6f - 0.12f * static_cast<float>(age);
            const uint32_t alpha = static_cast<uint32_t>(255 - 22 * age);
            c.Ellipse(16 + 11 * std::cos(angle), 16 + 11 * std::sin(angle), radius, radius, (alpha << 24) | 0xF08A24u);
        }
        strip.Put(c, frame * kSize, 0);
    }
    return strip.Dds();
}

// ---- Items

void AddFigureParts(SetBuilder& set) {
    for (int bodyType : kBodyTypes) {
        const std::string l = Letter(bodyType);
        const Skeleton s = FigureSkeleton(bodyType);
        const Material skin = SkinMaterial();
        // Type-1 items exist once per body type; their checksum text names only their own.
        auto part = [&](const std::string& name, int partNo, int extra, std::vector<Resource> resources,
                        const std::string& lines = "") {
            const std::string checksum = set.PutConfigs(name, {bodyType}, [&](int) { return resources; }, lines);
            set.AddItem({1, partNo, extra, name, name, checksum, ""});
        };
        part(l + "body", 10, bodyType, {{"Bone", l + "skel.x", "res/bone", SkeletonX(s)}});
        MeshData skinMesh = Hands(s);
        skinMesh.Append(Feet(s));
        skinMesh.Append(Neck(s));
        // The bound stands round the figure with its hat on and an arm raised.
        Lathe bound;
        bound.rings = {{0, 0, 0}, {0, 60, 24}, {148, 60, 24}, {148, 0, 0}};
        bound.slices = 8;
        bound.rig = Rigid("Bip01");
        part(l + "skin", 11, 0,
             {MeshResource("Mesh", l + "skin.x", bodyType, skinMesh, {skin}),
              MeshResource("Bounding", l + "bound.x", bodyType, Build(bound), {skin}), SkinTexture(bodyType)});
        part(l + "head", 12, 0,
             {MeshResource("Mesh", l + "head.x", bodyType, Head(s, bodyType), {{kLit, "hd12.tga"}, {kLit, "fc20.tga"}}),
              TextureResource(TextureName(l + "h", 12), FlatTga(8, 8, Opaque(SkinColor(bodyType))))});
        part(l + "hair", 15, 0,
             {MeshResource("Mesh", l + "hair.x", bodyType, Hair(s, bodyType), {{kLit, "hr15.tga"}}),
              TextureResource(TextureName(l + "r", 15), HairPicture(HairColor(bodyType)))});
        MeshData baseTop = Torso(s, bodyType, 0.4f, 40, 90);
        baseTop.Append(Arms(s, bodyType, 0.4f, 48.5f, 90));
        part(l + "basetop", 16, 0,
             {MeshResource("Mesh", l + "basetop.x", bodyType, baseTop, {{kLit, "bt16.tga"}}),
              TextureResource(TextureName(l + "t", 16), PrintPicture(0xF4F1EA, 0xE8505B))});
        MeshData baseBottom = Torso(s, bodyType, 0.5f, 0, 49);
        baseBottom.Append(Legs(s, bodyType, 0.4f, 6, 60));
        part(l + "basebottom", 17, 0,
             {MeshResource("Mesh", l + "basebottom.x", bodyType, baseBottom, {{kLit, "bb17.tga"}}),
              TextureResource(TextureName(l + "b", 17), BandPicture(0x9AA4B4, 0x7A8494, 0, 0.12f))});
    }
}

// Clothes: one configuration per body type, meshes per body type, one texture. Material 1 of a
// piece is bare skin, drawn with the skin's texture; material 2 a second texture.
struct Cloth {
    std::string name;
    int part;
    std::string texture;  // the picture of material 0
    std::function<std::vector<MeshData>(const Skeleton&, int)> meshes;
    bool bare = false;
    std::string second{};  // the picture of material 2
};

std::vector<Cloth> Clothes() {
    return {
        {"hat01", 34, BandPicture(0xD03A3A, 0x2A2A3A, 0.72f, 0.86f),
         [](const Skeleton& s, int) {
             const Vec3 c = BonePosition(s, "Head_Center");
             Lathe brim;
             brim.base = {c.x, 0, c.z + 0.5f};
             brim.rings = EllipsoidRings(c.y + 12, {25, 1.3f, 24}, 6);
             brim.slices = 24;
             brim.rig = Rigid("Bip01_Head");
             brim.uv = [](const Vec3&) { return std::array<float, 2>{0.5f, 0.3f}; };
             Lathe crown;
             crown.base = brim.base;
             crown.rings = {{c.y + 12, 0, 0},      {c.y + 12, 17.5f, 16.5f}, {c.y + 19, 17, 16},
                            {c.y + 25, 16, 15},    {c.y + 28, 14, 13},       {c.y + 29.5f, 8, 7.5f},
                            {c.y + 30, 0, 0}};
             crown.slices = 24;
             crown.rig = Rigid("Bip01_Head");
             MeshData hat = Build(brim);
             hat.Append(Build(crown));
             return std::vector<MeshData>{hat};
         }},
        {"top01", 30, StripePicture(0x2F6FD0, 0xF4F4F4),
         [](const Skeleton& s, int b) {
             MeshData top = Torso(s, b, 1.0f, 41, 90);
             top.Append(Arms(s, b, 1.2f, 68, 90));        // short sleeves
             top.Append(Arms(s, b, 0, 46, 71, 1));        // bare forearms
             return std::vector<MeshData>{top};
         },
         true},
        {"trousers01", 32, BandPicture(0x34507E, 0x2A4068, 0, 0.1f),
         [](const Skeleton& s, int b) {
             MeshData trousers = Torso(s, b, 1.2f, 0, 50);
             trousers.Append(Legs(s, b, 1.1f, 6.5f, 60));
             return std::vector<MeshData>{trousers};
         }},
        {"skirt01", 32, CheckPicture(0xD65A9A, 0x7A2A6A, 0xF6E0EE),
         [](const Skeleton& s, int b) {
             Lathe skirt;
             skirt.rings = {{51, 0, 0}, {51.5f, 10.5f, 7.5f}, {52, 12.5f, 8.8f}, {45, 14, 10.5f},
                            {38, 16, 12.5f}, {32, 17.5f, 14}, {31.5f, 14, 11}, {32.5f, 0, 0}};
             skirt.slices = 24;
             skirt.rig = Rigid("Bip01");
             MeshData mesh = Build(skirt);
             mesh.Append(Legs(s, b, 0, 4.5f, 36, 1));  // bare legs below
             return std::vector<MeshData>{mesh};
         },
         true},
        {"shoes01", 35, BandPicture(0x6B3A1E, 0x2A1A10, 0.78f, 1),
         [](const Skeleton& s, int) { return std::vector<MeshData>{Feet(s, 0.9f)}; }},
    };
}

void AddCloth(SetBuilder& set, const Cloth& cloth, const std::string& partsText = "") {
    const std::string texture = TextureName(cloth.name.substr(0, 2), cloth.part);
    const std::string second = TextureName(cloth.name.substr(0, 2), 38);
    const std::string checksum = set.PutConfigs(cloth.name, {1, 2}, [&](int bodyType) {
        std::vector<Resource> resources;
        std::vector<Material> materials = {{kLit, texture}, SkinMaterial()};
        if (!cloth.second.empty()) materials.push_back({kLit, second});
        const auto meshes = cloth.meshes(FigureSkeleton(bodyType), bodyType);
        for (size_t i = 0; i < meshes.size(); ++i) {
            const std::string name = Letter(bodyType) + cloth.name + (i ? "b" : "") + ".x";
            resources.push_back(MeshResource("Mesh", name, bodyType, meshes[i], materials));
        }
        resources.push_back(TextureResource(texture, cloth.texture));
        if (!cloth.second.empty()) resources.push_back(TextureResource(second, cloth.second));
        if (cloth.bare) resources.push_back(SkinTexture(bodyType, cloth.name.substr(0, 1) + Letter(bodyType)));
        return resources;
    });
    ItemRecord record{2, cloth.part, 0, cloth.name, cloth.name, checksum, ""};
    record.partsText = partsText;
    set.AddItem(record);
}

void AddClothes(SetBuilder& set) {
    for (const Cloth& cloth : Clothes()) AddCloth(set, cloth);
    // The suit names its pieces, which come later in the list; it has no mesh of its own, so its
    // configuration is one empty section.
    const std::string checksum =
        set.PutConfigs("suit01", {1, 2}, [](int) { return std::vector<Resource>{}; }, "[Mesh]\n");
    set.AddItem({2, 33, 0, "suit01", "suit01", checksum, ""});
    // Glasses: frames and lenses drawn blended with back faces culled.
    const std::string glasses = set.PutConfigs(
        "glasses01", {1, 2},
        [&](int bodyType) {
            const Skeleton s = FigureSkeleton(bodyType);
            const std::string l = Letter(bodyType);
            const Vec3 c = BonePosition(s, "Head_Center");
            const float front = c.z - HeadRadii(bodyType).z - 1.2f;
            MeshData frames, lenses;
            for (float sign : {-1.0f, 1.0f}) {
                const float x = c.x + sign * 12;
                Lathe rim;  // a ring round the eye: a small circle swept about the forward axis
                rim.base = {x, c.y - 1, front + 1.2f};
                rim.axis = 'z';
                for (int k = 0; k <= 8; ++k) {
                    const float a = 2 * 3.14159265f * static_cast<float>(k) / 8;
                    rim.rings.push_back({0.8f * std::sin(a), 6 + 0.8f * std::cos(a), 5.2f + 0.8f * std::cos(a)});
                }
                rim.slices = 20;
                rim.rig = Rigid("Bip01_Head");
                frames.Append(Build(rim));
                Lathe temple;  // back to the ear
                temple.base = {c.x + sign * (HeadRadii(bodyType).x + 0.3f), c.y + 1, 0};
                temple.axis = 'z';
                temple.rings = {{front + 6, 0, 0}, {front + 6.5f, 0.6f, 0.6f}, {c.z + 1, 0.6f, 0.6f}, {c.z + 1.5f, 0, 0}};
                temple.slices = 6;
                temple.rig = Rigid("Bip01_Head");
                frames.Append(Build(temple));
                Lathe lens;
                lens.base = {x, c.y - 1, front + 1.2f};
                lens.axis = 'z';
                lens.rings = EllipsoidRings(0, {5.6f, 0.3f, 4.8f}, 4);
                lens.slices = 20;
                lens.rig = Rigid("Bip01_Head");
                lenses.Append(Build(lens));
            }
            frames.Append(Blob({c.x, c.y + 0.5f, front + 0.4f}, {6.2f, 0.7f, 0.7f}, Rigid("Bip01_Head"), 0, 8, 4));
            return std::vector<Resource>{
                MeshResource("Mesh", l + "glasses01.x", bodyType, frames, {{0x2A2430, "gl36.tga"}}),
                MeshResource("Mesh", l + "lens01.x", bodyType, lenses, {{0x9CCBFF, "ln37.tga"}}),
                TextureResource("gl36.tga", FlatTga(8, 8, 0xFFFFFFFFu)),
                TextureResource("ln37.tga", FlatTga(8, 8, 0x40FFFFFFu))};  // a light tint, the eyes showing
        },
        "[transparent]\nflens01.x=\nmlens01.x=\n[notwoside]\nflens01.x=\nmlens01.x=\n");
    set.AddItem({2, 36, 0, "glasses01", "glasses01", glasses, ""});
}

// The suit's pieces: a jacket with a tie over a shirt front, and trousers; the suit lists them.
void AddSuitPieces(SetBuilder& set) {
    const std::string cloth = PinstripePicture(0x2E7D52);
    Canvas tie(8, 8, 0xFFC0303Au);
    const Cloth jacket{"suit01", 30, cloth,
                       [](const Skeleton& s, int b) {
                           MeshData mesh = Torso(s, b, 1.5f, 38, 90);
                           mesh.Append(Arms(s, b, 1.3f, 48.5f, 90));
                           Lathe knot;
                           const float front = -(TorsoProfile(b)[7].rz + 1.5f) - 0.4f;
                           knot.base = {0, 0, front};
                           knot.rings = {{60, 0, 0}, {61, 2.2f, 0.6f}, {70, 1.4f, 0.6f}, {78.5f, 1.2f, 0.6f},
                                         {80, 1.8f, 0.8f}, {81.5f, 0, 0}};
                           knot.slices = 8;
                           knot.rig = Chain(s, {"Bip01", "Bip01_Spine"}, 5);
                           knot.material = [](const Vec3&, const Vec3&) { return 2; };
                           mesh.Append(Build(knot));
                           return std::vector<MeshData>{mesh};
                       },
                       false, tie.Tga()};
    const int jacketId = static_cast<int>(set.items.size()) + 1;
    AddCloth(set, {"suit01top", jacket.part, jacket.texture, jacket.meshes, false, jacket.second});
    AddCloth(set, {"suit01pants", 32, cloth, [](const Skeleton& s, int b) {
                       MeshData mesh = Torso(s, b, 1.3f, 0, 50);
                       mesh.Append(Legs(s, b, 1.2f, 6.5f, 60));
                       return std::vector<MeshData>{mesh};
                   }});
    for (ItemRecord& item : set.items) {
        if (item.name == "suit01") {
            item.partsText = std::to_string(TemplateOf(set.items[jacketId - 1])) + "," +
                             std::to_string(TemplateOf(set.items[jacketId]));
        }
    }
}

// Poses at even steps of one cycle.
Turn Cycle(const std::string& bone, uint32_t length, int steps, const std::function<Key(float)>& pose) {
    Turn turn{bone, {}};
    for (int i = 0; i <= steps; ++i) {
        const float phase = static_cast<float>(i) / static_cast<float>(steps);
        Key key = pose(phase);
        key.time = length * static_cast<uint32_t>(i) / static_cast<uint32_t>(steps);
        turn.keys.push_back(key);
    }
    return turn;
}

// Key times count 4800 a second.
constexpr uint32_t kSecond = 4800;
constexpr float kTau = 6.2831853f;

std::vector<Turn> Idle() {
    const uint32_t length = 4 * kSecond;
    const int n = 16;
    auto wave = [](float p, float k = 1) { return std::sin(kTau * p * k); };
    return {
        Cycle("Bip01", length, n, [&](float p) { return Key{0, {0, 0, -1.5f * wave(p)}, {1.2f * wave(p), 0, 0}}; }),
        Cycle("Bip01_Spine", length, n, [&](float p) { return Key{0, {1.5f * wave(p, 2), 0, 2 * wave(p)}}; }),
        Cycle("Bip01_Head", length, n, [&](float p) { return Key{0, {-1.5f * wave(p, 2), 0, -2 * wave(p)}}; }),
        Cycle("Bip01_L_UpperArm", length, n, [&](float p) { return Key{0, {0, 0, 5 + 2 * wave(p, 2)}}; }),
        Cycle("Bip01_R_UpperArm", length, n, [&](float p) { return Key{0, {0, 0, -5 - 2 * wave(p, 2)}}; }),
        Cycle("Bip01_L_Forearm", length, n, [&](float) { return Key{0, {10, 0, 0}}; }),
        Cycle("Bip01_R_Forearm", length, n, [&](float) { return Key{0, {10, 0, 0}}; }),
        Cycle("Bip01_L_Thigh", length, n, [&](float p) { return Key{0, {0, 0, 1.5f * wave(p)}}; }),
        Cycle("Bip01_R_Thigh", length, n, [&](float p) { return Key{0, {0, 0, 1.5f * wave(p)}}; }),
    };
}

// Raises the right arm out to the side and waves the forearm from the elbow, then lowers it.
std::vector<Turn> Wave() {
    const uint32_t length = 3 * kSecond;
    const int n = 32;
    auto lift = [](float p) {  // 0 at rest, 1 raised
        const float up = std::clamp(p / 0.15f, 0.0f, 1.0f) * std::clamp((1 - p) / 0.15f, 0.0f, 1.0f);
        return up * up * (3 - 2 * up);
    };
    return {
        Cycle("Bip01_R_UpperArm", length, n, [&](float p) { return Key{0, {0, -15 * lift(p), -5 - 70 * lift(p)}}; }),
        Cycle("Bip01_R_Forearm", length, n,
              [&](float p) { return Key{0, {0, 0, lift(p) * (-85 - 22 * std::sin(kTau * p * 3))}}; }),
        Cycle("Bip01_R_Hand", length, n, [&](float p) { return Key{0, {0, 0, lift(p) * -10 * std::sin(kTau * p * 3)}}; }),
        Cycle("Bip01_L_UpperArm", length, n, [&](float) { return Key{0, {0, 0, 5}}; }),
        Cycle("Bip01_Spine", length, n, [&](float p) { return Key{0, {0, 0, 3 * lift(p)}}; }),
        Cycle("Bip01_Head", length, n, [&](float p) { return Key{0, {0, 0, -5 * lift(p)}}; }),
    };
}

// Walks to the right, back past the start to the left and back to the start, side on to the viewer
// so that the stride shows: four strides, the legs swinging with bending knees, the arms against
// them, the hips bobbing; the figure turns from the front at the start, at both ends of the way and
// to the front again at the end.
std::vector<Turn> Walk() {
    constexpr int kStrides = 4;
    constexpr float kReach = 45;  // how far to each side the figure walks
    const uint32_t length = kStrides * 6 * kSecond / 5;
    const int n = 24 * kStrides;
    auto s = [](float p) { return std::sin(kTau * kStrides * p); };
    auto c = [](float p) { return std::cos(kTau * kStrides * p); };
    auto knee = [](float swing) { return -(4 + 40 * std::max(0.0f, swing) * std::max(0.0f, swing)); };
    // Right, left, right again: 0 .. reach .. -reach .. 0 at an even pace.
    auto way = [=](float p) {
        if (p < 0.25f) return kReach * p * 4;
        if (p < 0.75f) return kReach * (1 - (p - 0.25f) * 4);
        return kReach * ((p - 0.75f) * 4 - 1);
    };
    // -90 faces the way to the right, 90 the way to the left, 0 the viewer; each turn takes a twentieth.
    auto facing = [](float p) {
        auto ramp = [](float p, float at) { return std::clamp((p - at) / 0.05f + 0.5f, 0.0f, 1.0f); };
        return -90 * ramp(p, 0.025f) + 180 * ramp(p, 0.25f) - 180 * ramp(p, 0.75f) + 90 * ramp(p, 0.975f);
    };
    std::vector<Turn> turns = {
        Cycle("Bip01", length, n,
              [&](float p) { return Key{0, {0, facing(p) + 5 * s(p), 0}, {way(p), -1.5f * s(p) * s(p), 0}}; }),
        Cycle("Bip01_Spine", length, n, [&](float p) { return Key{0, {3, -7 * s(p), 0}}; }),
    };
    for (float sign : {1.0f, -1.0f}) {
        const char* side = sign > 0 ? "L" : "R";
        turns.push_back(Cycle(Side(side, "Thigh"), length, n, [=](float p) { return Key{0, {sign * 24 * s(p), 0, 0}}; }));
        turns.push_back(Cycle(Side(side, "Calf"), length, n, [=](float p) { return Key{0, {knee(sign * c(p)), 0, 0}}; }));
        turns.push_back(Cycle(Side(side, "Foot"), length, n, [=](float p) {
            return Key{0, {-0.5f * (sign * 24 * s(p) + knee(sign * c(p))), 0, 0}};
        }));
        turns.push_back(
            Cycle(Side(side, "UpperArm"), length, n, [=](float p) { return Key{0, {-sign * 20 * s(p), 0, sign * 6}}; }));
        turns.push_back(Cycle(Side(side, "Forearm"), length, n,
                              [=](float p) { return Key{0, {12 + 10 * std::max(0.0f, -sign * s(p)), 0, 0}}; }));
    }
    return turns;
}

// The whole body: bounces on bending knees, twists, arms up and swinging, head bobbing.
std::vector<Turn> Dance() {
    const uint32_t length = 2 * kSecond;
    const int n = 24;
    auto s = [](float p, float k) { return std::sin(kTau * p * k); };
    auto bounce = [&](float p) { return std::fabs(s(p, 2)); };
    std::vector<Turn> turns = {
        Cycle("Bip01", length, n, [&](float p) { return Key{0, {0, 25 * s(p, 1), 5 * s(p, 2)}, {0, -3 * bounce(p), 0}}; }),
        Cycle("Bip01_Spine", length, n, [&](float p) { return Key{0, {4 * s(p, 4), 0, -7 * s(p, 2)}}; }),
        Cycle("Bip01_Head", length, n, [&](float p) { return Key{0, {5 * s(p, 4), 0, 9 * s(p, 2)}}; }),
    };
    for (float sign : {1.0f, -1.0f}) {
        const char* side = sign > 0 ? "L" : "R";
        const float offset = sign > 0 ? 0.0f : 0.25f;
        turns.push_back(Cycle(Side(side, "UpperArm"), length, n,
                              [=](float p) { return Key{0, {0, 0, sign * (115 + 25 * s(p + offset, 2))}}; }));
        turns.push_back(Cycle(Side(side, "Forearm"), length, n,
                              [=](float p) { return Key{0, {0, 0, sign * (25 + 25 * s(p + offset, 4))}}; }));
        turns.push_back(Cycle(Side(side, "Thigh"), length, n, [=](float p) { return Key{0, {14 * bounce(p), 0, 0}}; }));
        turns.push_back(Cycle(Side(side, "Calf"), length, n, [=](float p) { return Key{0, {-28 * bounce(p), 0, 0}}; }));
        turns.push_back(Cycle(Side(side, "Foot"), length, n, [=](float p) { return Key{0, {14 * bounce(p), 0, 0}}; }));
    }
    return turns;
}

Turn Sweep(const std::string& bone, char axis, std::vector<std::pair<uint32_t, float>> keys) {
    Turn turn{bone, {}};
    for (auto [time, degrees] : keys) {
        turn.keys.push_back({time, {axis == 'x' ? degrees : 0, axis == 'y' ? degrees : 0, axis == 'z' ? degrees : 0}});
    }
    return turn;
}

void AddAnimations(SetBuilder& set) {
    struct Motion {
        std::string name;
        std::vector<Turn> turns;
        bool binary;
        bool camera;
        std::string extra;
    };
    const std::vector<Motion> motions = {
        {"idle", Idle(), false, false, ""},
        {"wave", Wave(), false, false, ""},
        {"walk", Walk(), true, false, ""},
        {"dance", Dance(), false, true, "[ParticleSystem]\nHandDance=\n"},
    };
    for (const Motion& motion : motions) {
        // "A_" in a motion's resource name: a figure stays drawn while a motion it was given loads.
        const std::string resName = "A_" + motion.name;
        const std::string checksum = set.PutConfigs(
            resName, {1, 2},
            [&](int bodyType) {
                const std::string text = AnimationX(motion.name, FigureSkeleton(bodyType), motion.turns);
                const std::string name = Letter(bodyType) + motion.name + ".x";
                std::vector<Resource> resources = {
                    {"Animation", name, "res/animation", motion.binary ? dx::EncodeBinaryX(text) : text}};
                if (motion.binary) set.twins["res/animation/" + name] = text;
                if (motion.camera) {
                    const Skeleton camera = {{"Bone_Camera_01", -1, {0, 64, 0}},
                                             {"Bone_Camera_01_Eye", 0, {0, 16, -500}},
                                             {"Bone_Camera_01_At", 0, {0, 0, 0}},
                                             {"Bone_Camera_01_Up", 0, {0, 100, -500}}};
                    resources.push_back({"Camera", "cam" + motion.name + ".x", "res/camera",
                                         AnimationX("camera", camera, {Sweep("Bone_Camera_01", 'y', {{0, 0}, {4800, 30}})}, true)});
                }
                return resources;
            },
            motion.extra);
        set.AddItem({3, 0, 0, motion.name, resName, checksum, ""});
    }
}

void AddProp(SetBuilder& set) {
    const Skeleton stick = {{"Stick", -1, {0, -4, 0}}, {"Stick_Tip", 0, {0, -24, 0}}};
    const Skeleton flag = {{"Flag", -1, {0, 0, 0}}};
    Lathe pole;
    pole.rings = {{-28.5f, 0, 0}, {-28, 1, 1}, {-4.5f, 1, 1}, {-4, 0, 0}};
    pole.slices = 8;
    pole.rig = Rigid("Stick");
    const MeshData stickMesh = Build(pole);
    const std::string checksum = set.PutConfigs(
        "prop01", {1, 2},
        [&](int bodyType) {
            const std::string l = Letter(bodyType);
            return std::vector<Resource>{
                {"Bone", "stick.x", "res/bone", SkeletonX(stick)},
                {"Bone", "b_flag.x", "res/bone", SkeletonX(flag)},
                {"Mesh", "stickmesh.x", "res/mesh", MeshX("stickmesh", stick, stickMesh, {{kLit, "pp40.tga"}})},
                TextureResource("pp40.tga", FlatTga(8, 8, 0xFFE0C020u)),
                {"Animation", l + "propwave.x", "res/animation",
                 AnimationX("propwave", FigureSkeleton(bodyType),
                            {Sweep("Bip01_R_UpperArm", 'z', {{0, 0}, {2400, -90}, {4800, 0}}),
                             Sweep("Flag", 'z', {{0, 0}, {4800, 45}})})}};
        },
        "[BoneParent]\nName=Bip01_R_Hand\n");
    set.AddItem({8, 0, 0, "prop01", "prop01", checksum, ""});
}

std::string FacePath(int bodyType, int style) {
    return "res/texture/" + Letter(bodyType) + "face0" + std::to_string(style) + ".tga";
}

void AddFacesAndLocal(SetBuilder& set) {
    for (int bodyType : kBodyTypes) {
        set.files[FacePath(bodyType, 1)] = FacePicture(bodyType, 1);
        set.AddItem({7, 0, bodyType, Letter(bodyType) + "face01", "", "", "1" + FacePath(bodyType, 1), ""});
    }
    set.Put("res/image", "bg01.tga", FlatTga(32, 24, 0xFF6080A0u));
    // A background lists its pictures by name, each with its checksum.
    set.Put("res/cfg", "bg01", "[image]\nbg01.tga=" + tavlin::Helper::GetMD5String(set.files["res/image/bg01.tga"]) + "\n");
    // Picture effects: a strip in the image folder, the item's checksum its digest, the parameter
    // text its frames.
    auto effect = [&](const std::string& name, int part, int frames, uint32_t color, const std::string& params) {
        const std::string picture = name + ".dds";
        set.Put("res/image", picture, StripDds(8, 8, frames, color));
        set.AddItem({9, part, 0, name, picture, tavlin::Helper::GetMD5String(set.files["res/image/" + picture]), "",
                     "imageCount=" + std::to_string(frames) + params});
    };
    effect("mass01", 1, 4, 0xFF40C040u, ",loop=0,fps=10,zOrder=0");
    effect("effect01", 2, 6, 0xFFFFC040u, ",loop=1,fps=12,endFrame=5,zOrder=1");
    set.Put("res/sound", "ding.wav", ToneWav(8000, 800, 880));
    // Chat bubbles: a short pop when one bursts, a tone for a public and a lower one for a private line.
    set.Put("res/sound", "BubbleBomb.wav", ToneWav(8000, 480, 1320));
    set.Put("res/sound", "PublicBubble.wav", ToneWav(8000, 960, 988));
    set.Put("res/sound", "PrivateBubble.wav", ToneWav(8000, 960, 740));
    // Three seconds of music for the movie maker.
    set.Put("res/voice", "sine.wav", ToneWav(22050, 22050 * 3, 440));
    set.Put("res/local", "loading.dds", LoadingStrip());
    set.Put("res/local", "text_bg.dds", StripDds(32, 16, 1, 0xC0202020u));
    set.Put("res/local", "expression_bg.tga", FlatTga(32, 32, 0xFF2A2F3Au));  // white subtitles read on it
    set.Put("res/local", "water_bg.tga", WatermarkTga(82, 20));
    // A second face per body type to swap to.
    for (int bodyType : kBodyTypes) {
        set.files[FacePath(bodyType, 2)] = FacePicture(bodyType, 2);
        set.AddItem({7, 0, bodyType, Letter(bodyType) + "face02", "", "", "1" + FacePath(bodyType, 2), ""});
    }
}

// The mask over the photo window (200 x 200): the panel's colour, see-through where the face goes
// (the face rectangle's lower middle) with a ring round it.
std::string FaceMaskPicture() {
    constexpr float kCx = 100, kCy = 134, kRx = 50, kRy = 58;
    Canvas mask(200, 200, 0x00000000u);
    mask.Fill(0, 0, 200, 200, [&](float x, float y) {
        const float dx = (x - kCx) / kRx, dy = (y - kCy) / kRy;
        return dx * dx + dy * dy > 1;
    }, 0xD8ECF5FFu);
    mask.Fill(0, 0, 200, 200, [&](float x, float y) {
        const float dx = (x - kCx) / kRx, dy = (y - kCy) / kRy, d = std::sqrt(dx * dx + dy * dy);
        return d > 0.985f && d < 1.025f;
    }, 0xFF2F80EDu);
    return mask.Png();
}

// A drawn photo of somebody (nobody real) for the face swap: a tanned round face with dark hair
// before a light wall, the face where the photo window's face rectangle lies at scale 1.
std::string SamplePhoto() {
    constexpr float kCx = 100, kCy = 134;
    const uint32_t skin = 0xFFD69A6Au, hair = 0xFF2E1C12u, line = 0xFF2A160Cu;
    Canvas photo(200, 200, 0xFFDCE6D2u);
    photo.Rect(0, 150, 200, 200, 0xFFC8D6BEu);                // the wall's lower half
    photo.Ellipse(kCx, kCy + 92, 70, 40, 0xFFE05A4Au);        // a red jumper
    photo.Ellipse(kCx, kCy - 10, 60, 66, hair);               // hair behind the face
    photo.Ellipse(kCx, kCy + 2, 48, 56, skin);
    photo.Fill(40, 60, 160, 120, [&](float x, float y) {      // the fringe over the face
        const float dx = (x - kCx) / 48, dy = (y - kCy - 2) / 56;
        return dx * dx + dy * dy <= 1 && y < kCy - 28 + 6 * std::cos((x - kCx) * 0.2f);
    }, hair);
    for (float sign : {-1.0f, 1.0f}) {
        const float x = kCx + sign * 19;
        photo.Line(x - 9, kCy - 16, x + 9, kCy - 17, 3, line);  // brows
        photo.Ellipse(x, kCy - 3, 8, 9, 0xFFFFFFFFu);
        photo.Ellipse(x, kCy - 2, 5.5f, 6.5f, 0xFF6A3A1Au);
        photo.Ellipse(x, kCy - 1.5f, 3, 3.5f, 0xFF100806u);
        photo.Ellipse(x - 2, kCy - 5, 1.6f, 1.6f, 0xFFFFFFFFu);
        photo.Ellipse(x + sign * 5, kCy + 14, 8, 4.5f, 0x70E8605Au);  // cheeks
    }
    photo.Arc(kCx, kCy + 8, 4, 2, 20, 160, 0xFFA8683Eu);      // nose
    photo.Fill(kCx - 15, kCy + 20, kCx + 15, kCy + 36, [&](float x, float y) {
        return y >= kCy + 22 && (x - kCx) * (x - kCx) / 196 + (y - kCy - 22) * (y - kCy - 22) / 144 <= 1;
    }, 0xFF8A2030u);
    photo.Rect(kCx - 10, kCy + 22, kCx + 10, kCy + 25, 0xFFFFFFFFu);  // teeth
    return photo.Jpeg();
}

// The two default body cards (their template ids are the client's default FEMALE_BODY_CARD and
// MALE_BODY_CARD, so that a figure of the sample body counts as default), a transform card into a
// gentleman in the suit, and per body type a face made from a photo: a multi-part item naming its
// head and the photo window's mask (the face's checksum text is the mask's date stamp). The cards
// carry no mesh; what they dress is in items.ini.
constexpr int kDefaultBodyCards[] = {1865, 1882};

void AddCardsAndPhotoFaces(SetBuilder& set) {
    for (int bodyType : kBodyTypes) {
        ItemRecord card{6, 0, bodyType, Letter(bodyType) + "card", "", "", ""};
        card.templateId = kDefaultBodyCards[bodyType - 1];
        set.AddItem(card);
    }
    set.AddItem({6, 0, 2, "card01", "", "", ""});
    set.files["res/image/facemask.png"] = FaceMaskPicture();
    for (int bodyType : kBodyTypes) {
        const std::string l = Letter(bodyType);
        int head = 0;
        for (const ItemRecord& item : set.items) {
            if (item.name == l + "head") head = TemplateOf(item);
        }
        ItemRecord face{1, 13, 0, l + "photoface", "", kStamp, ""};  // the mask's date stamp
        face.partsText = "mask_path=/res/image/facemask.png;part=" + std::to_string(head);
        set.AddItem(face);
    }
    set.files["sample/photo01.jpg"] = SamplePhoto();
}

std::string ItemsIni(const std::vector<ItemRecord>& items) {
    std::ostringstream out;
    out << "; The sample items: every field of the item record; the date stamp is the last text.\n";
    auto idOf = [&](const std::string& name) {
        for (const ItemRecord& item : items) {
            if (item.name == name) return item.id;
        }
        return 0;
    };
    for (const ItemRecord& item : items) {
        out << "\n[item" << item.id << "]\nid=" << item.id << "\ntemplateId=" << TemplateOf(item)
            << "\nitemType=" << item.itemType << "\nnumber1=0\nnumber2=0\nprice=" << 10 * item.id
            << "\nnumber3=0\nnumber4=0\nnumber5=0\npart=" << item.part << "\nextra=" << item.extra
            << "\nname=" << item.name << "\nstring1=\nresName=" << item.resName << "\nchecksum=" << item.checksum
            << "\nimagePath=" << item.imagePath << "\npartsText=" << item.partsText << "\nstring2=\nstring3=" << kStamp << "\n";
    }
    auto outfit = [&](int number, int bodyType, const std::vector<std::string>& names) {
        out << "\n[outfit" << number << "]\nbodyType=" << bodyType << "\nitems=";
        for (size_t i = 0; i < names.size(); ++i) out << (i ? "," : "") << idOf(names[i]);
        out << "\n";
    };
    outfit(1, 1, {"fbody", "fskin", "fhead", "fhair", "fbasetop", "fbasebottom", "fface01", "top01", "skirt01",
                  "shoes01", "hat01", "glasses01"});
    outfit(2, 2, {"mbody", "mskin", "mhead", "mhair", "mbasetop", "mbasebottom", "mface01", "top01", "trousers01",
                  "shoes01"});
    outfit(3, 2, {"mbody", "mskin", "mhead", "mhair", "mbasetop", "mbasebottom", "mface02", "suit01", "suit01top",
                  "suit01pants"});
    outfit(4, 1, {"fbody", "fskin", "fhead", "fhair", "fbasetop", "fbasebottom", "fface02", "trousers01", "shoes01"});
    // What each card dresses the figure in, the card itself not listed.
    auto card = [&](int number, const std::string& name, const std::vector<std::string>& names) {
        out << "\n[bodycard" << number << "]\ncard=" << idOf(name) << "\nitems=";
        for (size_t i = 0; i < names.size(); ++i) out << (i ? "," : "") << idOf(names[i]);
        out << "\n";
    };
    card(1, "card01", {"mbody", "mskin", "mhead", "mhair", "mbasetop", "mbasebottom", "mface02", "suit01", "suit01top",
                       "suit01pants"});
    card(2, "fcard", {"fbody", "fskin", "fhead", "fhair", "fbasetop", "fbasebottom", "fface01"});
    card(3, "mcard", {"mbody", "mskin", "mhead", "mhair", "mbasetop", "mbasebottom", "mface01"});
    return out.str();
}

// The movie script the stand-in service offers: the first outfit waving, then dancing, with a
// subtitle each, by the items' template ids.
std::string SampleScript(const std::vector<ItemRecord>& items) {
    auto templateOf = [&](const std::string& name) {
        for (const ItemRecord& item : items) {
            if (item.name == name) return TemplateOf(item);
        }
        return 0;
    };
    tavlin::RoleComposeInfo info;
    for (const char* name : {"fbody", "fskin", "fhead", "fhair", "fbasetop", "fbasebottom", "fface01", "top01",
                             "skirt01", "shoes01", "hat01", "glasses01"}) {
        info.roleItemIds.push_back(templateOf(name));
    }
    info.animationIds = {templateOf("wave"), templateOf("dance")};
    info.texts = {"你好!", "一起跳舞吧"};
    std::string bytes;
    tavlin::EncodeScript(info, bytes);
    return bytes;
}

}  // namespace

std::map<std::string, std::string> MakeSampleSet() {
    SetBuilder set;
    AddFigureParts(set);
    AddClothes(set);
    AddAnimations(set);
    AddProp(set);
    AddFacesAndLocal(set);
    AddSuitPieces(set);
    AddCardsAndPhotoFaces(set);
    // The shop's pictures of the materials; a face's image path is its picture already.
    for (ItemRecord& item : set.items) {
        const std::string picture = item.imagePath.empty() ? ThumbnailPng(item.name) : std::string();
        if (picture.empty()) continue;
        set.files[ThumbnailPath(item.name)] = picture;
        item.imagePath = ThumbnailImagePath(item.name);
    }
    for (const std::string& name : IntroPictureItems()) set.files[IntroPicturePath(name)] = IntroPicturePng(name);
    set.files["sample/items.ini"] = ItemsIni(set.items);
    std::vector<CatalogueSource> listed;
    for (const ItemRecord& item : set.items) listed.push_back({item.name, item.itemType, item.part});
    set.files["sample/catalogue.ini"] = CatalogueIni(listed);
    set.files["sample/movie01.tvs"] = SampleScript(set.items);
    return set.files;
}

std::map<std::string, std::string> SampleTextTwins() {
    SetBuilder set;
    AddAnimations(set);
    return set.twins;
}

bool WriteSampleSet(const std::string& folder, bool webPaths) {
    for (const auto& [path, content] : MakeSampleSet()) {
        const std::filesystem::path target = std::filesystem::path(folder) / (webPaths ? WebPath(path) : path);
        std::error_code error;
        std::filesystem::create_directories(target.parent_path(), error);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out) return false;
    }
    return true;
}

std::string WebPath(const std::string& localPath) {
    std::string web = localPath;
    std::replace(web.begin(), web.end(), '_', '/');
    return web;
}

}  // namespace samplegen
