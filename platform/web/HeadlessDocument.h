#pragma once

#include <string>

#include "platform/web/CookieJar.h"
#include "platform/web/Engine.h"

namespace web {

// A loaded page of the headless engine: its address, markup and cookies; a script object only
// when a test gives it one.
class HeadlessDocument : public Document {
public:
    HeadlessDocument(std::string url, std::string html, bool inMemory, CookieJar& cookies);

    const std::string& GetUrl() const override { return mUrl; }
    bool IsInMemory() const override { return mInMemory; }
    std::string GetCookie() const override;
    void SetCookie(const std::string& cookie) override;
    com::Dispatch* GetScript() override { return mScript.Get(); }

    const std::string& GetHtml() const { return mHtml; }
    void SetScript(com::Dispatch* script);

private:
    std::string mUrl;
    std::string mHtml;
    bool mInMemory;
    std::string mCookieKey;
    CookieJar& mCookies;
    com::Ref<com::Dispatch> mScript;
};

}  // namespace web
