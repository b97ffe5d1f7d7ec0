#include "tools/testservice/web/SitePages.h"

namespace tavlin::testservice {

std::span<const SitePage> SitePages() {
    static constexpr SitePage kPages[] = {
        {"/help", "帮助", "The stand-in service's help page."},
        {"/my_tavlin", "主页", "The member's home page of the stand-in service."},
        {"/my_tavlin/messages", "消息", "No messages in the stand-in service."},
        {"/main/team", "关于", "The team behind the stand-in service."},
        {"/card/make", "贺卡", "Greeting cards are not made in the stand-in service."},
        {"/tournament", "大赛", "No contest runs in the stand-in service."},
    };
    return kPages;
}

}  // namespace tavlin::testservice
