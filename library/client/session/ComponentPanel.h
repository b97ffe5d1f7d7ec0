#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "library/client/ui/CursorButton.h"
#include "library/client/ui/PanelWnd.h"
#include "library/common/IEventHandler.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Controls.h"

namespace tavlin {

// A bar of component buttons in the master window. A strategy decides its items: the feature bar
// (twelve captioned buttons that open studio tabs and pages of the site) or the system bar
// (settings, messages, about and the pair of desktop-figure toggles).
class ComponentPanel : public PanelWnd {
public:
    using Command = std::function<void()>;

    class ComponentItem {
    public:
        virtual ~ComponentItem() = default;
        virtual int32_t GetId() const = 0;
        virtual win::RECT GetRect() const = 0;
        virtual void MoveTo(win::POINT point) = 0;
        virtual ui::Button& GetButton() = 0;
        virtual int32_t GetTipId() const = 0;
        virtual int32_t GetCtrlId() const = 0;
        virtual void Execute() = 0;
        virtual void Show(bool show) = 0;
        virtual void Enable(bool enable) = 0;
    };

    // A skinned button with an optional skinned caption under it.
    class MasterComponentItem : public ComponentItem {
    public:
        // captionStringId 0: no caption.
        static std::unique_ptr<MasterComponentItem> Create(uint16_t id, int32_t buttonSkinId, int32_t captionSkinId,
                                                           int32_t captionStringId, ComponentPanel& panel,
                                                           const win::RECT& buttonRect,
                                                           const win::RECT& captionRect, Command command,
                                                           int32_t tipId);
        ~MasterComponentItem() override;

        int32_t GetId() const override { return mId; }
        win::RECT GetRect() const override { return mRect; }
        void MoveTo(win::POINT point) override;
        ui::Button& GetButton() override { return mButton; }
        int32_t GetTipId() const override { return mTipId; }
        int32_t GetCtrlId() const override { return mId; }
        void Execute() override;
        void Show(bool show) override;
        void Enable(bool enable) override;

    private:
        MasterComponentItem() = default;

        win::POINT mCaptionOffset{};
        win::RECT mRect{};
        CursorButton mButton;
        ui::Static mCaption;
        Command mCommand;
        uint16_t mId = 0;
        int32_t mTipId = 0;
    };

    class ComponentPanelStrategy {
    public:
        explicit ComponentPanelStrategy(ComponentPanel& panel) : mPanel(panel) {}
        virtual ~ComponentPanelStrategy() = default;
        virtual void CreateItems() = 0;

    protected:
        ComponentPanel& mPanel;
    };

    // The twelve feature buttons in rows of four.
    class ActiveComponentStrategy : public ComponentPanelStrategy {
    public:
        using ComponentPanelStrategy::ComponentPanelStrategy;
        void CreateItems() override;

    private:
        void AddItem(uint16_t id, int32_t captionId, int32_t skinId, Command command);
        void Layout();
    };

    // Settings, messages and about, and the show/hide toggles of the member's desktop figure, which
    // follow the figure and are off while the member is in a chat room.
    class SystemComponentStrategy : public ComponentPanelStrategy, public IEventHandler {
    public:
        explicit SystemComponentStrategy(ComponentPanel& panel);
        ~SystemComponentStrategy() override;
        void CreateItems() override;
        void Handle(Event* event) override;

    private:
        void AddItem(uint16_t id, int32_t tipId, int32_t skinId, Command command);
        void AddToggleItem(uint16_t id, int32_t tipId, int32_t skinId, Command command, bool shown, bool enabled);
        void Layout();
        void OnClearRoom();
        void ShowToggles(bool shown);
        void EnableToggles(bool on);
        static void OnShowSelf(bool show);
        static bool AskSelfShown();

        int32_t mShowSelfItemId = 4;
        int32_t mHideSelfItemId = 5;
    };

    ComponentPanel();
    ~ComponentPanel() override;

    void UseActiveStrategy();
    void UseSystemStrategy();
    void AddItem(std::unique_ptr<ComponentItem> item);
    // (button, tool-tip string id) of every item, in list order.
    void CollectToolTips(std::vector<std::pair<ui::Button*, int32_t>>& tips);
    const std::vector<std::unique_ptr<ComponentItem>>& GetItems() const { return mItems; }

    // The commands of the items.
    static void ShowTavlinWnd(int32_t usingType, int32_t categoryType);
    static void OpenSystemSetting();

protected:
    void CreateChildren() override;
    void DestroyChildren() override;
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;

private:
    std::vector<std::unique_ptr<ComponentItem>> mItems;
    std::unique_ptr<ComponentPanelStrategy> mStrategy;
    gdi::Font mFont;
};

}  // namespace tavlin
