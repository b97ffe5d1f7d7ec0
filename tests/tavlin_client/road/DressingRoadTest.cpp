#include "tests/tavlin_client/road/RoadSuite.h"

#include <algorithm>

namespace tavlin::test {
namespace {

constexpr int kSaveButtonId = 2048;  // the dress-up tab's save button, a picture without a caption

// A shown descendant (depth first) by its control id.
win::HWND DescendantWithId(win::HWND parent, int id) {
    for (win::HWND child = win::GetWindow(parent, win::GW_CHILD); child;
         child = win::GetWindow(child, win::GW_HWNDNEXT)) {
        if (!win::IsWindowVisible(child)) continue;
        if (win::GetWindowLongPtr(child, win::GWLP_ID) == id) return child;
        if (win::HWND found = DescendantWithId(child, id)) return found;
    }
    return nullptr;
}

// The middle third of the studio's figure preview, where the figure stands.
std::optional<win::RECT> Preview() {
    const std::optional<Shown> studio = Studio();
    const win::HWND preview = studio ? ChildWithText(studio->hwnd, "PreviewWnd") : nullptr;
    if (!preview) return std::nullopt;
    const win::RECT rect = RectOf(preview);
    const int32_t third = (rect.right - rect.left) / 3;
    return win::RECT{rect.left + third, rect.top, rect.right - third, rect.bottom};
}

// The studio's confirmation of the title, with its OK button.
std::optional<Shown> Confirmation(const std::string& title) {
    const std::optional<Shown> box = Titled(title);
    return box && ChildWithText(box->hwnd, "确定") ? box : std::nullopt;
}

std::optional<win::RECT> OwnFigureRect() {
    return OwnFigure() ? std::optional<win::RECT>(OwnFigure()->rect) : std::nullopt;
}

// The member's dress-up road in the studio: the backpack, the shop and the face from a photo.
class DressingRoadTest : public RoadTest {
protected:
    // The stand-in starts again with the member in the demo's outfit less these items, which stay
    // in the backpack.
    void StartWithout(const std::vector<std::string>& items) {
        mPresence->Stop();
        testservice::PresenceScript script = testservice::DemoPresence(mHome);
        script.idleAnimations.extras.clear();
        script.pets.clear();
        const auto named = [&](const ItemInfo& item) {
            return std::find(items.begin(), items.end(), item.resName) != items.end();
        };
        std::erase_if(script.usingItems, named);
        std::erase_if(script.shop.outfit, named);
        mPresence = std::make_unique<testservice::PresenceServer>(script);
        ASSERT_TRUE(mPresence->Start());
    }

    // A click on the picture of the studio's cell captioned `caption`.
    void ClickCell(const std::string& caption) {
        mRoad.Add(
            "the cell " + caption, [caption] { return Studio() && ChildWithText(Studio()->hwnd, caption); },
            [caption] {
                const win::RECT cell = RectOf(win::GetParent(ChildWithText(Studio()->hwnd, caption)));
                Click({(cell.left + cell.right) / 2, cell.top + 30});
            });
    }

    // The dress-up tab's save button, then OK in the confirmation of the title.
    void SaveAndConfirm(const std::string& title, const std::string& picture) {
        mRoad.Add(
            "the save button", [] { return Studio() && DescendantWithId(Studio()->hwnd, kSaveButtonId); },
            [] { Click(Centre(RectOf(DescendantWithId(Studio()->hwnd, kSaveButtonId)))); });
        mRoad.Add("the confirmation " + title, [title] { return Confirmation(title).has_value(); });
        AddPicture(
            picture, [title] { return Confirmation(title) ? std::optional<win::RECT>(Confirmation(title)->rect) : std::nullopt; },
            0.03);
        mRoad.Add(
            "its OK button", [] { return true; },
            [title] { Click(Centre(RectOf(ChildWithText(Confirmation(title)->hwnd, "确定")))); });
    }

    // The item ids the stand-in gave the member's items of these names.
    std::vector<int32_t> OwnedIds(const std::vector<std::string>& items) {
        std::vector<int32_t> ids;
        for (const ItemInfo& owned : mPresence->Shop().Get().owned) {
            if (std::find(items.begin(), items.end(), owned.resName) != items.end()) ids.push_back(owned.id);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    bool Wears(const std::string& item) {
        const std::vector<ItemInfo> outfit = mPresence->Shop().Get().outfit;
        return std::any_of(outfit.begin(), outfit.end(), [&](const ItemInfo& worn) { return worn.resName == item; });
    }
    int Uploads(const std::string& path) {
        int count = 0;
        for (const testservice::RecordedUpload& upload : mWeb->GetUploads()) count += upload.path == path;
        return count;
    }
};

// Without hat and top on, the member puts both on from the backpack with two clicks, sees the
// preview dressed, saves and confirms: the service keeps the new outfit and the desktop figure
// wears it.
TEST_F(DressingRoadTest, AMemberPutsOnAHatAndATopFromTheBackpackAndSaves) {
    StartWithout({"hat01", "top01"});
    SignInFromTheLauncher(kMovieAction);
    OpenTheStudio("studio_undressed");
    ClickCell("hat01");
    ClickCell("top01");
    AddPicture("preview_dressed", Preview, 0.03);
    SaveAndConfirm("保存服饰", "save_outfit");
    mRoad.Add("the outfit saved", [this] { return Wears("hat01") && Wears("top01"); });
    AddPicture("own_figure_dressed", OwnFigureRect, 0.10);
    RunClient(mLine);
    ASSERT_TRUE(mRoad.Finished()) << mRoad.Stopped();
    const auto saves = mPresence->Received<UseAspectReq>(PresenceProtocol::C_REQ_USE_ASPECT);
    ASSERT_EQ(saves.size(), 1u);
    std::vector<int32_t> putOn = saves[0].itemIds;
    std::sort(putOn.begin(), putOn.end());
    EXPECT_EQ(putOn, OwnedIds({"hat01", "top01"}));
    EXPECT_TRUE(saves[0].currentItemIds.empty()) << testing::PrintToString(saves[0].currentItemIds);
    EXPECT_EQ(Uploads("/client/user/save_snapshot"), 1);
}

}  // namespace
}  // namespace tavlin::test
