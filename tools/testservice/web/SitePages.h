#pragma once

#include <span>
#include <string_view>

namespace tavlin::testservice {

// A page the stand-in web host shows for a path of the site: the pages the client opens in the
// browser and the studio's pages. The path is a pattern (a regular expression over the path); the
// body, when given, is the page's markup inside <body>, else a heading and the text.
struct SitePage {
    std::string_view path;
    std::string_view title;
    std::string_view text;
    std::string_view body = {};
};

std::span<const SitePage> SitePages();

}  // namespace tavlin::testservice
