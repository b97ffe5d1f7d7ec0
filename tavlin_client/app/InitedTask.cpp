/*
 * Prepares the resource folders and then chooses between the login window and a direct connection.
 * Execute supplies the process's command line, and OnCommandConnectPresence reads the session from
 * it and calls one of the two actions given at construction.
 */
#include "tavlin_client/app/InitedTask.h"

#include <cstdlib>

#include "library/client/resource/DirectoryManager.h"
#include "library/common/Assert.h"
#include "library/common/CommandLine.h"
#include "library/common/ConfigInstance.h"
#include "library/common/KeyValueParams.h"
#include "library/common/Logger.h"
#include "library/common/PerformanceMonitor.h"
#include "library/common/SecretText.h"
#include "library/common/SingleInstance.h"
#include "library/common/UserInfo.h"

namespace tavlin {

int32_t InitedTask::Execute(int32_t, uint32_t, uint32_t, int32_t) {
    TV_PROFILE_NAMED("tavlin::InitedTask::Execute");
    if (DirectoryManager* directories = DirectoryManager::GetInstance()) directories->CreateDirectories();
    const IniConfig* store = gSysCfg;
    if (store && store->GetBool("DebugOption", "ClientTest", false)) return 0;
    const CommandLine* processLine = SingleInstance::GetCommandLine();
    // With no stored command line an empty one is used, which leads to the login window.
    const CommandLine commandLine = processLine ? *processLine : CommandLine();
    OnCommandConnectPresence(commandLine);
    return 0;
}

void InitedTask::OnCommandConnectPresence(const CommandLine& commandLine) {
    const std::string& host = commandLine.GetOption("host");
    const std::string& port = commandLine.GetOption("port");
    const std::string& account_id = commandLine.GetOption("account_id");
    const std::string& session_id = commandLine.GetOption("session_id");
    const std::string& paramsText = commandLine.GetOption("params");

    KeyValueParams params;
    if (!params.Parse(paramsText, '=', ',', '\\')) {
        TV_LOG_ERROR("parse params fail " << paramsText);
        TV_ASSERT(0 && "parse params fail ");
    }
    UserInfo& user = UserInfo::GetInstance();
    // Set before the choice below, so the domain also applies when the login window is shown.
    user.mLoginDomainId = params.GetInt("domain_id");
    // The session id grants access to the account, so it reaches the log only in redacted form.
    TV_LOG_DEBUG(TV_NV(host) << TV_NV(port) << TV_NV(account_id)
                             << FormatNameValue("session_id", RedactSecret(session_id)));

    if (host.empty() || port.empty() || account_id.empty() || session_id.empty()) {
        if (mActions.showLogin) mActions.showLogin();
        return;
    }
    CommandLineSession session;
    // atoi gives 0 for text that is not a number, and such a value is still passed on.
    session.accountId = std::atoi(account_id.c_str());
    session.sessionId = session_id;
    session.host = host;
    session.port = std::atoi(port.c_str());
    session.domainId = user.mLoginDomainId;
    if (mActions.connect) mActions.connect(session);
    // Reached only when connecting, and after the connect action has returned, so that action
    // cannot rely on this name. An absent name keeps the present one.
    const std::string& accountName = params.GetString("account_name");
    if (!accountName.empty()) user.mAccountName = accountName;
}

}  // namespace tavlin
