/*
 * Turns a scene into a record of template ids, subtitles and a face, codes that record to and from
 * a script file, and looks up the items it names. SaveScene fills mRoleComposeInfo and WriteFile
 * encodes it; LoadFile fills the same member from disk. RequestItemInfos then sends the ids out,
 * and the network reply fills mItemInfos. The item getters join the two members, so they find the
 * named items only once that reply has come.
 */
#include "library/client/movie/MovieScripter.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <new>
#include <set>

#include "library/client/net/CdrCoding.h"
#include "library/client/net/CdrStreams.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/scene/AnimationSequence.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneLogic.h"
#include "library/common/Assert.h"
#include "library/common/ClientOptions.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/NEC.h"
#include "platform/sys/AtomicFile.h"

namespace tavlin {

namespace {

constexpr const char* kLengthMessage = "protocolLength != fileLength - sizeof(int) || protocolLength == 0";

// The order of the fields is the file format: DecodeRecord reads them in the same order, so a
// change here needs the same change there.
bool EncodeRecord(ACE_OutputCDR& out, const RoleComposeInfo& info) {
    return CdrWriteString(out, info.version) && CdrWriteIntSequence(out, info.roleItemIds) &&
           CdrWriteIntSequence(out, info.animationIds) && CdrWriteStringSequence(out, info.texts) &&
           CdrWriteIntSequence(out, info.bgIds) && CdrWriteItemInfoSequence(out, info.itemInfos) && CdrGood(out);
}

bool DecodeRecord(ACE_InputCDR& in, RoleComposeInfo& info) {
    info.version.clear();
    return CdrReadString(in, info.version) && CdrReadIntSequence(in, info.roleItemIds) &&
           CdrReadIntSequence(in, info.animationIds) && CdrReadStringSequence(in, info.texts) &&
           CdrReadIntSequence(in, info.bgIds) && CdrReadItemInfoSequence(in, info.itemInfos) && CdrGood(in);
}

// The logic must not be null, which the Save methods check first; a logic without a scene gives
// null.
Role* FirstRole(SceneLogic* logic) {
    Scene* scene = logic->GetScene();
    return scene ? scene->GetFirstRole() : nullptr;
}

AnimationSequence* Sequence(SceneLogic* logic) {
    Scene* scene = logic->GetScene();
    return scene ? scene->GetSequence() : nullptr;
}

}  // namespace

bool EncodeScript(const RoleComposeInfo& info, std::string& bytes) {
    CdrOutput out;
    if (!EncodeRecord(out, info)) return false;
    const std::string body = CdrBytes(out);
    const uint32_t length = static_cast<uint32_t>(body.size());
    bytes.assign(4, '\0');
    // Puts the lowest byte first whatever the byte order of the machine: a body of 300 bytes,
    // 0x012C, starts the file with 2C 01 00 00.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    bytes += body;
    return true;
}

MovieScripter::MovieScripter() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Network, this);
}

MovieScripter::~MovieScripter() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

void MovieScripter::Handle(Event* event) {
    if (!event || event->GetType() != EventType::Network || event->GetCode() != NEC::ItemInfoList) return;
    TV_LOG_EVENT_BEGIN(NEC::ItemInfoList);
    OnNetItemInfoList(event);
    TV_LOG_EVENT_END(NEC::ItemInfoList);
}

// ---- building the record ----

bool MovieScripter::SaveScene(SceneLogic* sceneLogic) {
    mSceneLogic = sceneLogic;
    // The record is made before any step can fail, and the steps stop at the first false. A scene
    // without a sequence therefore leaves a record with the role's items but no animations,
    // background or texts.
    mRoleComposeInfo = std::make_unique<RoleComposeInfo>();
    return SaveRoleItem() && SaveAnimationItem() && SaveBgItem() && SaveTextsItem();
}

bool MovieScripter::SaveSceneToFile(const std::string& path, SceneLogic* sceneLogic) {
    return SaveScene(sceneLogic) && WriteFile(path);
}

bool MovieScripter::SaveRoleItem() {
    if (!mSceneLogic) {
        TV_LOG_ERROR("mSceneLogic is null ");
        return false;
    }
    Role* role = FirstRole(mSceneLogic);
    if (!role) {
        TV_LOG_ERROR("role is null ");
        return false;
    }
    role->GetItemIdsByType(1, mRoleComposeInfo->roleItemIds);
    role->GetItemIdsByType(ItemType::Aspect, mRoleComposeInfo->roleItemIds);
    if (const ItemInfo* face = role->GetFaceItem()) {
        // The face is kept as a whole record, not as an id. GetItemInfoIds leaves it out of the
        // request, and GetRoleItemInfos takes it straight from the script. The id is cleared on a
        // copy so that the role's own item stays as it is.
        ItemInfo copy = *face;
        copy.templateId = 0;
        mRoleComposeInfo->itemInfos.push_back(copy);
    }
    if (const ItemInfo* bodyCard = role->GetBodycardItem()) {
        mRoleComposeInfo->roleItemIds.push_back(bodyCard->GetTemplateId());
    }
    return true;
}

