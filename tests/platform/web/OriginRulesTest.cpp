/*
 * Checks what a page may do depending on where it came from: which cookies it sees and whether it
 * may call methods of the host program. Two web hosts serve the same folder, so their pages are
 * alike in all but their address. Open navigates, waits and returns the document, whose origin
 * CallExternal then weighs against mRules. The log is captured too, so the tests can see that
 * refusals are logged and cookie values are not.
 */
#include "platform/com/ErrorText.h"
#include "platform/ui/Log.h"
#include "platform/web/External.h"
#include "platform/web/OriginRules.h"
#include "tests/platform/web/WebTestSupport.h"

namespace {

using com::Variant;

// Two stand-in hosts: the configured web host and a foreign one on another port.
class OriginRulesTest : public WebTest {
protected:
    void SetUp() override {
        WebTest::SetUp();
        mForeign = std::make_unique<tavlin::testservice::WebHost>(mFolder);
        ASSERT_TRUE(mForeign->Start());
        mEngine = std::make_unique<web::HeadlessEngine>(web::EngineSettings{{mFolder}});
        mEngine->SetEvents(&mEvents);
        // Trusted are the pages of the first host and files in mFolder; the foreign host is
        // deliberately left out.
        mRules = {mHost->GetHostOption(), mFolder};
        WritePage("page.html", "page");
        ui::SetLogSink([this](ui::LogLevel, const std::string& text) { mLog.push_back(text); });
    }
    void TearDown() override {
        // The sink writes into this fixture's mLog, so it is removed before anything else is torn
        // down.
        ui::SetLogSink({});
        mEngine.reset();
        mForeign->Stop();
        WebTest::TearDown();
    }
    web::Document& Open(const std::string& url) {
        mEngine->Navigate(url);
        Settle(*mEngine);
        EXPECT_EQ(mEvents.lines.back(), "document " + url);
        return *mEngine->GetDocument();
    }
    std::string ForeignUrl(const std::string& name) const {
        return "http://" + mForeign->GetHostOption() + "/" + name;
    }
    // Gives an empty string when the request carried no Cookie header, so a test can compare
    // directly.
    static std::string CookieHeaderOf(const tavlin::testservice::RecordedRequest& request) {
        auto found = request.headers.find("Cookie");
        return found == request.headers.end() ? "" : found->second;
    }

    std::unique_ptr<tavlin::testservice::WebHost> mForeign;
    RecordingEvents mEvents;
    std::unique_ptr<web::HeadlessEngine> mEngine;
    web::OriginRules mRules;
    std::vector<std::string> mLog;
};

TEST_F(OriginRulesTest, CookiesStayWithTheirHost) {
    Open(PageUrl("page.html")).SetCookie("_TavlinWeb_session=abc; path=/");
    // Only the name and value come back; the path attribute is not part of what a page reads.
    EXPECT_EQ(mEngine->GetDocument()->GetCookie(), "_TavlinWeb_session=abc");
    Open(PageUrl("page.html"));
    ASSERT_EQ(mHost->GetRequests().size(), 2u);
    // The first request went out before the cookie was set, and only the second carries it.
    EXPECT_EQ(CookieHeaderOf(mHost->GetRequests()[0]), "");
    EXPECT_EQ(CookieHeaderOf(mHost->GetRequests()[1]), "_TavlinWeb_session=abc");

    // Both hosts share an IP address and differ in port, so the port has to count as part of the
    // cookie's host.
    EXPECT_EQ(Open(ForeignUrl("page.html")).GetCookie(), "");
    ASSERT_EQ(mForeign->GetRequests().size(), 1u);
    EXPECT_EQ(CookieHeaderOf(mForeign->GetRequests()[0]), "");
    for (const std::string& line : mLog) EXPECT_EQ(line.find("abc"), std::string::npos) << line;
}

TEST_F(OriginRulesTest, MarkupInMemoryKeepsItsCookiesToItself) {
    // The markup claims the address of a real page, but a cookie it sets must not reach the page
    // that the host serves there.
    mEngine->LoadHtml("notice", PageUrl("page.html"));
    Settle(*mEngine);
    mEngine->GetDocument()->SetCookie("a=1");
    EXPECT_EQ(mEngine->GetDocument()->GetCookie(), "a=1");
    EXPECT_EQ(Open(PageUrl("page.html")).GetCookie(), "");
}

TEST_F(OriginRulesTest, ExternalCallsOnlyFromTrustedPages) {
    std::vector<Variant> received;
    com::Ref<web::External> external(web::External::Create());
    // Registered first only to take id 1, so that "Take" gets 2. The lookup below uses "take",
    // which shows that case does not matter.
    external->AddMethod("Ignored", {}, com::VarType::Empty, [](const auto&, Variant*) { return com::S_OK; });
    external->AddMethod("Take", {com::VarType::String, com::VarType::Int, com::VarType::Bool}, com::VarType::Int,
                        [&received](const std::vector<Variant>& args, Variant* result) {
                            received = args;
                            *result = Variant(int32_t{5});
                            return com::S_OK;
                        });
    com::DISPID id = 0;
    EXPECT_EQ(external->GetIDsOfNames("take", &id), com::S_OK);
    EXPECT_EQ(id, 2);

    const std::vector<Variant> args{"x", int32_t{7}, true};
    struct Case {
        std::string url;
        bool inMemory;
        com::HRESULT answer;
    };
    // The fourth case has the same address as the first and differs only in being loaded from
    // memory, so a trusted address alone is not enough.
    const Case cases[] = {
        {PageUrl("page.html"), false, com::S_OK},
        {"file://" + mFolder + "/page.html", false, com::S_OK},
        {ForeignUrl("page.html"), false, com::E_ACCESSDENIED},
        {PageUrl("page.html"), true, com::E_ACCESSDENIED},
        {"about:page", false, com::E_ACCESSDENIED},
    };
    for (const Case& c : cases) {
        received.clear();
        if (c.inMemory) {
            mEngine->LoadHtml("page", c.url);
            Settle(*mEngine);
        } else {
            Open(c.url);
        }
        Variant result;
        EXPECT_EQ(web::CallExternal(*external.Get(), mEngine->GetDocument(), mRules, "Take", args, &result), c.answer)
            << c.url;
        // A refused call must leave no trace: the handler has not run, so received is still empty,
        // and the result is untouched.
        EXPECT_EQ(received, c.answer == com::S_OK ? args : std::vector<Variant>{}) << c.url;
        EXPECT_EQ(result, c.answer == com::S_OK ? Variant(int32_t{5}) : Variant());
    }
    // Without a document there is no origin to judge, and the call is refused.
    EXPECT_EQ(web::CallExternal(*external.Get(), nullptr, mRules, "Take", args, nullptr), com::E_ACCESSDENIED);
    EXPECT_FALSE(mLog.empty());
    Open(PageUrl("page.html"));
    // The page is trusted here, so the call gets past the origin check and fails on the name
    // instead.
    EXPECT_EQ(web::CallExternal(*external.Get(), mEngine->GetDocument(), mRules, "Missing", {}, nullptr),
              com::DISP_E_UNKNOWNNAME);
    EXPECT_EQ(com::ErrorText(com::DISP_E_UNKNOWNNAME), "Unknown name.");
    // A code without a known message gets this fixed text, which is compared letter for letter.
    EXPECT_EQ(com::ErrorText(0x12345), "FormatMessage Netive Error");
}

}  // namespace
