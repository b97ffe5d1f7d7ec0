/*
 * Keeps the program's icons and cursors in two maps by id, behind one mutex. The first
 * registration, by an Add function or by a cursor file, hands FindProgramPicture to the display
 * backend, which then looks pictures up by id. The Load functions return the id itself as the
 * handle, or 0 when there is no such picture.
 */
#include "platform/ui/Pictures.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/gdi/ImageCodec.h"
#include "platform/gdi/PixelMath.h"

namespace ui {
namespace {

struct Store {
    std::mutex mutex;
    std::map<uint32_t, Picture> icons;
    std::map<uint32_t, Picture> cursors;
    win::HCURSOR nextFileCursor = 0x10000;  // above every resource id
};

Store& GetStore() {
    static Store store;
    return store;
}

// The display backend finds the pictures here.
void ShowToTheDisplay() {
    static std::once_flag once;
    std::call_once(once, [] { win::SetPictureSource(&FindProgramPicture); });
}

// IDC_ARROW ... IDC_HELP, as the system numbers them.
constexpr win::HCURSOR kSystemCursors[] = {32512, 32513, 32514, 32515, 32516, 32631, 32640, 32641, 32642,
                                           32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651};

constexpr size_t kMaxCursorSide = 256;

}  // namespace

void AddProgramIcon(HICON id, Picture picture) {
    ShowToTheDisplay();
    Store& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    // An id registered before gets the new picture.
    store.icons[id] = std::move(picture);
}

void AddProgramCursor(win::HCURSOR id, Picture picture) {
    ShowToTheDisplay();
    Store& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.cursors[id] = std::move(picture);
}

bool FindProgramPicture(bool icon, uint32_t id, Picture* picture) {
    Store& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    const auto& pictures = icon ? store.icons : store.cursors;
    auto found = pictures.find(id);
    if (found == pictures.end()) return false;
    // Copied under the lock, so the caller's picture stays intact if the id is registered again. A
    // null pointer just asks whether the id exists.
    if (picture) *picture = found->second;
    return true;
}

HICON LoadIcon(UINT id) { return FindProgramPicture(true, id, nullptr) ? id : 0; }

win::HCURSOR LoadProgramCursor(UINT id) { return FindProgramPicture(false, id, nullptr) ? id : 0; }

win::HCURSOR LoadSystemCursor(UINT id) {
    return std::find(std::begin(kSystemCursors), std::end(kSystemCursors), id) != std::end(kSystemCursors) ? id : 0;
}

win::HCURSOR LoadCursorFromFile(const std::string& path) {
    // The format is taken from the path, before the file is read.
    const gdi::ImageFormat format = gdi::FormatOfPath(path);
    if (format != gdi::ImageFormat::Png && format != gdi::ImageFormat::Bmp) return 0;
    std::vector<uint8_t> bytes;
    if (!gdi::ReadWholeFile(path, bytes)) return 0;
    const gdi::DecodedImage image = gdi::DecodeImage(bytes.data(), bytes.size());
    // Exactly 256 pixels a side is still accepted.
    if (!image.bitmap || image.bitmap->Width() > static_cast<int32_t>(kMaxCursorSide) ||
        image.bitmap->Height() > static_cast<int32_t>(kMaxCursorSide)) {
        return 0;
    }
    Picture picture;
    picture.size = {image.bitmap->Width(), image.bitmap->Height()};
    for (int32_t y = 0; y < picture.size.cy; ++y) {
        const uint32_t* row = image.bitmap->Row(y);
        for (int32_t x = 0; x < picture.size.cx; ++x) {
            const uint32_t alpha = row[x] >> 24;
            // The colour is scaled by its alpha to the premultiplied form of the store. Scale's
            // own top byte is masked off and the original alpha put back, so 0x80 stays 0x80.
            picture.pixels.push_back((gdi::detail::Scale(row[x], alpha) & 0x00FFFFFF) | (alpha << 24));
        }
    }
    ShowToTheDisplay();
    Store& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    // Taken under the lock, so parallel loads get different ids. Loading the same file twice gives
    // two cursors.
    const win::HCURSOR id = store.nextFileCursor++;
    store.cursors[id] = std::move(picture);
    return id;
}

}  // namespace ui
