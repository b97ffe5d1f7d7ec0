#include "webadapter/ServerRegistration.h"

#include "webadapter/WebAdapterIds.h"

namespace tavlin {

std::vector<com::RegistryRecord> WebAdapterRecords(const std::string& libraryPath) {
    com::ServerClass server;
    server.clsid = CLSID_WebAdapter;
    server.appId = LIBID_TavlinLib;
    server.libId = LIBID_TavlinLib;
    server.libraryName = kLibraryName;
    server.typeLibVersion = kTypeLibVersion;
    server.progId = kProgId;
    server.versionIndependentProgId = kVersionIndependentProgId;
    server.friendlyName = kFriendlyName;
    server.threadingModel = kThreadingModel;
    server.serverPath = libraryPath;
    server.interfaces = {{IID_IWebAdapter, "IWebAdapter"}};
    return com::ServerRecords(server);
}

}  // namespace tavlin
