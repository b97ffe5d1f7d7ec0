/*
 * Passes each skin manager call on to the one skin library instance of the process and returns its
 * result. Only two calls do more: LoadSkin sets the picture budget first, and HasPicture turns a
 * picture pointer into a yes or no.
 */
#include "library/client/ui/SkinProxy.h"

#include "library/common/ConfigInstance.h"
#include "platform/skin/SkinLibrary.h"

namespace tavlin {

namespace {
skin::SkinLibrary& Library() { return skin::SkinLibrary::Instance(); }
}  // namespace

int32_t DirectSkinProxy::CreateBackground(int32_t backgroundId) { return Library().CreateBackground(backgroundId); }

void DirectSkinProxy::ReleaseBackground(int32_t handle) { Library().ReleaseBackground(handle); }

int32_t DirectSkinProxy::DrawBackground(int32_t handle, gdi::Dc& dc, const gdi::Rect* rect) {
    return Library().DrawBackground(handle, dc, rect);
}

int32_t DirectSkinProxy::SetFrameButtonSkin(win::HWND hwnd, int32_t type, int32_t id, int32_t flag) {
    return Library().SetFrameButtonSkin(hwnd, type, id, flag);
}

void DirectSkinProxy::ExitSkin() { Library().ExitSkin(); }

int32_t DirectSkinProxy::RemoveWindowSkin(win::HWND hwnd) { return Library().RemoveWindowSkin(hwnd); }

int32_t DirectSkinProxy::SetWindowSkin(win::HWND hwnd, int32_t type, int32_t id, int32_t flag) {
    return Library().SetWindowSkin(hwnd, type, id, flag);
}

int32_t DirectSkinProxy::LoadSkin(const std::string& folder) {
    // Bytes of decoded pictures the skin may hold: "SKIN_PICTURE_BUDGET" of "ConstOption".
    const int32_t budget = gSysCfg->GetInt("ConstOption", "SKIN_PICTURE_BUDGET",
                                           static_cast<int32_t>(skin::SkinLibrary::kDefaultPictureBudget));
    // Set ahead of the load so that the new skin is under it from the start. A setting of 0 or -1
    // gives the default; cast to size_t, -1 would be the largest size there is.
    Library().SetPictureBudget(budget > 0 ? static_cast<size_t>(budget) : skin::SkinLibrary::kDefaultPictureBudget);
    return Library().LoadSkin(folder);
}

bool DirectSkinProxy::HasPicture(int32_t elementId) { return Library().ControlPicture(elementId) != nullptr; }

}  // namespace tavlin
