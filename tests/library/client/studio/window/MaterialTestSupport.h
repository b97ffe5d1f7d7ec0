/*
 * Gives tests of material windows a headless stage and plays the logic side of their conversation.
 * Queries the windows send on the user-interface channel are answered at once from plain members
 * of the fixture, by writing through the pointer in the event, while other events of that channel
 * are logged as Sent records. In the other direction, tests push lists and pictures to the windows
 * through the dispatcher. The answers are read when a query arrives, so a test sets them before
 * the window asks. Paint messages are counted separately, by subclassing the watched windows.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/client/net/ItemInfo.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/studio/logic/ItemDragManager.h"
#include "library/client/studio/window/MaterialPanel.h"
#include "library/client/studio/window/ThumbnailWnd.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/UEC.h"
#include "library/common/UsingType.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Constants.h"
#include "tavlin_client/resources/ProgramResources.h"
#include "tests/library/client/net/LinkTestSupport.h"
#include "tests/library/client/ui/LayeredFixture.h"

namespace tavlin::test {

// The first parameter of WM_COMMAND from a control.
inline win::WPARAM Command(win::UINT id, win::UINT code) { return static_cast<win::WPARAM>(id | (code << 16)); }

// A material event of channel 5 as its receiver saw it.
struct Sent {
    int32_t code = 0;
    const void* record = nullptr;  // p1 as the item or script record
    int32_t value = 0;             // p1 as an int pointer's value or an int
    // Records compare by address, so an expected Sent must point at the very object the window was
    // given, not at an equal copy.
    bool operator==(const Sent&) const = default;
};

// Counts the WM_PAINT messages of the windows it watches (subclassed until it goes).
class PaintCounter {
public:
    PaintCounter() = default;
    // The table of watched windows is shared, so a copy's destructor would unhook the windows and
    // empty the table while the first counter is still in use.
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;
    ~PaintCounter() {
        for (auto& [hwnd, entry] : Watched()) {
            // The old procedure goes back only where Proc is still the installed one. Writing over
            // a procedure that was set later would cut that one out of the chain.
            if (win::GetWindowLongPtr(hwnd, win::GWLP_WNDPROC) == reinterpret_cast<win::LONG_PTR>(&Proc)) {
                win::SetWindowLongPtr(hwnd, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(entry.proc));
            }
        }
        // The table is static and outlives the counter. A handle left in it would make a later
        // Watch return early without hooking the window.
        Watched().clear();
    }
    void Watch(win::HWND hwnd) {
        // A second hook on the same window would store Proc as its own predecessor, and the
        // forwarding call would then recurse without end.
        if (!hwnd || Watched().contains(hwnd)) return;
        const win::LONG_PTR previous = win::SetWindowLongPtr(hwnd, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&Proc));
        Watched()[hwnd] = {reinterpret_cast<win::WNDPROC>(previous), 0};
    }
    // Returns -1 for a window that was never watched, which keeps it apart from 0, a watched
    // window that has not been painted.
    int Of(win::HWND hwnd) const {
        auto found = Watched().find(hwnd);
        return found == Watched().end() ? -1 : found->second.paints;
    }
    // Sets the counts to zero but leaves the windows hooked, so a test can measure the paints of
    // one step alone.
    void Reset() {
        for (auto& entry : Watched()) entry.second.paints = 0;
    }

private:
    struct Entry {
        win::WNDPROC proc = nullptr;
        int paints = 0;
    };
    // A window procedure gets no object pointer, so its data has to be reachable statically.
    // Counters therefore share one table; keep one alive at a time.
    static std::map<win::HWND, Entry>& Watched() {
        static std::map<win::HWND, Entry> watched;
        return watched;
    }
    static win::LRESULT Proc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
        Entry& entry = Watched()[hwnd];
        if (message == win::WM_PAINT) ++entry.paints;
        // Forwarding keeps the window working as before; the count is of messages delivered, not
        // of pixels drawn.
        return win::CallWindowProc(entry.proc, hwnd, message, wParam, lParam);
    }
};

// Every drag may begin and go on.
class AllowingDrags : public IItemDragStrategy {
public:
    bool CanBeginDrag(DragableWnd*, int32_t) override { return true; }
    bool CanDragMove(DragableWnd*, int32_t, int32_t, int32_t) override { return true; }
};

// The headless screen with a plain skin, the program's strings, a white parent window, the cell
// pool, and a stand-in for the category logic's answers; records what the windows send on
// channel 5 and the token requests of purchases.
class MaterialFixture : public LayeredFixture {
protected:
    static constexpr win::RECT kParentRect{0, 0, 800, 600};

    void SetUp() override {
        LayeredFixture::SetUp();
        gdi::InstallWindowDcHooks();
        resources::RegisterProgramResources();
        ui::SetStringLanguage(ui::kLanguageChinese);
        // Helper gets its strings from the same table as the windows, so the resources and the
        // language are set up before it.
        Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
        const std::string white = ui::AfxRegisterWndClass(0, 0, true, 0x00FFFFFF);
        ASSERT_TRUE(mParent.CreateEx(0, white, "", win::WS_POPUP | win::WS_VISIBLE, kParentRect, nullptr, 0));
    }
    void TearDown() override {
        // The parent is destroyed and the queue drained while the base fixture is still up; the
        // string source is then cleared so that it does not carry over into the next test.
        mParent.DestroyWindow();
        PumpMessages();
        Helper::SetStringResourceSource(nullptr);
        LayeredFixture::TearDown();
    }

    static ItemInfo Item(int32_t id, const std::string& name, const std::string& imagePath = "", int32_t price = 0) {
        ItemInfo item;
        item.id = id;
        item.templateId = id;
        item.name = name;
        item.imagePath = imagePath;
        item.price = price;
        return item;
    }
    // A page of items named "item N" with image paths "/thumb/N.png".
    static std::vector<ItemInfo> Page(int32_t count, int32_t first = 1) {
        std::vector<ItemInfo> items;
        // The range starts at `first` and holds `count` ids: Page(3, 5) gives 5, 6 and 7 at prices
        // 50, 60 and 70. A count of zero or less gives an empty page.
        for (int32_t i = first; i < first + count; ++i) {
            items.push_back(Item(i, "item " + std::to_string(i), "/thumb/" + std::to_string(i) + ".png", 10 * i));
        }
        return items;
    }
    // The pointers lead into the caller's vector, which must outlive them and must not grow or be
    // reassigned while they are in use.
    static std::vector<ItemInfo*> Pointers(std::vector<ItemInfo>& items) {
        std::vector<ItemInfo*> pointers;
        for (ItemInfo& item : items) pointers.push_back(&item);
        return pointers;
    }
    // A list event of the category logic: p1 the page's records, p2 the page, p3 the page count.
    void SendList(int32_t code, std::vector<ItemInfo*>* list, int32_t page = 0, int32_t pages = 1) {
        // The page numbers travel as addresses of this call's parameters, so a receiver has to
        // copy them before the method returns.
        SendLogic(mApp.dispatcher, code, list, &page, &pages);
    }
    // A loaded picture of one colour, offered to every cell.
    void SendPicture(const std::string& key, gdi::Image& picture) {
        std::string name = key;
        SendLogic(mApp.dispatcher, LEC::ThumbnailLoaded, &name, &picture);
    }
    // An aspect list shown, every picture its cells ask for given (`picture` of the key), and painted.
    void ShowAspectList(std::vector<ItemInfo*>* list, const std::function<gdi::Image&(const std::string&)>& picture,
                        int32_t page = 0, int32_t pages = 1) {
        // The cells' requests arrive at the probe during this step and collect in `loads`. Keys
        // left there from earlier are answered too, so clear them first if that matters.
        SendList(LEC::UpdateAspectList, list, page, pages);
        // Iterates over a copy, because a delivered picture may lead to another request that
        // appends to `loads` and invalidates its iterators. Such late requests are not answered
        // here and go with the clear below.
        for (const std::string& key : std::vector<std::string>(loads)) SendPicture(key, picture(key));
        loads.clear();
        PumpMessages();
    }
    static void Fill(gdi::Image& picture, int32_t width, int32_t height, uint32_t color) {
        picture.Create(width, height, 32);
        picture.GetBitmap()->Fill(color);
    }
    // The events of one code the windows sent.
    std::vector<Sent> SentOf(int32_t code) const {
        std::vector<Sent> of;
        for (const Sent& s : sent) {
            if (s.code == code) of.push_back(s);
        }
        return of;
    }

    ui::Wnd mParent;
    AllowingDrags mDragStrategy;
    // Each of these objects takes the address of the one before, so the order strategy, manager,
    // pool must stay: they are built in it and destroyed in reverse.
    ItemDragManager mDragManager{&mDragStrategy};
    MaterialWndManager mPool{&mDragManager};
    // The category logic's state as it answers.
    int32_t kind = CategoryType::Aspect;
    int32_t categoryId = 0;
    int32_t filter = 1;
    std::string categoryName = "帽子";
    // While empty, the query for the role name goes unanswered and the asker's own string stays as
    // it was.
    std::string roleName;
    std::vector<Sent> sent;
    std::vector<std::string> loads;  // keys of UEC::LoadThumbnail
    std::vector<int32_t> tokenRequests;
    // Declared after the answers and logs it uses, so that these exist before the probe does and
    // are still there when it goes.
    EventProbe mLogic{mApp.dispatcher, EventType::UserInterface, [this](Event* e) {
                          switch (e->GetCode()) {
                              case UEC::GetMaterialIManager:
                                  *PointerParam<MaterialWndManager*>(e->GetUserData()) = &mPool;
                                  return;
                              case UEC::GetCurrCategoryProproies:
                                  // Either pointer may be null, so an asker can request the kind
                                  // or the id alone.
                                  if (int32_t* k = PointerParam<int32_t>(e->GetUserData())) *k = kind;
                                  if (int32_t* c = PointerParam<int32_t>(e->GetPayload3())) *c = categoryId;
                                  return;
                              case UEC::GetCurrCategoryName:
                                  *PointerParam<std::string>(e->GetUserData()) = categoryName;
                                  return;
                              case UEC::GetCurrCategoryFilter:
                                  *PointerParam<int32_t>(e->GetUserData()) = filter;
                                  return;
                              case UEC::GetPreviewRoleName:
                                  if (!roleName.empty()) *PointerParam<std::string>(e->GetUserData()) = roleName;
                                  return;
                              case UEC::LoadThumbnail:
                                  loads.push_back(*PointerParam<std::string>(e->GetUserData()));
                                  return;
                              default: break;
                          }
                          // What is not a query ends up here. The type held by p1 decides which
                          // field is filled: a record's address, or a number given directly or by
                          // pointer. With another type the record stays null and the value 0.
                          Sent s{e->GetCode()};
                          if (e->GetUserData().Holds<ItemInfo*>()) s.record = PointerParam<ItemInfo>(e->GetUserData());
                          if (e->GetUserData().Holds<ScriptItemInfo*>()) {
                              s.record = PointerParam<ScriptItemInfo>(e->GetUserData());
                          }
                          if (e->GetUserData().Holds<int32_t*>()) s.value = *PointerParam<int32_t>(e->GetUserData());
                          if (e->GetUserData().Holds<int32_t>()) e->GetUserData().Get(s.value);
                          sent.push_back(s);
                      }};
    EventProbe mTokens{mApp.dispatcher, EventType::Logic, [this](Event* e) {
                           if (e->GetCode() != LEC::GetToken) return;
                           // A token event without a request record is ignored; otherwise its
                           // sequence id is kept, in order of arrival.
                           if (const auto* request = PointerParam<TokenReq>(e->GetUserData())) {
                               tokenRequests.push_back(request->seqId);
                           }
                       }};
};

}  // namespace tavlin::test
