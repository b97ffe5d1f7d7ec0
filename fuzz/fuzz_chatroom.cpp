// Chat server bodies: any bytes walked as commands, decoded by the chat link and handed to the chat
// session and its room (members, leaves, lines, clearing), on a headless screen with the desktop
// figures' logic but no figures drawn. Nothing the server says may crash the room or leave it in a
// state the session cannot end. The session is set up once. Each input starts in a room as a login
// leaves it: after an input the members leave as the server says so and the log is cleared; a room
// that is not then as new (or is gone) is ended by a lost link and the next input logs in again.
#include <ace/Message_Block.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/client/chat/ChatBubbleWndLogic.h"
#include "library/client/chat/ChatHandler.h"
#include "library/client/chat/ChatInputWnd.h"
#include "library/client/chat/ChatLogic.h"
#include "library/client/chat/ChatMessageLogger.h"
#include "library/client/chat/Room.h"
#include "library/client/desktop/DesktopLogic.h"
#include "library/client/net/ChatLinkman.h"
#include "library/client/net/ChatRecords.h"
#include "library/client/net/CommandWalk.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceResponses.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tavlin_client/resources/ProgramResources.h"
#include "tests/library/common/TestApplication.h"

namespace {

using namespace tavlin;

// The chat link's decoding, reached from outside.
class FuzzLink : public ChatLinkman {
public:
    using ChatLinkman::ChatLinkman;
    using ChatLinkman::DoExecuteCommand;
};

// Logs in the way the session does, answering its own login request.
struct LoginAnswer : IEventHandler {
    void Handle(Event* event) override {
        if (event->GetType() == EventType::Logic && event->GetCode() == LEC::LoginChat) {
            seqId = PointerParam<LoginChatReq>(event->GetUserData())->seqId;
        }
    }
    int32_t seqId = 0;
};

// Request ids start here in every input, so that an input's replies name the same requests each time.
constexpr int32_t kFirstSeqId = 1000;

// The screen, the strings, the desktop figures' logic, the chat log and the chat session, made once
// for the life of the process.
struct Session {
    Session() {
        win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
        resources::RegisterProgramResources();
        ui::SetStringLanguage(ui::kLanguageChinese);
        Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
        Helper::Hooks().promptBox = [](const std::string&, win::HWND, bool, uint32_t) {};
        DesktopLogic::Instance()->Init();
        ChatMessageLogger::Create();
        handler.Init();
        app.dispatcher.Register(EventType::Logic, &login);
    }
    ChatLogic* Room() { return dynamic_cast<ChatLogic*>(handler.GetRoom()); }

    // The room of a login, entered when there is none.
    ChatLogic& Enter() {
        if (ChatLogic* room = Room()) return *room;
        ChatHostInf host{"127.0.0.1", 1, "key", 1};
        app.dispatcher.Send(MakeNetworkEvent(NEC::ChatHost, &host));
        app.dispatcher.Send(MakeNetworkEvent(NEC::ChatConnected, int32_t{1}));
        int32_t seqId = login.seqId;
        int32_t result = 0;
        app.dispatcher.Send(MakeNetworkEvent(NEC::LoginChat, {}, &seqId, &result));
        ChatLogic* room = Room();
        if (room == nullptr) __builtin_trap();
        windows = win::GetTopLevelWindows().size();
        return *room;
    }

    // The members leave, the room's notice is undone and the log cleared; false when the room is
    // not then as a login leaves it.
    bool Renew(ChatLogic& room) {
        std::vector<int32_t> ids;
        room.GetRoom().GetPlayerIds(ids);
        for (int32_t userId : ids) {
            PlayerLeaveInf leave{userId};
            app.dispatcher.Send(MakeNetworkEvent(NEC::PlayerLeave, &leave));
        }
        RoomInf notice;
        app.dispatcher.Send(MakeNetworkEvent(NEC::RoomInfo, &notice));
        for (int i = 0; i < 100 && room.GetBubbles().GetBubbleCount() > 0; ++i) app.Tick(1000);
        app.dispatcher.DispatchAll();
        room.ClearSeqIds();
        ChatMessageLogger::GetInstance()->ClearAll();
        std::vector<int32_t> figures;
        DesktopLogic::Instance()->GetPlayerIds(figures);
        ids.clear();
        room.GetRoom().GetPlayerIds(ids);
        ChatInputWnd* input = room.GetInputWnd();
        return ids.empty() && figures.empty() && room.GetRoomId() == 0 && room.GetRoom().GetName().empty() &&
               room.GetBubbles().GetBubbleCount() == 0 && room.GetMessageWnd() == nullptr &&
               room.GetChatAnimations().empty() && room.IsChatVisible() && input != nullptr &&
               input->GetPlayerList().GetCount() == 1 && input->GetSelectedPlayerId() == 0 &&
               win::GetTopLevelWindows().size() == windows;
    }

    // The link is lost: the session ends its room and forgets its host.
    void End() {
        app.dispatcher.Send(MakeNetworkEvent(NEC::ChatDisconnected));
        app.dispatcher.DispatchAll();
        ChatMessageLogger::GetInstance()->ClearAll();
        std::vector<int32_t> figures;
        DesktopLogic::Instance()->GetPlayerIds(figures);
        if (Room() != nullptr || handler.GetLoginStatus() != 0 || !figures.empty() ||
            !win::GetTopLevelWindows().empty())
            __builtin_trap();
    }

    test::TestApplication app;
    ChatHandler handler;
    LoginAnswer login;
    size_t windows = 0;  // top-level windows of a room just entered
};

}  // namespace

// Font lookups keep their caches for the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Session& session = *new Session;
    test::TestApplication& app = session.app;
    session.Enter();
    app.nextSeqId = kFirstSeqId;

    FuzzLink link(app.dispatcher);
    ACE_Message_Block body(size + 1);
    body.copy(reinterpret_cast<const char*>(data), size);
    WalkCommands(body, [&](uint16_t code, ACE_InputCDR& in) { link.DoExecuteCommand(code, in); });
    app.Tick(1000);
    app.dispatcher.DispatchAll();

    ChatLogic* room = session.Room();
    if (room == nullptr || !session.Renew(*room)) session.End();
    return 0;
}
