/*
 * Gives engine tests a common ground: a recorder that turns an engine's callbacks into text lines,
 * and a fixture that serves a temporary folder over HTTP. A test writes a page into the folder,
 * sends an engine to the page's address, pumps messages until the load is over and compares the
 * recorded lines. SetUp has to run before a page is written or an address built, because the
 * folder path and the host are set there.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/web/HeadlessEngine.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempFolder.h"
#include "tools/testservice/web/WebHost.h"

// Records an engine's events as lines: "before <url>", "navigate <url>", "document <url>",
// "error <url> <code>".
class RecordingEvents : public web::EngineEvents {
public:
    std::vector<std::string> lines;
    bool allow = true;
    bool cancelErrorPage = false;

    bool OnBeforeNavigate(const std::string& url) override {
        lines.push_back("before " + url);
        return allow;
    }
    void OnNavigateComplete(const std::string& url) override { lines.push_back("navigate " + url); }
    void OnDocumentComplete(const std::string& url) override { lines.push_back("document " + url); }
    void OnNavigateError(const std::string& url, const std::string&, int32_t code, bool* cancel) override {
        // The line is built before *cancel changes, so " cancelled" means the flag was already set
        // on entry; cancelErrorPage alone does not add it.
        lines.push_back("error " + url + " " + std::to_string(code) + (*cancel ? " cancelled" : ""));
        *cancel = *cancel || cancelErrorPage;
    }
    void OnContextMenu(uint32_t, win::POINT) override {}
    com::HRESULT OnShowMessage(const std::string&, const std::string&, uint32_t, int32_t*) override {
        return com::S_OK;
    }
    com::HRESULT OnExternalCall(const std::string&, const std::vector<com::Variant>&, com::Variant*) override {
        return com::E_FAIL;
    }
};

// A headless screen, a fresh folder of pages served by a stand-in web host, and a message pump.
class WebTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(640, 480));
        mFolder = mTemp.Dir();
        mHost = std::make_unique<tavlin::testservice::WebHost>(mFolder);
        ASSERT_TRUE(mHost->Start());
    }
    void TearDown() override {
        mHost->Stop();
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        tavlin::test::PumpMessages();
    }

    std::string WritePage(const std::string& name, const std::string& html) const {
        // The temporary stream closes at the end of this statement, so the page is flushed to disk
        // before its path is returned.
        std::ofstream(mFolder + "/" + name, std::ios::binary) << html;
        return mFolder + "/" + name;
    }
    std::string PageUrl(const std::string& name) const { return "http://" + mHost->GetHostOption() + "/" + name; }
    // The address of a page on a port nothing listens on.
    std::string UnreachablePage() const {
        tavlin::testservice::WebHost gone(mFolder);
        EXPECT_TRUE(gone.Start());
        gone.Stop();
        return "http://" + gone.GetHostOption() + "/page.html";
    }

    // Pumps until the engine has nothing pending (at most 10 s).
    static void Settle(const web::HeadlessEngine& engine) {
        if (!tavlin::test::PumpUntil([&] { return !engine.IsBusy(); })) ADD_FAILURE() << "the engine did not settle";
    }

    // Declared before mHost: members are destroyed in reverse order, so the host goes before the
    // folder it serves.
    tavlin::test::TempFolder mTemp{"tavlin-web"};
    std::string mFolder;
    std::unique_ptr<tavlin::testservice::WebHost> mHost;
};
