#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/client/session/SpriteMenuShower.h"
#include "library/client/ui/FloatDialog.h"
#include "library/client/ui/HtmlView.h"
#include "library/client/ui/NavigateStrategyBase.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Controls.h"

namespace tavlin {

// The page of the player card. Its window.external: OnShowPetItem, OnShowPet, OnInviteChat and
// OnShowPetBuyWnd, each one user-interface event sent at once (pages of the web host only).
class PlayerInfoHtml : public HtmlView {
public:
    static constexpr uint32_t DOCHOSTUIFLAG_SCROLL_NO = 0x8;
    static constexpr int32_t kChattingStringId = 342;
    static constexpr uint32_t kChattingMilliseconds = 1000;

    PlayerInfoHtml();
    std::string_view GetRuntimeClassName() const override { return "PlayerInfoHtml"; }
    com::HRESULT OnGetHostInfo(DOCHOSTUIINFO* info) override;

    void OnShowPetItem(int32_t userId, int32_t actionType, int32_t category);
    void OnShowPet(bool show, int32_t userId, const std::string& name);
    void OnInviteChat(int32_t userId, const std::string& name);
    void OnShowPetBuyWnd(int32_t id);
};

// The card of another member at the pointer (a floating dialog on template 366): the member's friend
// information, or the pet's details when the member's pet is shown, in a page; "正在读取信息" with 0 to
// 2 dots while it loads. One card in the process, made on first use and hidden between uses.
class PlayerInfoWnd : public FloatDialog, public NavigateStrategyBase, public PlayerInfoView {
public:
    static constexpr int kCloseId = 2;
    static constexpr int32_t kCloseSkinId = 175;
    static constexpr int32_t kTextSkinId = 29;
    static constexpr int32_t kLoadingStringId = 374;
    static constexpr int32_t kFaceStringId = 194;

    // What differs between the two kinds of card.
    class PlayerInfoStrategy {
    public:
        explicit PlayerInfoStrategy(PlayerInfoWnd& owner) : mOwner(owner) {}
        virtual ~PlayerInfoStrategy() = default;
        virtual bool IsPet() const = 0;
        virtual std::string GetUrl() = 0;
        virtual win::RECT GetWndRect() = 0;
        virtual win::RECT GetHtmlRect() = 0;
        virtual win::RECT GetCloseBtnRect() = 0;
        virtual std::string GetCaption() = 0;
        virtual int32_t GetSkinId() = 0;

    protected:
        PlayerInfoWnd& mOwner;
    };
    class ChatInfoStrategy;
    class PetInfoStrategy;

    PlayerInfoWnd();
    ~PlayerInfoWnd() override;
    std::string_view GetRuntimeClassName() const override { return "PlayerInfoWnd"; }

    // The card, made when there is none; null when it cannot be made.
    static PlayerInfoWnd* GetInstance();
    static PlayerInfoWnd* PeekInstance();
    static void DestroyInstance();

    void ShowChatInfo(int32_t userId, win::POINT at);
    void ShowPetInfo(int32_t userId, win::POINT at);
    void ShowChatPlayerInfo(int32_t userId, win::POINT at) override { ShowChatInfo(userId, at); }
    void ShowPetPlayerInfo(int32_t userId, win::POINT at) override { ShowPetInfo(userId, at); }

    bool OnInitDialog() override;
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;
    void OnDocumentComplete(const std::string& url) override;
    void OnNavigateError(const std::string& url) override;

    int32_t GetUserId() const { return mUserId; }
    PlayerInfoHtml* GetPage() const { return mPage; }
    std::string GetCaptionText() const { return mCaption.GetWindowText(); }
    std::string GetLoadingText() const { return mLoadingText.GetWindowText(); }
    bool IsLoading() const { return mLoadingTaskId != 0; }
    uint8_t GetAlpha() const { return mAlpha; }

protected:
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
    void OnDestroy() override;

private:
    template <class Strategy>
    void SetStrategy();
    void Layout();
    void StartLoad();
    void StopLoading();

    int32_t mUserId = 0;
    PlayerInfoHtml* mPage = nullptr;  // frees itself with its window
    ui::Button mClose;
    ui::Static mCaption;
    gdi::Font mCaptionFont;
    int32_t mLoadingTaskId = 0;
    ui::Static mLoadingText;
    int32_t mDotCount = 0;
    std::unique_ptr<PlayerInfoStrategy> mStrategy;
    uint8_t mAlpha = 255;
};

// The session's hooks of the player card (SessionHooks::playerInfo and destroyPlayerInfo).
void InstallPlayerInfoHooks();
void RemovePlayerInfoHooks();

}  // namespace tavlin
