#pragma once

#include <span>
#include <string_view>

namespace tavlin::testservice {

// A page the stand-in web host shows for a path of the site the client opens in the browser.
struct SitePage {
    std::string_view path;
    std::string_view title;
    std::string_view text;
};

std::span<const SitePage> SitePages();

}  // namespace tavlin::testservice
