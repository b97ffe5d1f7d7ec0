/*
 * Sets up the presence server: the constructor registers a handler for each request code, then
 * adds the catalogue and shop handlers. Handlers hold copies of the script, so its values are
 * fixed at construction. What may change while the server runs (sign-in rules, shop state,
 * invitation room, last inviter, script result) is reached through shared pointers that the
 * handlers copy. A handler returns the bodies to send, in order; an empty list sends no answer.
 */
#include "tools/testservice/PresenceServer.h"

namespace tavlin::testservice {

// The script result goes into a shared atomic, so the handler that reads it sees later changes to
// it, unlike the rest of the script.
PresenceServer::PresenceServer(const PresenceScript& script)
    : mScriptResult(std::make_shared<std::atomic<int32_t>>(script.scriptResult)) {
    using P = PresenceProtocol;
    Answer<LoginPresenceReq>(
        P::C_REQ_LOGIN_PRESENCE, [script, rules = mSignIn](const LoginPresenceReq& request) {
            // The account must match in either case; the session id may be the scripted one or one
            // the sign-in rules accept.
            bool known = request.accountId == script.accountId &&
                         (request.sessionId == script.sessionId || rules->Accepts(request.sessionId));
            // Refuse is asked only for a login that would otherwise pass, so a wrong account or
            // session never reaches it.
            if (known && rules->Refuse()) known = false;
            const LoginPresenceRsp reply{known ? 0 : 1, 0};
            return std::vector<std::string>{CommandBody().Add(P::S_RSP_LOGIN_PRESENCE, reply).Bytes()};
        });
    Answer<DomainReq>(P::C_REQ_DOMAIN, [script](const DomainReq&) {
        return std::vector<std::string>{CommandBody()
                                            .Add(P::S_RSP_DOMAIN, script.domain)
                                            .Add(P::S_INF_VERSION, VersionInf{script.version})
                                            .Bytes()};
    });
    // Must be made before the handlers below are registered: they copy the pointer at that moment
    // and would otherwise keep a null one.
    mShop = std::make_shared<MemberShop>(script.shop);
    Expect(P::C_REQ_ROLE, [script, memberShop = mShop](const std::string&) {
        RoleInfo role = script.role;
        UpdateCoinsTokenInf balance = script.coinsToken;
        if (script.followsShop) {
            // The charge is the difference to the shop's starting points: 1000 at the start and
            // 800 now make 200 spent, and a token of 1000 goes out as 800. Coins are not adjusted.
            const int32_t spent = script.shop.points - memberShop->Get().points;
            // Role and balance record lose the same amount, so they stay in step if the script
            // starts them equal. Both are copies; the script keeps its starting values, and the
            // next request counts from them again.
            role.token -= spent;
            balance.token -= spent;
        }
        std::vector<std::string> bodies{CommandBody()
                                            .Add(P::S_INF_ROLE, RoleInf{role})
                                            .Add(P::S_INF_ONLINE_PARAM, script.onlineParam)
                                            .Add(P::S_INF_UPDATE_COINS_TOKEN, balance)
                                            .Bytes()};
        // The pets travel in a second body after the role, and not at all when the script has
        // none.
        if (!script.pets.empty())
            bodies.push_back(CommandBody().Add(P::S_INF_PET_LIST, PetListInf{script.pets}).Bytes());
        return bodies;
    });
    Expect(P::C_REQ_USING_ITEMS, [script, memberShop = mShop](const std::string&) {
        // With followsShop the outfit is the one the shop holds now, so a change of clothes there
        // shows up at the next request.
        const std::vector<ItemInfo> worn = script.followsShop ? memberShop->Get().outfit : script.usingItems;
        return std::vector<std::string>{CommandBody().Add(P::S_INF_USING_ITEMS, UsingItemsInf{worn}).Bytes()};
    });
    Answer<IdleAnimationReq>(P::C_REQ_GET_IDLE_ANIMATION, [script](const IdleAnimationReq&) {
        const IdleAnimationRsp reply{script.idleAnimations.basic, script.idleAnimations.extras};
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_GET_IDLE_ANIMATION, reply).Bytes()};
    });
    Answer<PlayerIdleAnimationReq>(
        P::C_REQ_PLAYER_IDLE_ANIMATION, [script](const PlayerIdleAnimationReq& request) {
            // The default is success with the member's own idle animations; an entry for this
            // exact pair of user and body card replaces it whole.
            MemberIdleScript answer{0, false, script.idleAnimations};
            const auto found = script.memberIdles.find({request.userId, request.bodyCardId});
            if (found != script.memberIdles.end()) answer = found->second;
            // A silent entry leaves the request without a reply.
            if (answer.silent) return std::vector<std::string>{};
            const PlayerIdleAnimationRsp reply{request.seqId,           answer.result,
                                               request.userId,          request.bodyCardId,
                                               answer.animations.basic, answer.animations.extras};
            return std::vector<std::string>{CommandBody().Add(P::S_RSP_PLAYER_IDLE_ANIMATION, reply).Bytes()};
        });
    Answer<PlayerUsingItemReq>(P::C_REQ_PLAYER_USING_ITEMS_LIST, [script](const PlayerUsingItemReq& request) {
        PlayerUsingItemRsp reply;
        reply.seqId = request.seqId;
        for (const int32_t userId : request.userIds) {
            // Users without a scripted outfit are left out, so the reply may hold fewer players
            // than ids asked for.
            const auto found = script.memberOutfits.find(userId);
            if (found != script.memberOutfits.end())
                reply.players.push_back(PlayerItems{userId, found->second});
        }
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_PLAYER_USING_ITEMS_LIST, reply).Bytes()};
    });
    // The balance falls by what the shop has charged since the start.
    Answer<TokenReq>(P::C_REQ_TOKEN, [script, memberShop = mShop](const TokenReq& request) {
        if (!script.answersToken) return std::vector<std::string>{};
        // Applies whether or not followsShop is set, unlike in the role handler.
        const int32_t spent = script.shop.points - memberShop->Get().points;
        const TokenRsp reply{request.seqId, script.tokenResult, script.token - spent};
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_TOKEN, reply).Bytes()};
    });
    Answer<ItemInfoListReq>(P::C_REQ_ITEM_INFO_LIST, [script](const ItemInfoListReq& request) {
        ItemInfoListRsp reply;
        reply.seqId = request.seqId;
        // Records follow the order of the ids asked for. An unknown id adds nothing, and items
        // sharing a template id are all added.
        for (const int32_t id : request.itemIds) {
            for (const ItemInfo& item : script.items) {
                if (item.GetTemplateId() == id) reply.itemInfos.push_back(item);
            }
        }
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_ITEM_INFO_LIST, reply).Bytes()};
    });
    // An invitation the member sends is answered at once; accepted, it brings the invitation room's
    // chat host, as an accepted invitation to the member does.
    Answer<ClientQueryChatReq>(P::C_REQ_QUERY_CHAT, [script, room = mInvitationRoom, inviter = mLastInviter](
                                                        const ClientQueryChatReq& request) {
        ServerQueryChatRsp reply;
        reply.userId = request.inviteeId;
        reply.result = script.queryChatResult;
        reply.seqId = request.seqId;
        const std::optional<ServerQueryChatReq> known = inviter->Get();
        // The name is filled in only when the invitee is the one who last invited the member:
        // after an invitation from 2000 named "ana", inviting 2000 back answers with "ana".
        if (known && known->inviterId == request.inviteeId) reply.secondName = known->inviterName;
        std::vector<std::string> answers{CommandBody().Add(P::S_RSP_QUERY_CHAT, reply).Bytes()};
        const std::optional<ChatHostInf> host = room->Get();
        // The host follows the reply as a body of its own, and only if the invitation succeeded
        // and a room has been set.
        if (reply.result == 0 && host) answers.push_back(CommandBody().Add(P::S_INF_CHAT_HOST, *host).Bytes());
        return answers;
    });
    // An accepted invitation brings the room's chat host.
    Answer<ClientQueryChatRsp>(
        P::C_RSP_QUERY_CHAT, [room = mInvitationRoom](const ClientQueryChatRsp& reply) {
            std::optional<ChatHostInf> host = room->Get();
            // A declined invitation, or one with no room set, gets no answer.
            if (reply.result != 0 || !host) return std::vector<std::string>{};
            return std::vector<std::string>{CommandBody().Add(P::S_INF_CHAT_HOST, *host).Bytes()};
        });
    Answer<CancelQueryChatReq>(P::C_REQ_CANCEL_QUERY_CHAT, [script](const CancelQueryChatReq& request) {
        const CancelQueryChatRsp reply{request.inviteeId, script.cancelQueryChatResult};
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_CANCEL_QUERY_CHAT, reply).Bytes()};
    });
    Answer<ChatAnimationsReq>(P::C_REQ_CHAT_ANIMATIONS, [script](const ChatAnimationsReq& request) {
        const ChatAnimationsRsp reply{0, request.seqId, script.chatAnimations, script.pairedChatAnimations};
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_CHAT_ANIMATIONS, reply).Bytes()};
    });
    Answer<UseScriptReq>(P::C_REQ_USE_SCRIPT, [script, result = mScriptResult](const UseScriptReq&) {
        UseScriptRsp reply;
        // Read on each request, so a result changed between two requests counts for the second.
        reply.result = result->load();
        // A failed request carries no file name.
        if (reply.result == 0) reply.file = script.scriptFile;
        return std::vector<std::string>{CommandBody().Add(P::S_RSP_USE_SCRIPT, reply).Bytes()};
    });
    // These handlers keep a reference to this server and their own copies of the catalogue.
    AnswerCatalogue(*this, script.catalogue);
    // Finds the item for a template id, searching the script's items before the catalogue, so an
    // item in both comes from the script. The pointer leads into the script copy held by this
    // lambda and is good only as long as that copy lives; null means neither lists the template.
    AnswerShop(*this, mShop, [script](int32_t templateId) -> const ItemInfo* {
        if (const ItemInfo* item = shop::FindTemplate(script.items, templateId)) return item;
        for (const CatalogueItem& entry : script.catalogue.items) {
            if (entry.item.templateId == templateId) return &entry.item;
        }
        return nullptr;
    });
}

}  // namespace tavlin::testservice
