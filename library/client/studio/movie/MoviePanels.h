#pragma once

#include <cstdint>
#include <memory>

#include "library/client/studio/movie/CategoryTabPanel.h"
#include "library/client/studio/window/PreviewPanel.h"
#include "library/client/ui/CursorButton.h"
#include "library/client/ui/MovieInfoWnd.h"
#include "library/client/ui/PanelWnd.h"
#include "library/common/IEventHandler.h"
#include "library/common/Task.h"

namespace tavlin {

class ItemDragManager;
class ItemEditWnd;
class TrackPanel;

// The figure's preview on the movie tab with the play and stop, export, clear, music and record
// buttons and the movie's lengths. Each button becomes an event for the movie controller; after a
// click the buttons rest for 500 ms (a once-task on the scheduler). The look (idle, playing,
// recording) follows the controller's start and stop events of the movie itself.
class MoviePreviewPanel : public PreviewPanel, public ITask {
public:
    static constexpr win::UINT kPlayId = 10, kStopId = 11, kExportId = 12, kClearId = 13, kMusicId = 14,
                               kRecordId = 15, kStopRecordId = 16;
    static constexpr uint32_t kClickPause = 500;
    static constexpr int32_t kMusicFilterStringId = 103;

    enum class Look { Idle, Playing, Recording };

    MoviePreviewPanel();
    ~MoviePreviewPanel() override;
    std::string_view GetRuntimeClassName() const override { return "MoviePreviewPanel"; }

    void Handle(Event* event) override;
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

    // The button of a control id 10 .. 16.
    CursorButton* GetButton(win::UINT id);
    MovieInfoWnd& GetInfoWnd() { return mInfoWnd; }
    bool IsPausingClicks() const { return mClickTaskId != 0; }

protected:
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
    void CreateChildren() override;
    void DestroyChildren() override;

private:
    void SetLook(Look look);
    void Export();
    void ChooseMusic();

    CursorButton mButtons[7];  // by id − 10
    MovieInfoWnd mInfoWnd;
    int32_t mClickTaskId = 0;
};

// The bottom of the movie tab: the row of the movie's animations (only when the studio hands out
// its drag manager) above the timeline.
class MovieComposePanel : public PanelWnd, public IEventHandler {
public:
    MovieComposePanel();
    ~MovieComposePanel() override;
    std::string_view GetRuntimeClassName() const override { return "MovieComposePanel"; }

    void Handle(Event* event) override;

    ItemEditWnd& GetItemEditWnd() { return *mItemEditWnd; }
    TrackPanel* GetTrackPanel() const { return mTrackPanel.get(); }
    ItemDragManager* GetItemDragManager() const { return mItemDragManager; }

protected:
    void CreateChildren() override;
    void DestroyChildren() override;
    bool OnEraseBkgnd(win::WPARAM) override { return true; }

private:
    std::unique_ptr<ItemEditWnd> mItemEditWnd;
    ItemDragManager* mItemDragManager = nullptr;  // the studio's
    std::unique_ptr<TrackPanel> mTrackPanel;
};

// The movie tab's main panel: the category bar (motions, backgrounds, scripts), the material
// browser, the preview and the compose panel.
class MovieMakerPanel : public CategoryTabPanel {
public:
    static constexpr win::UINT kComposeId = 4;
    static constexpr int32_t kPreviewSkinId = 5;

    MovieMakerPanel();
    ~MovieMakerPanel() override;
    std::string_view GetRuntimeClassName() const override { return "MovieMakerPanel"; }
    static void RegisterRuntimeClass();

    MoviePreviewPanel& GetPreviewPanel() { return static_cast<MoviePreviewPanel&>(*mPreviewPanel); }
    MovieComposePanel& GetComposePanel() { return *mComposePanel; }

protected:
    void CreateChildren() override;
    void DestroyChildren() override;

private:
    std::unique_ptr<MovieComposePanel> mComposePanel;
};

}  // namespace tavlin
