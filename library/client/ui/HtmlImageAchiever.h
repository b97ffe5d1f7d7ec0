#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "library/client/ui/NavigateStrategyBase.h"
#include "platform/gdi/Image.h"

namespace tavlin {

class HtmlDlg;
class HtmlView;

// Turns short texts into pictures with a glowing outline by letting a hidden page view render them,
// one request at a time, first in first out. A request whose page fails is dropped and the next one
// is rendered.
class HtmlImageAchiever : public NavigateStrategyBase {
public:
    static constexpr uint32_t kHostTemplateId = 191;
    static constexpr int32_t kMaxSize = 2048;

    // Receives the finished picture (32 bits with alpha, the requested size).
    using Callback = std::function<void(std::unique_ptr<gdi::Image>)>;
    struct Properties {
        std::string text;
        int32_t width = 0;
        int32_t height = 0;
        uint32_t textColor = 0;
        uint32_t glowColor = 0;
    };

    HtmlImageAchiever();
    ~HtmlImageAchiever() override;
    HtmlImageAchiever(const HtmlImageAchiever&) = delete;
    HtmlImageAchiever& operator=(const HtmlImageAchiever&) = delete;

    // Queues the request and (re)starts the front one; false (logged) for an empty callback or a
    // size outside 1 to kMaxSize.
    bool AddRequest(Callback callback, const Properties& properties);
    size_t GetPendingCount() const { return mLoadImagePropertiesQueue.size(); }
    HtmlView* GetHtmlView() const { return mHtmlView; }

    // The page snippet of a request (the text escaped).
    static std::string MakeSnippet(const Properties& properties);

    void OnDocumentComplete(const std::string& url) override;
    void OnNavigateError(const std::string& url) override;

private:
    struct Request {
        Properties properties;
        Callback callback;
    };

    void RenderFront();
    std::unique_ptr<gdi::Image> GetHtmlImage();

    std::unique_ptr<HtmlDlg> mHost;
    HtmlView* mHtmlView = nullptr;  // a child of the host; frees itself with its window
    std::deque<Request> mLoadImagePropertiesQueue;
};

}  // namespace tavlin
