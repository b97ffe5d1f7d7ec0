#include "tools/samplegen/SampleSet.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "library/common/Helper.h"
#include "platform/dx/xfile/XBinary.h"
#include "tools/samplegen/SampleCatalogue.h"
#include "tools/samplegen/SampleGeometry.h"
#include "tools/samplegen/SamplePictures.h"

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
    int id = 0;  // given by AddItem
};

class SetBuilder {
public:
    Files files;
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

Resource MeshResource(const std::string& section, const std::string& name, int bodyType, const std::vector<Box>& boxes,
                      const std::vector<Material>& materials) {
    const std::string folder = section == "Bounding" ? "res/bounding" : "res/mesh";
    const std::string object = name.substr(0, name.find('.'));  // X names carry no dot
    return {section, name, folder, MeshX(object, FigureSkeleton(bodyType), boxes, materials)};
}

Resource TextureResource(const std::string& name, uint32_t color) {
    return {"Texture", name, "res/texture", FlatTga(8, 8, 0xFF000000u | color)};
}

// The skin of a body type: its material and the texture that fills the material's slot.
Material SkinMaterial(int bodyType) { return {bodyType == 1 ? 0xF0C8A0u : 0xD8A880u, "sk11.tga"}; }
Resource SkinTexture(int bodyType) {
    return TextureResource(TextureName(Letter(bodyType) + "s", 11), SkinMaterial(bodyType).color);
}

// A box around the segment from one bone to another, thickness t.
Box Limb(const Skeleton& s, const std::string& from, const std::string& to, float t, int material = 0) {
    const Vec3 a = BonePosition(s, from);
    const Vec3 b = BonePosition(s, to);
    return {from,
            {std::min(a.x, b.x) - t, std::min(a.y, b.y), std::min(a.z, b.z) - t},
            {std::max(a.x, b.x) + t, std::max(a.y, b.y), std::max(a.z, b.z) + t},
            material};
}
Box Around(const Skeleton& s, const std::string& bone, Vec3 half, Vec3 shift = {0, 0, 0}, int material = 0) {
    const Vec3 c = BonePosition(s, bone);
    return {bone,
            {c.x + shift.x - half.x, c.y + shift.y - half.y, c.z + shift.z - half.z},
            {c.x + shift.x + half.x, c.y + shift.y + half.y, c.z + shift.z + half.z},
            material};
}

std::vector<Box> Arms(const Skeleton& s, float t, bool forearms) {
    std::vector<Box> boxes;
    for (const char* side : {"L", "R"}) {
        const std::string p = std::string("Bip01_") + side + "_";
        boxes.push_back(Limb(s, p + "UpperArm", p + "Forearm", t));
        if (forearms) boxes.push_back(Limb(s, p + "Forearm", p + "Hand", t));
    }
    return boxes;
}
std::vector<Box> Legs(const Skeleton& s, float t, int material = 0) {
    std::vector<Box> boxes;
    for (const char* side : {"L", "R"}) {
        const std::string p = std::string("Bip01_") + side + "_";
        boxes.push_back(Limb(s, p + "Thigh", p + "Calf", t, material));
        boxes.push_back(Limb(s, p + "Calf", p + "Foot", t, material));
    }
    return boxes;
}
std::vector<Box> Torso(const Skeleton& s, float grow) {
    const Vec3 neck = BonePosition(s, "Bip01_Neck");
    const Vec3 root = BonePosition(s, "Bip01");
    const float half = BonePosition(s, "Bip01_L_UpperArm").x - 3.0f + grow;
    return {{"Bip01_Spine", {-half, root.y, -6 - grow}, {half, neck.y, 6 + grow}}};
}
std::vector<Box> Hips(const Skeleton& s, float grow) {
    const Vec3 root = BonePosition(s, "Bip01");
    const float half = BonePosition(s, "Bip01_L_Thigh").x + 5.0f + grow;
    return {{"Bip01", {-half, root.y - 10, -6 - grow}, {half, root.y + 2, 6 + grow}}};
}

template <class... Lists>
std::vector<Box> Join(Lists... lists) {
    std::vector<Box> all;
    (all.insert(all.end(), lists.begin(), lists.end()), ...);
    return all;
}

void AddFigureParts(SetBuilder& set) {
    for (int bodyType : kBodyTypes) {
        const std::string l = Letter(bodyType);
        const Skeleton s = FigureSkeleton(bodyType);
        const Material skin = SkinMaterial(bodyType);
        // Type-1 items exist once per body type; their checksum text names only their own.
        auto part = [&](const std::string& name, int partNo, int extra, std::vector<Resource> resources,
                        const std::string& lines = "") {
            const std::string checksum = set.PutConfigs(name, {bodyType}, [&](int) { return resources; }, lines);
            set.AddItem({1, partNo, extra, name, name, checksum, ""});
        };
        part(l + "body", 10, bodyType, {{"Bone", l + "skel.x", "res/bone", SkeletonX(s)}});
        std::vector<Box> skinBoxes;
        for (const char* side : {"L", "R"}) {
            skinBoxes.push_back(Around(s, std::string("Bip01_") + side + "_Hand", {3, 4, 3}, {0, -3, 0}));
            skinBoxes.push_back(Around(s, std::string("Bip01_") + side + "_Foot", {3.5f, 2, 6}, {0, -2, -3}));
        }
        skinBoxes.push_back(Limb(s, "Bip01_Neck", "Bip01_Head", 3));
        const Vec3 top = BonePosition(s, "Head_Center");
        part(l + "skin", 11, 0,
             {MeshResource("Mesh", l + "skin.x", bodyType, skinBoxes, {skin}),
              MeshResource("Bounding", l + "bound.x", bodyType, {{"Bip01", {-22, 0, -10}, {22, top.y + 9, 10}}}, {skin}),
              SkinTexture(bodyType)});
        Box head = Around(s, "Head_Center", {8, 9, 8}, {0, 0, 0});
        head.frontMaterial = 1;
        part(l + "head", 12, 0,
             {MeshResource("Mesh", l + "head.x", bodyType, {head}, {{skin.color, "hd12.tga"}, {0xFFFFFF, "fc20.tga"}}),
              TextureResource(TextureName(l + "h", 12), skin.color)});
        const uint32_t hair = bodyType == 1 ? 0x603010 : 0x202020;
        part(l + "hair", 15, 0,
             {MeshResource("Mesh", l + "hair.x", bodyType, {Around(s, "Head_Center", {9, 4, 9}, {0, 7, 1})},
                           {{hair, "hr15.tga"}}),
              TextureResource(TextureName(l + "r", 15), hair)});
        part(l + "basetop", 16, 0,
             {MeshResource("Mesh", l + "basetop.x", bodyType, Join(Torso(s, 0), Arms(s, 2.5f, true)),
                           {{0xE0E0E0, "bt16.tga"}}),
              TextureResource(TextureName(l + "t", 16), 0xE0E0E0)});
        part(l + "basebottom", 17, 0,
             {MeshResource("Mesh", l + "basebottom.x", bodyType, Join(Hips(s, 0), Legs(s, 3)), {{0xC0C0C0, "bb17.tga"}}),
              TextureResource(TextureName(l + "b", 17), 0xC0C0C0)});
    }
}

// Clothes: one configuration per body type, meshes per body type, one texture.
void AddClothes(SetBuilder& set) {
    struct Cloth {
        std::string name;
        int part;
        uint32_t color;
        std::function<std::vector<std::vector<Box>>(const Skeleton&)> meshes;
        std::string extra;
        bool bare = false;  // boxes of material 1 are bare skin, drawn with the skin's texture
    };
    const std::vector<Cloth> clothes = {
        {"hat01", 34, 0xC03030, [](const Skeleton& s) { return std::vector<std::vector<Box>>{{Around(s, "Head_Center", {10, 4, 10}, {0, 11, 0})}}; }, ""},
        {"top01", 30, 0x3060C0, [](const Skeleton& s) { return std::vector<std::vector<Box>>{Join(Torso(s, 1), Arms(s, 3.2f, false))}; }, ""},
        {"trousers01", 32, 0x304060, [](const Skeleton& s) { return std::vector<std::vector<Box>>{Join(Hips(s, 1), Legs(s, 3.6f))}; }, ""},
        {"skirt01", 32, 0xC060A0, [](const Skeleton& s) {
             return std::vector<std::vector<Box>>{Join(std::vector<Box>{Around(s, "Bip01", {16, 12, 10}, {0, -12, 0})}, Legs(s, 3, 1))};
         }, "", true},
        {"shoes01", 35, 0x402010, [](const Skeleton& s) {
             return std::vector<std::vector<Box>>{{Around(s, "Bip01_L_Foot", {4.5f, 3, 7}, {0, -1, -3}),
                                                   Around(s, "Bip01_R_Foot", {4.5f, 3, 7}, {0, -1, -3})}};
         }, ""},
        {"suit01", 33, 0x208040, [](const Skeleton& s) {
             return std::vector<std::vector<Box>>{Join(Torso(s, 1.5f), Arms(s, 3.4f, true)), Join(Hips(s, 1.5f), Legs(s, 3.8f))};
         }, ""},
    };
    for (const Cloth& cloth : clothes) {
        const std::string texture = TextureName(cloth.name.substr(0, 2), cloth.part);
        const std::string checksum = set.PutConfigs(
            cloth.name, {1, 2},
            [&](int bodyType) {
                std::vector<Resource> resources;
                std::vector<Material> materials = {{cloth.color, texture}};
                if (cloth.bare) materials.push_back(SkinMaterial(bodyType));
                const auto meshes = cloth.meshes(FigureSkeleton(bodyType));
                for (size_t i = 0; i < meshes.size(); ++i) {
                    const std::string name = Letter(bodyType) + cloth.name + (i ? "b" : "") + ".x";
                    resources.push_back(MeshResource("Mesh", name, bodyType, meshes[i], materials));
                }
                resources.push_back(TextureResource(texture, cloth.color));
                if (cloth.bare) resources.push_back(SkinTexture(bodyType));
                return resources;
            },
            cloth.extra);
        set.AddItem({2, cloth.part, 0, cloth.name, cloth.name, checksum, ""});
    }
    // Glasses: a frame and a lens drawn blended with back faces culled.
    const std::string checksum = set.PutConfigs(
        "glasses01", {1, 2},
        [&](int bodyType) {
            const Skeleton s = FigureSkeleton(bodyType);
            const std::string l = Letter(bodyType);
            return std::vector<Resource>{
                MeshResource("Mesh", l + "glasses01.x", bodyType, {Around(s, "Head_Center", {9, 1, 1}, {0, 2, -9})},
                             {{0x101010, "gl36.tga"}}),
                MeshResource("Mesh", l + "lens01.x", bodyType, {Around(s, "Head_Center", {7, 2.5f, 0.5f}, {0, 0, -9.5f})},
                             {{0x80C0FF, "gl36.tga"}}),
                TextureResource("gl36.tga", 0x101010)};
        },
        "[transparent]\nflens01.x=\nmlens01.x=\n[notwoside]\nflens01.x=\nmlens01.x=\n");
    set.AddItem({2, 36, 0, "glasses01", "glasses01", checksum, ""});
}

void AddAnimations(SetBuilder& set) {
    struct Motion {
        std::string name;
        std::vector<Turn> turns;
        bool binary;
        bool camera;
        std::string extra;
    };
    const std::vector<std::pair<uint32_t, float>> wave = {{0, 0}, {1200, -120}, {2400, -160}, {3600, -120}, {4800, 0}};
    const std::vector<Motion> motions = {
        {"idle", {{"Bip01_Spine", 'z', {{0, 0}, {2400, 4}, {4800, 0}}}}, false, false, ""},
        {"wave", {{"Bip01_R_UpperArm", 'z', wave}, {"Bip01_R_Forearm", 'z', {{0, 0}, {2400, -20}, {4800, 0}}}}, false, false, ""},
        {"walk",
         {{"Bip01_L_Thigh", 'x', {{0, 25}, {2400, -25}, {4800, 25}}},
          {"Bip01_R_Thigh", 'x', {{0, -25}, {2400, 25}, {4800, -25}}}},
         true, false, ""},
        {"dance",
         {{"Bip01_L_UpperArm", 'z', {{0, 0}, {2400, 160}, {4800, 0}}},
          {"Bip01_R_UpperArm", 'z', {{0, 0}, {2400, -160}, {4800, 0}}}},
         false, true, "[ParticleSystem]\nHandDance=\n"},
    };
    for (const Motion& motion : motions) {
        const std::string checksum = set.PutConfigs(
            motion.name, {1, 2},
            [&](int bodyType) {
                const std::string text = AnimationX(motion.name, FigureSkeleton(bodyType), motion.turns);
                std::vector<Resource> resources = {{"Animation", Letter(bodyType) + motion.name + ".x", "res/animation",
                                                    motion.binary ? dx::EncodeBinaryX(text) : text}};
                if (motion.camera) {
                    const Skeleton camera = {{"Bone_Camera_01", -1, {0, 64, 0}},
                                             {"Bone_Camera_01_Eye", 0, {0, 16, -500}},
                                             {"Bone_Camera_01_At", 0, {0, 0, 0}},
                                             {"Bone_Camera_01_Up", 0, {0, 100, -500}}};
                    resources.push_back({"Camera", "cam" + motion.name + ".x", "res/camera",
                                         AnimationX("camera", camera, {{"Bone_Camera_01", 'y', {{0, 0}, {4800, 30}}}}, true)});
                }
                return resources;
            },
            motion.extra);
        set.AddItem({3, 0, 0, motion.name, motion.name, checksum, ""});
    }
}

void AddProp(SetBuilder& set) {
    const Skeleton stick = {{"Stick", -1, {0, -4, 0}}, {"Stick_Tip", 0, {0, -24, 0}}};
    const Skeleton flag = {{"Flag", -1, {0, 0, 0}}};
    const std::string checksum = set.PutConfigs(
        "prop01", {1, 2},
        [&](int bodyType) {
            const std::string l = Letter(bodyType);
            return std::vector<Resource>{
                {"Bone", "stick.x", "res/bone", SkeletonX(stick)},
                {"Bone", "b_flag.x", "res/bone", SkeletonX(flag)},
                {"Mesh", "stickmesh.x", "res/mesh",
                 MeshX("stickmesh", stick, {{"Stick", {-1, -28, -1}, {1, -4, 1}}}, {{0xE0C020, "pp40.tga"}})},
                TextureResource("pp40.tga", 0xE0C020),
                {"Animation", l + "propwave.x", "res/animation",
                 AnimationX("propwave", FigureSkeleton(bodyType),
                            {{"Bip01_R_UpperArm", 'z', {{0, 0}, {2400, -90}, {4800, 0}}}, {"Flag", 'z', {{0, 0}, {4800, 45}}}})}};
        },
        "[BoneParent]\nName=Bip01_R_Hand\n");
    set.AddItem({8, 0, 0, "prop01", "prop01", checksum, ""});
}

void AddFacesAndLocal(SetBuilder& set) {
    for (int bodyType : kBodyTypes) {
        const std::string path = "res/texture/" + Letter(bodyType) + "face01.tga";
        set.files[path] = FlatTga(16, 16, bodyType == 1 ? 0xFFFF80C0u : 0xFF80C0FFu);
        set.AddItem({7, 0, bodyType, Letter(bodyType) + "face01", "", "", "1" + path, ""});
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
    set.Put("res/local", "loading.dds", StripDds(16, 16, 30, 0xFF3080FFu));
    set.Put("res/local", "text_bg.dds", StripDds(32, 16, 1, 0xC0202020u));
    set.Put("res/local", "expression_bg.tga", FlatTga(32, 32, 0xFFF0F0F0u));
    set.Put("res/local", "water_bg.tga", WatermarkTga(82, 20));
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
        out << "\n[item" << item.id << "]\nid=" << item.id << "\ntemplateId=" << 1000 + item.id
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
    return out.str();
}

}  // namespace

std::map<std::string, std::string> MakeSampleSet() {
    SetBuilder set;
    AddFigureParts(set);
    AddClothes(set);
    AddAnimations(set);
    AddProp(set);
    AddFacesAndLocal(set);
    set.files["sample/items.ini"] = ItemsIni(set.items);
    std::vector<CatalogueSource> listed;
    for (const ItemRecord& item : set.items) listed.push_back({item.name, item.itemType, item.part});
    set.files["sample/catalogue.ini"] = CatalogueIni(listed);
    return set.files;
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
