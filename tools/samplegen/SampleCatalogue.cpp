#include "tools/samplegen/SampleCatalogue.h"

#include <sstream>
#include <utility>

#include "tools/samplegen/SampleThumbnails.h"

namespace samplegen {

namespace {

struct Listing {
    int kind = 0;
    int category = 0;
    int sub = 0;
    int bodyType = 0;
    int intro = 0;
};

// Where an item is listed by its type and part; kind 0: not in the shop (the figure's own parts).
Listing ListingOf(const CatalogueSource& item) {
    switch (item.itemType) {
        case 2:  // dress-up items by part
            switch (item.part) {
                case 30: return {4, 1, 11, 0, 9};
                case 33: return {4, 1, 12, 0, 0};
                case 32: return {4, 2, 0, 0, 0};
                case 34: return {4, 3, 31, 0, 10};
                case 35: return {4, 3, 32, 0, 0};
                case 36: return {4, 3, 33, 0, 0};
                default: return {};
            }
        case 1:  // faces made from a photo, for the body their name begins with
            return item.part == 13 ? Listing{6, 0, 0, item.name.rfind("f", 0) == 0 ? 1 : 2, 0} : Listing{};
        case 3:  // motions
            return {2, item.name == "idle" || item.name == "walk" ? 20 : 21, 0, 0, 0};
        case 7:  // faces, for the body their name begins with
            return {6, 0, 0, item.name.rfind("f", 0) == 0 ? 1 : 2, 0};
        case 6:  // transform cards; the default body cards are not sold
            return item.name.rfind("card", 0) == 0 ? Listing{5, 41, 0, 0, 0} : Listing{};
        default: return {};  // picture effects (type 9) are a pet message's, not the studio's
    }
}

// The name the shop, the backpack and the save box show for an item: what its picture shows.
std::string ShownName(const std::string& name) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"fbody", "女孩身体"},    {"fskin", "女孩肤色"},      {"fhead", "女孩头型"},      {"fhair", "女孩发型"},
        {"fbasetop", "女孩内衣"}, {"fbasebottom", "女孩短裤"}, {"mbody", "男孩身体"},      {"mskin", "男孩肤色"},
        {"mhead", "男孩头型"},    {"mhair", "男孩发型"},      {"mbasetop", "男孩内衣"},   {"mbasebottom", "男孩短裤"},
        {"hat01", "红帽子"},      {"top01", "条纹上衣"},      {"trousers01", "蓝色长裤"}, {"skirt01", "粉色格子裙"},
        {"shoes01", "棕色皮鞋"},  {"suit01", "绿色西装"},     {"glasses01", "黑框眼镜"},  {"suit01top", "西装上衣"},
        {"suit01pants", "西装长裤"}, {"idle", "站一站"},      {"wave", "挥挥手"},         {"walk", "散散步"},
        {"dance", "跳个舞"},      {"prop01", "小黄旗"},       {"fface01", "甜甜笑脸"},    {"mface01", "阳光笑脸"},
        {"fface02", "眯眼笑脸"},  {"mface02", "酷酷的脸"},    {"mass01", "绿色光点"},     {"effect01", "金色星光"},
        {"fcard", "女孩"},        {"mcard", "男孩"},          {"card01", "西装绅士"},     {"fphotoface", "照片换脸"},
        {"mphotoface", "照片换脸"},
    };
    for (const auto& [item, shown] : kNames) {
        if (name == item) return shown;
    }
    return name;
}

}  // namespace

std::string CatalogueIni(const std::vector<CatalogueSource>& items) {
    std::ostringstream out;
    out << "; The studio catalogue of the stand-in service over the sample items.\n"
        << "\n[categories]\n"
        << "kind1=1,0,0,故事|2,0,0,节日\n"
        << "kind2=20,0,0,日常|21,0,0,舞蹈\n"
        << "kind3=30,0,0,风景\n"
        << "kind4=1,0,1,上装|11,1,2,上衣|12,1,3,套装|2,0,4,下装|3,0,5,配饰|31,3,6,帽子|32,3,7,鞋子|33,3,8,眼镜\n"
        << "kind5=41,0,0,人物|40,0,0,动物\n"
        << "kind8=50,0,0,动作表情\n"
        << "\n[listing]\n";
    int count = 0;
    std::ostringstream listed;
    for (const CatalogueSource& item : items) {
        const Listing at = ListingOf(item);
        if (at.kind == 0) continue;
        listed << "item" << ++count << "=" << item.name << "," << at.kind << "," << at.category << "," << at.sub << ","
               << at.bodyType << "," << at.intro << "," << ShownName(item.name) << "\n";
    }
    // An expression is a short motion of the figure: the lively motions are the expressions too.
    for (const char* motion : {"wave", "dance"}) {
        listed << "item" << ++count << "=" << motion << ",8,50,0,0,0," << ShownName(motion) << "\n";
    }
    out << "count=" << count << "\n" << listed.str();
    out << "\n[scripts]\ncount=3\n"
        << "script1=501,1,公园散步\n"
        << "script2=502,1,生日派对\n"
        << "script3=503,2,新年快乐\n"
        << "\n[intros]\ncount=10\n"
        << "intro1=1,上装,从衬衫到套装，一年四季的上衣都在这里。,1" << IntroPicturePath("top01") << ",查看全部,/shop/aspect/1\n"
        << "intro2=2,上衣,轻松日常的上衣。,,查看上衣,/shop/aspect/11\n"
        << "intro3=3,套装,一件就能换好整身造型。,1" << IntroPicturePath("suit01") << ",查看套装,/shop/aspect/12\n"
        << "intro4=4,下装,裤子和裙子。,,查看下装,/shop/aspect/2\n"
        << "intro5=5,配饰,帽子、鞋子和眼镜，让造型更完整。,,查看配饰,/shop/aspect/3\n"
        << "intro6=6,帽子,遮阳又好看。,,查看帽子,/shop/aspect/31\n"
        << "intro7=7,鞋子,走到哪里都舒服。,,查看鞋子,/shop/aspect/32\n"
        << "intro8=8,眼镜,看得更清楚。,,查看眼镜,/shop/aspect/33\n"
        << "intro9=9,条纹上衣,春天最受欢迎的上衣。,1" << IntroPicturePath("top01") << ",去看看,/shop/item/top01\n"
        << "intro10=10,红帽子,出门做客的好搭档。,1" << IntroPicturePath("hat01") << ",去看看,/shop/item/hat01\n"
        << "\n[backpack]\n"
        << "aspects=top01:1,skirt01:1,hat01:1,glasses01:1,trousers01:0\n"
        << "bodycards=\n"
        << "\n[names]\n";
    for (const CatalogueSource& item : items) out << item.name << "=" << ShownName(item.name) << "\n";
    return out.str();
}

std::vector<std::string> IntroPictureItems() { return {"top01", "suit01", "hat01"}; }

}  // namespace samplegen
