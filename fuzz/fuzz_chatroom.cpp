// Chat server bodies: any bytes walked as commands, decoded by the chat link and handed to the chat
// session and its room (members, leaves, lines, clearing), on a headless screen with the desktop
// figures' logic but no figures drawn. Nothing the server says may crash the room or leave it in a
// state the session cannot end.
#include <ace/Message_Block.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "library/client/chat/ChatHandler.h"
#include "library/client/chat/ChatMessageLogger.h"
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

}  // namespace

// Font lookups keep their caches for the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
        resources::RegisterProgramResources();
        ui::SetStringLanguage(ui::kLanguageChinese);
        Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
        Helper::Hooks().promptBox = [](const std::string&, win::HWND, bool, uint32_t) {};
        return true;
    }();
    (void)ready;
    test::TestApplication app;
    DesktopLogic::Instance()->Init();
    ChatMessageLogger::Create();
    {
        ChatHandler handler;
        handler.Init();
        LoginAnswer login;
        app.dispatcher.Register(EventType::Logic, &login);
        ChatHostInf host{"127.0.0.1", 1, "key", 1};
        app.dispatcher.Send(MakeNetworkEvent(NEC::ChatHost, &host));
        app.dispatcher.Send(MakeNetworkEvent(NEC::ChatConnected, int32_t{1}));
        int32_t seqId = login.seqId;
        int32_t result = 0;
        app.dispatcher.Send(MakeNetworkEvent(NEC::LoginChat, {}, &seqId, &result));

        FuzzLink link(app.dispatcher);
        ACE_Message_Block body(size + 1);
        body.copy(reinterpret_cast<const char*>(data), size);
        WalkCommands(body, [&](uint16_t code, ACE_InputCDR& in) { link.DoExecuteCommand(code, in); });
        app.Tick(1000);
        app.dispatcher.DispatchAll();
        handler.Fini();
        app.dispatcher.UnregisterAll(&login);
    }
    ChatMessageLogger::Destroy();
    DesktopLogic::Fini();
    for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
    return 0;
}
