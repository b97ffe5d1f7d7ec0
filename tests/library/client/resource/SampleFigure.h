/*
 * Prepares a role model for tests with the generated sample items. InstallFigureLoaders gives the
 * resource manager one loader for each resource kind it lists, and DressSampleOutfit reads an
 * outfit's item ids from the ini file and hands each item to the model as face, bone or mesh. The
 * animation comes last, picked by name from the whole item set.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "library/client/net/ItemInfo.h"
#include "library/client/resource/Model3dLoader.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/resource/RoleSpriteModel.h"
#include "library/client/resource/TextureLoader.h"
#include "library/common/IniConfig.h"
#include "tools/samplegen/SampleItems.h"

namespace tavlin::test {

using samplegen::ReadSampleItems;

// The figure loaders a role model uses, installed in the manager.
inline void InstallFigureLoaders(ResourceManager& manager) {
    auto install = [&](LoaderKind::Enum kind, auto loader) { manager.SetLoader(kind, std::move(loader)); };
    install(LoaderKind::NetTexture, std::make_unique<NetTextureLoader>(manager.GetPromisee(), manager));
    install(LoaderKind::NativeTexture, std::make_unique<NativeTextureLoader>(manager.GetPromisee(), manager));
    install(LoaderKind::Bone, std::make_unique<BoneLoader>(manager.GetPromisee(), manager));
    install(LoaderKind::Mesh, std::make_unique<MeshLoader>(manager.GetPromisee(), manager));
    install(LoaderKind::Animation, std::make_unique<AnimationLoader>(manager.GetPromisee(), manager));
    install(LoaderKind::Camera, std::make_unique<CameraLoader>(manager.GetPromisee(), manager));
    install(LoaderKind::BoundingMesh, std::make_unique<BoundingMeshLoader>(manager.GetPromisee(), manager));
}

// Dresses the figure in an outfit of the sample set written (local layout) under sampleFolder and
// has it load "wave"; the face picture is copied into the program folder, where faces are local.
inline void DressSampleOutfit(RoleSpriteModel& model, const std::string& sampleFolder, const std::string& programFolder,
                              int outfit) {
    IniConfig ini(sampleFolder + "sample/items.ini");
    const auto items = ReadSampleItems(ini);
    const std::string section = "outfit" + std::to_string(outfit);
    std::stringstream ids(ini.GetString(section.c_str(), "items", ""));
    // An empty or absent list runs no pass, so the model gets just the animation. An id that is
    // not a number, or has no item, throws from stoi or at.
    for (std::string id; std::getline(ids, id, ',');) {
        const ItemInfo& item = items.at(std::stoi(id));
        if (item.itemType == 7) {
            // Drops the path's first character so that the rest can be appended to either folder.
            // An empty path would make substr throw.
            const std::string path = item.imagePath.substr(1);
            // With equal folders, opening the output would truncate the very file being read.
            if (sampleFolder != programFolder) {
                std::filesystem::create_directories(std::filesystem::path(programFolder + path).parent_path());
                std::ifstream in(sampleFolder + path, std::ios::binary);
                // The temporary stream closes at the end of this statement, so the copy is
                // complete before SetFace names it.
                std::ofstream(programFolder + path, std::ios::binary) << in.rdbuf();
            }
            model.SetFace(path);
        } else if (item.itemType == 1 && item.part == 10) {
            model.AddBone(item);
        } else {
            model.AddMesh(item);
        }
    }
    for (const auto& [id, item] : items) {
        if (item.name == "wave") model.AddAnimation(item);
    }
}

}  // namespace tavlin::test