bool MovieScripter::SaveAnimationItem() {
    if (!mSceneLogic) {
        TV_LOG_ERROR("mSceneLogic is null ");
        return false;
    }
    AnimationSequence* sequence = Sequence(mSceneLogic);
    if (!sequence) {
        TV_LOG_ERROR("animationSequence is null ");
        return false;
    }
    Role* role = FirstRole(mSceneLogic);
    if (!role) {
        TV_LOG_ERROR("role is null ");
        return false;
    }
    for (const std::string& name : sequence->GetAnimations()) {
        if (const ItemInfo* item = role->GetItemInfo(name)) mRoleComposeInfo->animationIds.push_back(item->GetTemplateId());
    }
    return true;
}

bool MovieScripter::SaveBgItem() {
    if (!mSceneLogic) {
        TV_LOG_ERROR("mSceneLogic is null ");
        return false;
    }
    Scene* scene = mSceneLogic->GetScene();
    // A background is optional: without one bgIds stays empty and the save still succeeds.
    if (const ItemInfo* bg = scene ? scene->GetBg() : nullptr) mRoleComposeInfo->bgIds.push_back(bg->GetTemplateId());
    return true;
}

bool MovieScripter::SaveTextsItem() {
    if (!mSceneLogic) {
        TV_LOG_ERROR("mSceneLogic is null ");
        return false;
    }
    AnimationSequence* sequence = Sequence(mSceneLogic);
    if (!sequence) {
        TV_LOG_ERROR("animationSequence is null ");
        return false;
    }
    const auto& subtitles = sequence->GetSubtitles();
    mRoleComposeInfo->texts.insert(mRoleComposeInfo->texts.end(), subtitles.begin(), subtitles.end());
    return true;
}

// ---- the file ----

bool MovieScripter::WriteFile(const std::string& path) {
    // After a failure the record is kept, so the same call can be tried again. After a success
    // another write needs SaveScene or LoadFile first, because WriteToFile refuses when there is
    // no record.
    if (WriteToFile(path)) {
        mRoleComposeInfo.reset();
        return true;
    }
    TV_LOG_ERROR("WriteToFile " << TV_NV(path));
    return false;
}

bool MovieScripter::WriteToFile(const std::string& path) {
    std::string bytes;
    if (!mRoleComposeInfo || !EncodeScript(*mRoleComposeInfo, bytes)) {
        TV_LOG_ERROR("mRoleComposeInfo输出错误");
        return false;
    }
    TV_LOG_DEBUG("try to write file " << path);
    if (!sys::WriteFileAtomic(path, bytes.data(), bytes.size())) {
        TV_LOG_ERROR("cannot write the script file " << TV_NV(path));
        return false;
    }
    TV_LOG_DEBUG(path << " write finished");
    return true;
}

bool MovieScripter::LoadFile(const std::string& path) {
    try {
        // Opening at the end makes tellg the file size. A file that cannot be opened gets size -1,
        // skips the header read and is refused by the length check.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : std::streamoff(-1);
        if (size >= 0 && size < 4) {
            TV_LOG_ERROR("file too short");
            return false;
        }
        uint8_t head[4] = {};
        if (size >= 0) {
            in.seekg(0);
            in.read(reinterpret_cast<char*>(head), 4);
        }
        // Each byte is widened to unsigned before its shift, since 0x80 or more moved up by 24
        // bits would not fit a signed int.
        const uint32_t length = static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8 |
                                static_cast<uint32_t>(head[2]) << 16 | static_cast<uint32_t>(head[3]) << 24;
        // The size is at least 4 when it is subtracted from, so the result cannot wrap. A file of
        // 304 bytes must state 300, and the upper bound limits what the body below allocates.
        if (!in || size < 0 || length != static_cast<uint64_t>(size) - 4 || length == 0 || length > kMaxScriptLength) {
            TV_LOG_ERROR(kLengthMessage);
            return false;
        }
        std::string body(length, '\0');
        if (!in.read(body.data(), length)) {
            TV_LOG_ERROR(kLengthMessage);
            return false;
        }
        CdrInput input(body.data(), body.size());
        // A failed decode can leave this new record partly filled, so the return value tells
        // whether the load worked, not GetRecord.
        mRoleComposeInfo = std::make_unique<RoleComposeInfo>();
        if (DecodeRecord(input, *mRoleComposeInfo)) {
            std::vector<int32_t>& animations = mRoleComposeInfo->animationIds;
            // A negative limit counts as 0 instead of turning into a huge unsigned number. With a
            // limit of 10, 12 animations and 11 texts are cut to 10 each, while 4 texts would stay
            // 4.
            const auto most = static_cast<size_t>(std::max(gClientConst.MAX_ANIMATION_SEQUENCE_LENGTH, 0));
            mAnimationsCut = animations.size() > most;
            if (mAnimationsCut) animations.resize(most);
            if (mRoleComposeInfo->texts.size() > animations.size()) mRoleComposeInfo->texts.resize(animations.size());
            return true;
        }
        TV_LOG_ERROR("mTavlinScript输入错误");
        return false;
    } catch (const std::exception& error) {
        TV_LOG_ERROR(error.what());
        return false;
    }
}

