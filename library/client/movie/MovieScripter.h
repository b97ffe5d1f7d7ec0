#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/client/net/ItemInfo.h"
#include "library/common/IEventHandler.h"
#include "library/common/SeqIdCounter.h"

namespace tavlin {

class SceneLogic;

// A movie script: what the figure wears, which animations it plays in order, the subtitles, the
// background and the face, by template id.
struct RoleComposeInfo {
    std::string version = "0.0.3";
    std::vector<int32_t> roleItemIds;
    std::vector<int32_t> animationIds;
    std::vector<std::string> texts;
    std::vector<int32_t> bgIds;
    std::vector<ItemInfo> itemInfos;
};

// Builds a script from a scene, writes it as a ".tvs" file (a 32-bit little-endian length, then one
// CDR stream of exactly that many bytes), reads one back and asks the presence server for the item
// records it names. Files come from outside: a length above kMaxScriptLength is refused before
// anything is read, and a read script keeps the first animations a sequence holds with their
// subtitles. Main thread only.
class MovieScripter : public IEventHandler, public SeqIdCounter {
public:
    static constexpr uint32_t kMaxScriptLength = 1u << 20;

    MovieScripter();
    ~MovieScripter() override;

    void Handle(Event* event) override;

    bool SaveScene(SceneLogic* sceneLogic);
    bool SaveSceneToFile(const std::string& path, SceneLogic* sceneLogic);
    // On success the record is released.
    bool WriteFile(const std::string& path);
    // Whole or not at all: a failed write leaves the file that was there.
    bool WriteToFile(const std::string& path);
    bool LoadFile(const std::string& path);
    void GetItemInfoIds(std::vector<int32_t>& ids) const;
    void RequestItemInfos();
    bool GetRoleItemInfos(std::vector<ItemInfo>& items) const;
    bool GetAnimationItemInfos(std::vector<ItemInfo>& items) const;
    bool GetBgItemInfos(std::vector<ItemInfo>& items) const;
    bool GetTexts(std::vector<std::string>& texts) const;

    RoleComposeInfo* GetRecord() const { return mRoleComposeInfo.get(); }
    // Whether the file named more animations than a sequence holds (the rest were left out).
    bool AnimationsCut() const { return mAnimationsCut; }

private:
    bool SaveRoleItem();
    bool SaveAnimationItem();
    bool SaveBgItem();
    bool SaveTextsItem();
    void OnNetItemInfoList(Event* event);
    void AppendItems(const std::vector<int32_t>& ids, std::vector<ItemInfo>& items) const;

    std::unique_ptr<RoleComposeInfo> mRoleComposeInfo;
    SceneLogic* mSceneLogic = nullptr;
    std::map<int32_t, ItemInfo> mItemInfos;
    bool mAnimationsCut = false;
};

// The record as the bytes of a script file; false when a value cannot be coded.
bool EncodeScript(const RoleComposeInfo& info, std::string& bytes);

}  // namespace tavlin
