#include "tests/platform/web/webkit/KeptContexts.h"

#include <memory>
#include <set>
#include <string>

#include "platform/web/EngineSettings.h"
#include "platform/web/webkit/WebKitEngine.h"
#include "tests/platform/web/webkit/WebKitTestSupport.h"

// Xlib's macros clash with the names above: included last.
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>

namespace web {
namespace {

std::unique_ptr<Engine> gKept[2];

}  // namespace

void KeepEngineContexts() {
    if (EngineContextsKept() || !SeveralTestsRun()) return;
    EngineSettings host;
    host.webHost = "127.0.0.1:1";  // a view of the web host's context
    std::string why;
    for (int i = 0; i < 2; ++i) {
        gKept[i] = CreateWebKitEngine(i == 0 ? host : EngineSettings{}, &why);
        // In a plug of its own, where ForgetPageData finds it; a plug without a socket is not shown.
        if (gKept[i]) gKept[i]->AttachWindow(nullptr);
    }
}

bool EngineContextsKept() { return gKept[0] && gKept[1]; }

bool EndKeptContexts() {
    for (std::unique_ptr<Engine>& kept : gKept) kept.reset();
    return PumpEngineUntil([] { return EngineProcessCount() == 0; });
}

bool ForgetPageData() {
    std::set<WebKitWebContext*> contexts;
    GList* windows = gtk_window_list_toplevels();
    for (GList* window = windows; window; window = window->next) {
        if (!GTK_IS_PLUG(window->data)) continue;
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(window->data));
        if (child && WEBKIT_IS_WEB_VIEW(child)) contexts.insert(webkit_web_view_get_context(WEBKIT_WEB_VIEW(child)));
    }
    g_list_free(windows);
    // Shared with the answers, which may come after the wait gave up.
    auto left = std::make_shared<size_t>(contexts.size());
    for (WebKitWebContext* context : contexts) {
        webkit_website_data_manager_clear(
            webkit_web_context_get_website_data_manager(context), WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
            [](GObject* manager, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::shared_ptr<size_t>> left(static_cast<std::shared_ptr<size_t>*>(data));
                webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, nullptr);
                --**left;
            },
            new std::shared_ptr<size_t>(left));
    }
    return PumpEngineUntil([&] { return *left == 0; });
}

bool EndTestPages(int pagesLeft) {
    if (!EngineContextsKept()) return PumpEngineUntil([] { return EngineProcessCount() == 0; });
    return PumpEngineUntil([&] { return PageProcessCount() == pagesLeft; }) && ForgetPageData();
}

}  // namespace web