// ---- the items the script names ----

void MovieScripter::GetItemInfoIds(std::vector<int32_t>& ids) const {
    if (!mRoleComposeInfo) return;
    const RoleComposeInfo& info = *mRoleComposeInfo;
    ids.insert(ids.end(), info.roleItemIds.begin(), info.roleItemIds.end());
    // Only animations are freed of repeats: 7, 9, 7 asks for 7 and 9. The record keeps the full
    // list, from which GetAnimationItemInfos restores the repeats.
    std::set<int32_t> seen;
    for (int32_t id : info.animationIds) {
        if (seen.insert(id).second) ids.push_back(id);
    }
    ids.insert(ids.end(), info.bgIds.begin(), info.bgIds.end());
}

void MovieScripter::RequestItemInfos() {
    ItemInfoListReq request;
    request.seqId = NewSeqId();
    GetItemInfoIds(request.itemIds);
    Helper::SendEvent(EventType::Logic, LEC::GetItemInfoList, &request);
}

void MovieScripter::OnNetItemInfoList(Event* event) {
    const int32_t* seqId = PointerParam<int32_t>(event->GetPayload2());
    if (!seqId || !CheckSeqId(*seqId)) return;
    const ItemInfoListRsp* reply = PointerParam<ItemInfoListRsp>(event->GetUserData());
    if (!reply) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    // An id already in the map keeps its first record. The event goes out after the map is filled,
    // so a handler can use the item getters of the scripter it is given.
    for (const ItemInfo& item : reply->itemInfos) mItemInfos.emplace(item.GetTemplateId(), item);
    Helper::SendEvent(EventType::Logic, LEC::ScriptGetItemInfoEnd, this);
}

void MovieScripter::AppendItems(const std::vector<int32_t>& ids, std::vector<ItemInfo>& items) const {
    for (int32_t id : ids) {
        // Adds one record for each id found, in the order of ids and with repeats. An id without a
        // record is skipped after the assert, so the result can be shorter than ids.
        const auto found = mItemInfos.find(id);
        if (found == mItemInfos.end()) {
            TV_ASSERT(0);
            continue;
        }
        items.push_back(found->second);
    }
}

bool MovieScripter::GetRoleItemInfos(std::vector<ItemInfo>& items) const {
    if (!mRoleComposeInfo) return true;
    AppendItems(mRoleComposeInfo->roleItemIds, items);
    items.insert(items.end(), mRoleComposeInfo->itemInfos.begin(), mRoleComposeInfo->itemInfos.end());
    return true;
}

bool MovieScripter::GetAnimationItemInfos(std::vector<ItemInfo>& items) const {
    if (mRoleComposeInfo) AppendItems(mRoleComposeInfo->animationIds, items);
    return true;
}

bool MovieScripter::GetBgItemInfos(std::vector<ItemInfo>& items) const {
    if (mRoleComposeInfo) AppendItems(mRoleComposeInfo->bgIds, items);
    return true;
}

bool MovieScripter::GetTexts(std::vector<std::string>& texts) const {
    // Unlike the item getters this one puts its values in front: a list holding x, with a script
    // holding a and b, becomes a, b, x.
    if (mRoleComposeInfo) texts.insert(texts.begin(), mRoleComposeInfo->texts.begin(), mRoleComposeInfo->texts.end());
    return true;
}

}  // namespace tavlin
