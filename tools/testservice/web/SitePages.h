#pragma once

#include <span>
#include <string_view>

namespace tavlin::testservice {

// A page the stand-in web host shows for a path of the site: the pages the client opens in the
// browser and the studio's pages. The path is a pattern (a regular expression over the path); the
// body, when given, is the page's markup inside <body>, else a heading and the text. kMemberMark in a
// body stands for the signed-in member's account id.
struct SitePage {
    std::string_view path;
    std::string_view title;
    std::string_view text;
    std::string_view body = {};
};

inline constexpr std::string_view kMemberMark = "{member}";

std::span<const SitePage> SitePages();

}  // namespace tavlin::testservice
