#include "platform/web/HeadlessDocument.h"

namespace web {

HeadlessDocument::HeadlessDocument(std::string url, std::string html, bool inMemory, CookieJar& cookies)
    : mUrl(std::move(url)),
      mHtml(std::move(html)),
      mInMemory(inMemory),
      // Markup held in memory keeps its cookies to itself, whatever its base address.
      mCookieKey(inMemory ? "memory:" + mUrl : CookieKeyOf(mUrl)),
      mCookies(cookies) {}

std::string HeadlessDocument::GetCookie() const {
    return mCookies.Get(mCookieKey);
}

void HeadlessDocument::SetCookie(const std::string& cookie) {
    mCookies.Set(mCookieKey, cookie);
}

void HeadlessDocument::SetScript(com::Dispatch* script) {
    if (script) script->AddRef();
    mScript = com::Ref<com::Dispatch>(script);
}

}  // namespace web
