/*
 * Fits a face on the scene's first figure and keeps the adjustment window and the figure in step.
 * A face item or a member's photo is put on the figure under a fresh mLoadSeqId; when that load is
 * reported, the worn picture is loaded into the window, and its loaded event resets the placement.
 * Moves, scales and resets change the window's values, then FaceTransfrom passes the resulting
 * matrix to the figure. mLoadedPhoto selects the reset position and mIsDefaultHead tells whether
 * the reset's user action is taken back. Events are heard between Attach and Detach.
 */
#include "library/client/studio/itemuse/FaceAdjustLogic.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/Scene.h"
#include "library/client/studio/window/FaceAdjustPanel.h"
#include "library/client/studio/window/ImageAdjustWnd.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Event.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/KeyValueParams.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/NEC.h"
#include "library/common/UEC.h"
#include "platform/gdi/ImageCodec.h"
#include "platform/sys/AtomicFile.h"
#include "platform/win/Window.h"

namespace tavlin {
namespace {

// 16 MiB, that is 16,777,216 bytes; a photo of exactly this size is still accepted.
constexpr uintmax_t kMaxPhotoBytes = 16u * 1024u * 1024u;
// Relative to the program folder and ending in a slash, because the file name is appended
// directly.
constexpr const char* kPhotoFolder = "res/local/photo/";

}  // namespace

// Only ties handlers to event codes; Attach starts the listening.
FaceAdjustLogic::FaceAdjustLogic() {
    On(EventType::UserInterface, UEC::AddFaceItem, [this](Event* event) { OnUIAddFaceItem(event); });
    On(EventType::UserInterface, UEC::OffsetFace, [this](Event* event) { OnUIOffsetFace(event); });
    On(EventType::UserInterface, UEC::SetScaleFace, [this](Event* event) { OnUISetScaleFace(event); });
    On(EventType::UserInterface, UEC::ResetOffsetFace, [this](Event*) { OnUIResetOffsetFace(); });
    On(EventType::UserInterface, UEC::ResetAllFace, [this](Event*) { OnUIResetAllFace(); });
    On(EventType::UserInterface, UEC::LoadedFaceImage, [this](Event* event) { OnUILoadedFaceImage(event); });
    On(EventType::UserInterface, UEC::SelectUserPhoto, [this](Event* event) { OnUISelectUserPhoto(event); });
    // Sprites load for other reasons too, so only the latest id given out here refreshes the
    // window. An id of 0 never matches.
    On(EventType::Logic, LEC::SpriteLoaded, [this](Event* event) {
        const int32_t* seqId = event->GetUserData().Get<int32_t>();
        if (seqId && *seqId != 0 && *seqId == mLoadSeqId) RefreshFaceImage();
    });
    On(EventType::Network, NEC::ItemInfoList, [this](Event* event) { OnNetItemInfoList(event); });
}

// The photo copy must not outlive this object on disk.
FaceAdjustLogic::~FaceAdjustLogic() { RemovePhotoCopy(); }

// Returns the copy's name relative to the program folder, or an empty text on failure, in which
// case the former copy and mPhotoCopy are untouched.
std::string FaceAdjustLogic::CopyUserPhoto(const std::string& path) {
    const ConfigInstance* config = ConfigInstance::GetInstance();
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    std::vector<uint8_t> bytes;
    // The size is checked before the file is read, so an oversized file is never pulled into
    // memory.
    if (!config || error || size == 0 || size > kMaxPhotoBytes || !Helper::LoadFileBlock(path, bytes)) {
        TV_LOG_ERROR("photo not usable " << TV_NV(path));
        return {};
    }
    const char* extension = nullptr;
    // The bytes decide, not the file's name: a JPEG called "me.png" is stored as .jpg, and
    // anything but the three formats is refused.
    switch (gdi::SniffImageFormat(bytes.data(), bytes.size())) {
        case gdi::ImageFormat::Jpeg: extension = ".jpg"; break;
        case gdi::ImageFormat::Png: extension = ".png"; break;
        case gdi::ImageFormat::Bmp: extension = ".bmp"; break;
        default:
            TV_LOG_ERROR("photo not a picture " << TV_NV(path));
            return {};
    }
    // A new name each time: the texture cache keeps a name's first picture.
    const std::string name = kPhotoFolder + std::string("face") + std::to_string(Helper::NewSeqId()) + extension;
    // If the new id is 57, a JPEG becomes "res/local/photo/face57.jpg" under the program folder.
    const std::string full = config->GetAppDirectory() + name;
    // The member's photo is the member's alone.
    std::filesystem::create_directories(std::filesystem::path(full).parent_path(), error);
    // Errors from making the folder or setting its rights are not tested here; a folder that is
    // missing shows up as a failed write below.
    std::filesystem::permissions(std::filesystem::path(full).parent_path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    if (!sys::WriteFileAtomic(full, bytes.data(), bytes.size(), 0600)) {
        TV_LOG_ERROR("photo copy failed " << TV_NV(full));
        return {};
    }
    // The old copy goes only after the new one is written, so a failed write does not take away
    // the picture in use.
    RemovePhotoCopy();
    mPhotoCopy = name;
    return name;
}

void FaceAdjustLogic::RemovePhotoCopy() {
    if (mPhotoCopy.empty()) return;
    if (const ConfigInstance* config = ConfigInstance::GetInstance()) {
        std::error_code ignored;
        std::filesystem::remove(config->GetAppDirectory() + mPhotoCopy, ignored);
    }
    mPhotoCopy.clear();
}

// Each new session starts as if no photo had been chosen, so resets use the layout's standard
// position.
void FaceAdjustLogic::Attach() {
    Listen({EventType::UserInterface, EventType::Logic, EventType::Network});
    mLoadedPhoto = false;
}

// The window belongs to the panel, so the pointer is forgotten and looked up afresh next time. The
// photo copy stays on disk until another photo or the destructor removes it.
void FaceAdjustLogic::Detach() {
    StopListening();
    mImageAdjustWnd = nullptr;
    ClearSeqIds();
}

// Asks for the panel until a window is found, then keeps the pointer. May return nullptr while
// there is no panel, so callers test the result.
ImageAdjustWnd* FaceAdjustLogic::GetImageAdjustWnd() {
    if (mImageAdjustWnd) return mImageAdjustWnd;
    FaceAdjustPanel* panel = nullptr;
    Helper::SendEvent(EventType::Logic, LEC::GetFaceAdjustPanel, &panel);
    if (panel) {
        mImageAdjustWnd = panel->mImageAdjustWnd;
        if (!mImageAdjustWnd) TV_LOG_ERROR("mImageAdjustWnd is null ");
    }
    return mImageAdjustWnd;
}

// nullptr when the scene logic, the scene or its first role is missing.
Role* FaceAdjustLogic::GetRole() const {
    Scene* scene = mComposeSceneLogic ? mComposeSceneLogic->GetScene() : nullptr;
    return scene ? scene->GetFirstRole() : nullptr;
}

void FaceAdjustLogic::Redraw() {
    if (mImageAdjustWnd && mImageAdjustWnd->GetSafeHwnd()) {
        // RDW_UPDATENOW paints before the call returns, so a change shows at once instead of
        // waiting for the next paint message.
        win::RedrawWindow(mImageAdjustWnd->GetSafeHwnd(), nullptr,
                          win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW);
    }
}

// Uses the stored pointer without looking it up, so callers run GetImageAdjustWnd first. Without a
// window nothing is sent; without a role or a matrix the texture is left alone but both events
// still go out.
void FaceAdjustLogic::FaceTransfrom() {
    if (!mImageAdjustWnd) {
        TV_LOG_ERROR("mImageAdjustWnd is null ");
        return;
    }
    dx::D3DXMATRIX transform;
    const Role* role = GetRole();
    if (role && mComposeSceneLogic && mImageAdjustWnd->GetFaceTransform(transform)) {
        mComposeSceneLogic->SetRoleFaceTexture(&transform, role->mName);
    }
    Helper::SendEvent(EventType::Logic, LEC::FaceTransfrom);
    // Reports a user action, which OnUILoadedFaceImage can take back with RevertUserAction.
    Helper::SendEvent(EventType::Logic, LEC::UserAction);
}

// Starts a chain: the item's parts are requested here, OnNetItemInfoList puts them on the figure,
// and the finished load refreshes the window.
void FaceAdjustLogic::OnUIAddFaceItem(Event* event) {
    mIsDefaultHead = false;
    if (event->GetPayload3().Holds<bool>()) mIsDefaultHead = *event->GetPayload3().Get<bool>();
    const ItemInfo* item = PointerParam<ItemInfo>(event->GetUserData());
    if (!item) {
        TV_LOG_ERROR("item is null ");
        return;
    }
    KeyValueParams params;
    // partsText holds pairs such as "mask_path=/a/b.png;", with a backslash as the escape sign.
    if (!params.Parse(item->partsText, '=', ';', '\\')) {
        TV_LOG_ERROR("parse error " << item->partsText);
        return;
    }
    ImageAdjustWnd* window = GetImageAdjustWnd();
    const std::string& maskPath = params.GetString("mask_path");
    // Drops the first character, so "/a/b.png" becomes "a/b.png". The test for empty matters
    // because substr(1) throws on an empty text.
    if (window && !maskPath.empty()) window->LoadMaskImage(maskPath.substr(1), item->GetChecksum());
    // Copied because the reply comes in a later event, when the sender's item may be gone.
    mFaceItem = *item;
    ItemInfoListReq request;
    item->GetPartList(request.itemIds);
    request.seqId = NewSeqId();
    Event* sent = Event::Acquire();
    sent->SetType(EventType::Logic);
    sent->SetCode(LEC::GetItemInfoList);
    // request lives on this method's stack, so the event's handlers must be done with it before
    // DispatchEvent returns.
    sent->SetUserData(&request);
    Helper::DispatchEvent(sent);
    Helper::SendEvent(EventType::Logic, LEC::UserAction);
}

void FaceAdjustLogic::OnNetItemInfoList(Event* event) {
    if (!TakeReply(event)) return;
    const ItemInfoListRsp* rsp = PointerParam<ItemInfoListRsp>(event->GetUserData());
    if (!rsp) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    if (!mComposeSceneLogic) return;
    // Replaces the id of any load still running, so its late finish no longer refreshes the
    // window.
    mLoadSeqId = Helper::NewSeqId();
    const Role* role = GetRole();
    mComposeSceneLogic->WearItems(mFaceItem, rsp->itemInfos, role ? role->mName : std::string(), mLoadSeqId);
}

// An empty result means there is no role, no scene logic or no face texture.
std::string FaceAdjustLogic::WornFacePath() const {
    const Role* role = GetRole();
    if (!role || !mComposeSceneLogic) return {};
    std::string fileName;
    mComposeSceneLogic->GetRoleFaceTexture(role->mName, fileName);
    TV_LOG_DEBUG(TV_NV(fileName));
    // The window decodes files: a resource name is read under the program folder.
    const ConfigInstance* config = ConfigInstance::GetInstance();
    // "res/local/photo/face57.jpg" gets the program folder in front; an absolute path is kept as
    // it is.
    if (config && !fileName.empty() && !std::filesystem::path(fileName).is_absolute()) {
        fileName = config->GetAppDirectory() + fileName;
    }
    return fileName;
}

void FaceAdjustLogic::RefreshFaceImage() {
    ImageAdjustWnd* window = GetImageAdjustWnd();
    if (window && GetRole() && mComposeSceneLogic) window->LoadPhotoImage(WornFacePath(), "");
}

void FaceAdjustLogic::ShowWornFace() {
    ImageAdjustWnd* window = GetImageAdjustWnd();
    const std::string fileName = WornFacePath();
    if (!window || fileName.empty()) return;
    // The window loads at once and its load undoes the change it makes, as a default head's does.
    mIsDefaultHead = true;
    window->LoadPhotoImage(fileName, "");
    // Cleared here as well, in case the load failed and no loaded event came to do it; otherwise
    // the next load would wrongly be taken back.
    mIsDefaultHead = false;
}

void FaceAdjustLogic::OnUILoadedFaceImage(Event* event) {
    if (!PointerParam<bool>(event->GetPayload3())) {
        TV_LOG_ERROR("isLoadedBefore is null ");
        return;
    }
    // The reset sends a user action through FaceTransfrom. For a default head the member did
    // nothing, so that action is reverted below.
    OnUIResetAllFace();
    TV_LOG_DEBUG(TV_NV(mLoadedPhoto));
    if (mIsDefaultHead) {
        mIsDefaultHead = false;
        Helper::SendEvent(EventType::Logic, LEC::RevertUserAction);
    }
}

void FaceAdjustLogic::OnUISelectUserPhoto(Event* event) {
    const std::string* filePath = PointerParam<std::string>(event->GetUserData());
    if (!filePath) {
        TV_LOG_ERROR("filePath is null ");
        return;
    }
    TV_LOG_FUNC();
    if (!mComposeSceneLogic) {
        TV_LOG_ERROR("mComposeSceneLogic is null ");
        return;
    }
    const Role* role = GetRole();
    if (!role) {
        TV_LOG_ERROR("role is null ");
        return;
    }
    const std::string copy = CopyUserPhoto(*filePath);
    // A refused photo changes nothing: the figure keeps its face and mLoadedPhoto its value.
    if (copy.empty()) return;
    mLoadSeqId = Helper::NewSeqId();
    // Set before the texture load starts, because the reset that follows the load reads it to
    // choose the photo's placement.
    mLoadedPhoto = true;
    mComposeSceneLogic->SetFaceTexture(copy, role->mName, mLoadSeqId);
}

void FaceAdjustLogic::OnUIOffsetFace(Event* event) {
    const win::POINT* point = PointerParam<win::POINT>(event->GetUserData());
    if (!point) {
        TV_LOG_ERROR("point is null ");
        return;
    }
    if (ImageAdjustWnd* window = GetImageAdjustWnd()) {
        window->OffsetImage(static_cast<float>(point->x), static_cast<float>(point->y));
    }
    // Called even without a window; FaceTransfrom then logs the lack and stops.
    FaceTransfrom();
}

void FaceAdjustLogic::OnUISetScaleFace(Event* event) {
    ImageAdjustWnd* window = GetImageAdjustWnd();
    const float* scale = PointerParam<float>(event->GetUserData());
    if (!scale) {
        TV_LOG_ERROR("scale is null ");
        return;
    }
    if (window) {
        // A scale of 0 or below would turn the photo over or divide by it: the window's smallest.
        const float value = *scale > 0.0f ? *scale : window->GetMinScale();
        // One value for both axes keeps the proportions. A slider value of 1.5 is used as it is;
        // 0, -0.5 or NaN fails the comparison and becomes GetMinScale().
        window->mSx = value;
        window->mSy = value;
        Redraw();
    }
    FaceTransfrom();
}

// Moves the picture back but keeps its scale, which is why the eye offset is worked out from the
// current mSx and mSy.
void FaceAdjustLogic::OnUIResetOffsetFace() {
    ImageAdjustWnd* window = GetImageAdjustWnd();
    if (window) {
        // A photo goes back to where its eyes meet the figure's.
        const auto [ox, oy] = mLoadedPhoto ? window->GetEyeOffset(window->mSx, window->mSy)
                                           : std::pair{gLayout.SYSTEM_TEXTURE_OFFSET.x, gLayout.SYSTEM_TEXTURE_OFFSET.y};
        window->mOx = ox;
        window->mOy = oy;
        Redraw();
    }
    FaceTransfrom();
}

void FaceAdjustLogic::OnUIResetAllFace() {
    ImageAdjustWnd* window = GetImageAdjustWnd();
    if (window) {
        if (mLoadedPhoto) {
            // A large photo opens whole, not at one photo pixel to a window pixel, its eyes on the
            // figure's.
            window->mSx = window->mSy = window->GetFitScale();
            // The scale must be set before this line, since the offset that brings the eyes
            // together depends on it.
            std::tie(window->mOx, window->mOy) = window->GetEyeOffset(window->mSx, window->mSy);
        } else {
            // Without a photo, both position and scale return to the layout's values, the same
            // ones IsFaceUnchanged compares with.
            window->mOx = gLayout.SYSTEM_TEXTURE_OFFSET.x;
            window->mOy = gLayout.SYSTEM_TEXTURE_OFFSET.y;
            window->mSx = gLayout.SYSTEM_TEXTURE_SCALE.x;
            window->mSy = gLayout.SYSTEM_TEXTURE_SCALE.y;
        }
        Redraw();
    }
    FaceTransfrom();
}

// A chosen photo always counts as a change, even unmoved. Exact float comparison works because the
// resets assign these very layout values. Without a window only mLoadedPhoto can answer.
bool FaceAdjustLogic::IsFaceUnchanged() {
    ImageAdjustWnd* window = GetImageAdjustWnd();
    if (!window) {
        TV_LOG_ERROR("mImageAdjustWnd is null ");
        return !mLoadedPhoto;
    }
    return !mLoadedPhoto && window->mOx == gLayout.SYSTEM_TEXTURE_OFFSET.x &&
           window->mOy == gLayout.SYSTEM_TEXTURE_OFFSET.y && window->mSx == gLayout.SYSTEM_TEXTURE_SCALE.x &&
           window->mSy == gLayout.SYSTEM_TEXTURE_SCALE.y;
}

// Clears the two flags only; the figure's texture and the photo copy on disk stay.
void FaceAdjustLogic::ResetPhotoState() {
    mLoadedPhoto = false;
    mIsDefaultHead = false;
}

// Writes JPEG whatever extension the path has. A missing window, a missing picture and a failed
// save all end in the same log line and false.
bool FaceAdjustLogic::SaveFaceImage(const std::string& path) {
    ImageAdjustWnd* window = GetImageAdjustWnd();
    std::unique_ptr<gdi::Image> picture = window ? window->GetFaceImage() : nullptr;
    if (picture && picture->Save(path, gdi::ImageFormat::Jpeg)) return true;
    TV_LOG_ERROR("save jpg fail:" << path);
    return false;
}

}  // namespace tavlin
