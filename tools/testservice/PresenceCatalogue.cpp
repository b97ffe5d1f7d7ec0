/*
 * Registers on a RecordServer one handler per catalogue request code. A list handler filters the
 * records, cuts out the asked page, and sends back the request's sequence id and filters with the
 * records found. The handlers keep their own copies of the catalogue data, so later changes to the
 * caller's catalogue do not reach them. The server itself is held by reference and must outlive
 * them; it is asked for the scripted result on each request. A scripted failure does not empty a
 * reply: the records are sent along with the result.
 */
#include "tools/testservice/PresenceCatalogue.h"

namespace tavlin::testservice {

void AnswerCatalogue(RecordServer& server, const PresenceCatalogue& c) {
    using P = PresenceProtocol;
    // The six category requests share one record type and differ only in their codes and material
    // kind, so a row here is enough to add another of that shape.
    const struct {
        uint16_t request;
        uint16_t reply;
        int32_t kind;
    } kCategoryRows[] = {
        {P::C_REQ_SCRIPT_CATEGORIES, P::S_RSP_SCRIPT_CATEGORIES, 1},
        {P::C_REQ_ANIMATION_CATEGORIES, P::S_RSP_ANIMATION_CATEGORIES, 2},
        {P::C_REQ_BACKGROUND_CATEGORIES, P::S_RSP_BACKGROUND_CATEGORIES, 3},
        {P::C_REQ_ASPECT_CATEGORIES, P::S_RSP_ASPECT_CATEGORIES, 4},
        {P::C_REQ_BODYCARD_CATEGORIES, P::S_RSP_BODYCARD_CATEGORIES, 5},
        {P::C_REQ_EXPRESSION_CATEGORIES, P::S_RSP_EXPRESSION_CATEGORIES, 8},
    };
    for (const auto& row : kCategoryRows) {
        // Copied out of the row because the handler runs after this table is gone; capturing `row`
        // would leave a dangling reference.
        const auto reply = row.reply;
        const auto request = row.request;
        // Picked once at registration, while the list handlers below filter on each request.
        const std::vector<CategoryData> categories = catalogue::CategoriesOf(c, row.kind);
        server.Answer<CategoriesReq>(request, [&server, request, reply, categories](const CategoriesReq& r) {
            // Here the result comes before the sequence id; most list replies start with the
            // sequence id. The fields are filled by position, so check the order in the record
            // before changing such a line.
            const CategoriesRsp rsp{server.ResultFor(request), r.seqId, categories};
            return std::vector<std::string>{CommandBody().Add(reply, rsp).Bytes()};
        });
    }
    server.Answer<ScriptListReq>(P::C_REQ_SCRIPT_LIST, [&server, c](const ScriptListReq& r) {
        std::vector<ScriptItemInfo> all;
        for (const CatalogueScript& entry : c.scripts) {
            // Category 0 in the request takes the scripts of every category.
            if (r.categoryId == 0 || entry.categoryId == r.categoryId) all.push_back(entry.script);
        }
        ScriptListRsp rsp{r.seqId, server.ResultFor(P::C_REQ_SCRIPT_LIST), r.page, r.categoryId, 0, {}};
        // Page also writes rsp.pageCount, left at 0 above. Pages count from 0: with 5 scripts and
        // a page size of 2 the count is 3, page 2 holds the fifth script and page 3 is empty. A
        // page size of 0 or less gives count 0 and no records.
        rsp.scripts = catalogue::Page(all, r.page, r.pageSize, rsp.pageCount);
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_SCRIPT_LIST, rsp).Bytes()};
    });
    server.Answer<AnimationListReq>(P::C_REQ_ANIMATION_LIST, [&server, c](const AnimationListReq& r) {
        AnimationListRsp rsp{r.seqId,
                             server.ResultFor(P::C_REQ_ANIMATION_LIST),
                             r.categoryId,
                             r.subCategoryId,
                             r.bodyType,
                             r.page,
                             0,
                             {}};
        // For body type 1, Select keeps items marked 1 or 0 and drops those marked 2; body type 0
        // in the request drops none.
        rsp.itemInfos = catalogue::Page(catalogue::Select(c, 2, r.categoryId, r.subCategoryId, r.bodyType),
                                        r.page, r.pageSize, rsp.pageCount);
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_ANIMATION_LIST, rsp).Bytes()};
    });
    server.Answer<BackgroundListReq>(P::C_REQ_BACKGROUND_LIST, [&server, c](const BackgroundListReq& r) {
        BackgroundListRsp rsp{r.seqId, server.ResultFor(P::C_REQ_BACKGROUND_LIST), r.categoryId, r.page, 0,
                              {}};
        // Zeros switch off the sub-category and body type filters, which this request does not
        // use.
        rsp.itemInfos =
            catalogue::Page(catalogue::Select(c, 3, r.categoryId, 0, 0), r.page, r.pageSize, rsp.pageCount);
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_BACKGROUND_LIST, rsp).Bytes()};
    });
    server.Answer<AspectListReq>(P::C_REQ_ASPECT_LIST, [&server, c](const AspectListReq& r) {
        AspectListRsp rsp{r.seqId,
                          server.ResultFor(P::C_REQ_ASPECT_LIST),
                          r.categoryId,
                          r.subCategoryId,
                          r.bodyType,
                          r.page,
                          0,
                          {}};
        rsp.itemInfos = catalogue::Page(catalogue::Select(c, 4, r.categoryId, r.subCategoryId, r.bodyType),
                                        r.page, r.pageSize, rsp.pageCount);
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_ASPECT_LIST, rsp).Bytes()};
    });
    server.Answer<BodycardListReq>(P::C_REQ_BODYCARD_LIST, [&server, c](const BodycardListReq& r) {
        BodycardListRsp rsp{
            r.seqId, server.ResultFor(P::C_REQ_BODYCARD_LIST), r.categoryId, r.subCategoryId, r.page, 0, {}};
        // Cards are listed whatever their body type, since 0 is passed for it.
        rsp.itemInfos = catalogue::Page(catalogue::Select(c, 5, r.categoryId, r.subCategoryId, 0), r.page,
                                        r.pageSize, rsp.pageCount);
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_BODYCARD_LIST, rsp).Bytes()};
    });
    server.Answer<FaceListReq>(P::C_REQ_FACE_LIST, [&server, c](const FaceListReq& r) {
        FaceListRsp rsp{server.ResultFor(P::C_REQ_FACE_LIST), r.seqId, r.bodyType, r.page, 0, {}};
        // Faces are chosen by body type alone, across all categories.
        rsp.itemInfos =
            catalogue::Page(catalogue::Select(c, 6, 0, 0, r.bodyType), r.page, r.pageSize, rsp.pageCount);
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_FACE_LIST, rsp).Bytes()};
    });
    server.Answer<ExpressionListReq>(P::C_REQ_EXPRESSION_LIST, [&server, c](const ExpressionListReq& r) {
        ExpressionListRsp rsp{
            r.seqId, server.ResultFor(P::C_REQ_EXPRESSION_LIST), r.categoryId, r.bodyType, r.page, 0, {}};
        // The sub-category plays no part for expressions.
        rsp.itemInfos = catalogue::Page(catalogue::Select(c, 8, r.categoryId, 0, r.bodyType), r.page,
                                        r.pageSize, rsp.pageCount);
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_EXPRESSION_LIST, rsp).Bytes()};
    });
    server.Answer<AspectPackReq>(P::C_REQ_ASPECT_PACK, [&server, c](const AspectPackReq& r) {
        std::vector<PackItem> shown;
        for (const PackItem& entry : c.packAspects) {
            // Filtering comes before paging, so the page count covers only the items shown. Filter
            // 0 keeps the disabled ones too. The request's body type is merely sent back; usable
            // alone decides.
            if (r.filter == 0 || entry.usable != 0) shown.push_back(entry);
        }
        AspectPackRsp rsp{
            r.seqId, server.ResultFor(P::C_REQ_ASPECT_PACK), r.page, 0, r.filter, r.bodyType, {}, {}};
        // The two lists run in parallel: values[i] tells whether itemInfos[i] is usable, so both
        // must grow together.
        for (const PackItem& entry : catalogue::Page(shown, r.page, r.pageSize, rsp.pageCount)) {
            rsp.itemInfos.push_back(entry.item);
            rsp.values.push_back(entry.usable);
        }
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_ASPECT_PACK, rsp).Bytes()};
    });
    server.Answer<BodycardPackReq>(P::C_REQ_BODYCARD_PACK, [&server, c](const BodycardPackReq& r) {
        BodycardPackRsp rsp{r.seqId, server.ResultFor(P::C_REQ_BODYCARD_PACK), r.page, 0, {}};
        // The cards are paged as they stand, without a filter.
        rsp.itemInfos = catalogue::Page(c.packBodyCards, r.page, r.pageSize, rsp.pageCount);
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_BODYCARD_PACK, rsp).Bytes()};
    });
    server.Answer<IntroReq>(P::C_REQ_INTRO, [&server, c](const IntroReq& r) {
        IntroRsp rsp{r.seqId, server.ResultFor(P::C_REQ_INTRO), {}};
        // The first introduction with the id wins.
        const auto found = std::find_if(c.intros.begin(), c.intros.end(),
                                        [&](const IntroInfo& intro) { return intro.id == r.introId; });
        if (found != c.intros.end()) {
            rsp.introInfo = *found;
        } else {
            // An unknown id replaces the scripted result with 1, and the reply still names the id
            // asked for.
            rsp.result = 1;
            rsp.introInfo.id = r.introId;
        }
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_INTRO, rsp).Bytes()};
    });
}

}  // namespace tavlin::testservice
