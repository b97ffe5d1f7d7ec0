#pragma once

#include <string>

#include "library/client/net/UploadCallback.h"

namespace tavlin {

class TvThreadManager;

// Reports to the service that the client runs for a user who has not signed in from it yet. The
// per-user registry value "FirstOpen" under "Software\Tavlin\Client" records a sign-in; the report
// carries an install id, a random id kept in the user's data folder. The reply is ignored.
class FirstOpen : public UploadCallbackListener {
public:
    static constexpr const char* kKey = "Software\\Tavlin\\Client";
    static constexpr const char* kValue = "FirstOpen";
    static constexpr const char* kInstallIdFile = "install_id";

    FirstOpen(TvThreadManager& manager, std::string userDataFolder);

    // Report and Mark on the application's first-start report; nothing when it has none.
    static void ReportFirstOpen();
    static void MarkOpened();

    // Called each time the login page has loaded: uploads the report until a sign-in is marked.
    void Report();
    // Uploads the report with the given id whether or not a sign-in is marked.
    void ReportId(const std::string& id);
    // Called when the sign-in to the presence server has succeeded.
    void Mark();
    bool IsFirstOpen() const;
    // The install id, made and kept on first use; empty when it can be neither read nor kept.
    std::string GetInstallId() const;

    void OnBeforeUpload(int32_t) override {}
    void OnUploading(int32_t) override {}
    void OnAfterUpload(const std::string&) override {}
    void OnInterrupt() override {}
    void OnUploadFailed(const std::string&) override {}

private:
    TvThreadManager& mManager;
    std::string mUserDataFolder;
};

}  // namespace tavlin
