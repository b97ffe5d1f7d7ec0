#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/ObjectSafety.h"
#include "webadapter/ClientCommand.h"

namespace tavlin {

// Starts a program from its argument vector; true when the process started.
using ProgramStarter = std::function<bool(const std::vector<std::string>& argv)>;

struct WebAdapterSetup {
    std::string folder;    // where the client program and the library file lie
    std::string pageUrl;   // the page that created the object
    std::string webHost;   // the web host whose pages may use it
    ProgramStarter start;  // empty: StartDetached
};

// The scriptable launcher object of a service page: tells whether the client runs and is signed in,
// reads the versions of the client and the control, and starts the client with a session and an action.
// It does nothing for a page of another host: every operation then answers E_ACCESSDENIED.
class WebAdapter : public com::Dispatch {
public:
    explicit WebAdapter(WebAdapterSetup setup);

    // IWebAdapter: each answers S_OK and gives its result through the last parameter.
    com::HRESULT AttendSalon(const std::string& host, int32_t port, int32_t salonId,
                             const std::string& salonToken);
    com::HRESULT IsClientRunning(bool* running);
    com::HRESULT ClientAct(const ClientActArgs& args, bool* result);
    com::HRESULT IsClientSignedIn(bool* ret);
    com::HRESULT GetClientVersion(std::string* version);
    com::HRESULT GetLibVersion(std::string* version);

    com::HRESULT GetInterfaceSafetyOptions(const com::Guid& iid, uint32_t* supported,
                                           uint32_t* enabled) const;
    com::HRESULT SetInterfaceSafetyOptions(const com::Guid& iid, uint32_t mask, uint32_t enabled);

    bool Supports(const com::Guid& iid) const override;
    com::HRESULT GetIDsOfNames(const std::string& name, com::DISPID* id) const override;
    com::HRESULT Invoke(com::DISPID id, const std::vector<com::Variant>& args, com::Variant* result) override;

    const std::vector<com::DispatchTable::Member>& Members() const { return mTable.Members(); }
    const std::string& Folder() const { return mFolder; }
    bool IsPageAllowed() const { return mPageAllowed; }

private:
    void BuildTable();

    const std::string mFolder;
    const bool mPageAllowed;
    const ProgramStarter mStart;
    com::ObjectSafety mSafety;
    com::DispatchTable mTable;
};

}  // namespace tavlin
