#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "library/client/ui/CommonBox.h"
#include "library/client/ui/HyperStatic.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Controls.h"

namespace tavlin {

// Opens a file or a folder with the desktop's handler. The Windows form "explorer.exe" with
// "/select,<path>" opens the folder that holds the path; anything else opens the file itself.
// One argument for xdg-open, never a shell string.
class HyperStaticOpenShellCmd : public HyperStaticCommand {
public:
    using Opener = std::function<bool(const std::string& target)>;

    HyperStaticOpenShellCmd(std::string file, std::string parameters, Opener opener = {});
    void Execute() override;
    // What Execute opens.
    std::string Target() const;

private:
    std::string mFile;
    std::string mParameters;
    Opener mOpener;
};

// The result box of an export: the movie saved, the expression saved or the movie uploaded, with
// links to the file, its folder or the site's pages. Create with new after Create; it frees itself
// with its window (OK clears the movie first). Main thread only.
class ExportBox : public CommonBox {
public:
    static constexpr uint32_t kTemplateId = 213;
    static constexpr int kMessageId = 1119, kLink1Id = 1120, kLink2Id = 1121, kLink3Id = 1122;
    static constexpr win::UINT kCloseMessage = 0x8000 + 0x187;  // WM_APP + 391: destroys the box

    explicit ExportBox(ui::Wnd* parent);
    std::string_view GetRuntimeClassName() const override { return "ExportBox"; }
    bool Create(ui::Wnd* parent);

    void ShowMovieSaved(const std::string& name);
    void ShowExpressionSaved(const std::string& name);
    void ShowMovieUploaded(int32_t mediaId);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    ui::Button mOk;
    ui::Button mClose;
    ui::Static mMessage;
    HyperStatic mLinks[3];

protected:
    void OnDestroy() override;
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

private:
    void SetLink(int index, int32_t textId, std::unique_ptr<HyperStaticCommand> command);
    void SetMessage(int32_t stringId);
    // The OK button's words, the button widened for them.
    void SetOkCaption(int32_t textId);
    void Present();

    gdi::Font mFont;
};

}  // namespace tavlin
