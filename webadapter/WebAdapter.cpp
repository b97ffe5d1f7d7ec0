#include "webadapter/WebAdapter.h"

#include "platform/sys/NamedMutex.h"
#include "platform/web/PageHost.h"
#include "platform/win/Window.h"
#include "webadapter/DetachedStart.h"
#include "webadapter/VersionResource.h"
#include "webadapter/WebAdapterIds.h"

namespace tavlin {
namespace {

// The version a page is given for a program without a readable version resource.
constexpr const char* kUnknownVersion = "0.9.4";

// The text editor that AttendSalon opens.
constexpr const char* kTextEditor = "editor";

}  // namespace

WebAdapter::WebAdapter(WebAdapterSetup setup)
    : mFolder(std::move(setup.folder)),
      mPageAllowed(web::IsPageOfHost(setup.pageUrl, setup.webHost)),
      mStart(setup.start ? std::move(setup.start) : ProgramStarter(&StartDetached)) {
    BuildTable();
}

com::HRESULT WebAdapter::AttendSalon(const std::string&, int32_t, int32_t, const std::string&) {
    if (!mPageAllowed) return com::E_ACCESSDENIED;
    mStart({kTextEditor});
    return com::S_OK;
}

com::HRESULT WebAdapter::IsClientRunning(bool* running) {
    *running = false;
    if (!mPageAllowed) return com::E_ACCESSDENIED;
    *running = sys::NamedMutex::Exists(kClientMarker);
    return com::S_OK;
}

com::HRESULT WebAdapter::ClientAct(const ClientActArgs& args, bool* result) {
    *result = false;
    if (!mPageAllowed) return com::E_ACCESSDENIED;
    ClientCommand command = BuildClientCommand(mFolder + "/" + kClientProgram, args);
    if (command.error == CommandError::None) *result = mStart(command.argv);
    return com::S_OK;
}

com::HRESULT WebAdapter::IsClientSignedIn(bool* ret) {
    *ret = false;
    if (!mPageAllowed) return com::E_ACCESSDENIED;
    win::HWND client = win::FindWindow(nullptr, kClientWindowTitle);
    if (client) *ret = (win::SendMessage(client, kSignedInQuery, 0, 0) & 0xFFFF) != 0;
    return com::S_OK;
}

com::HRESULT WebAdapter::GetClientVersion(std::string* version) {
    version->clear();
    if (!mPageAllowed) return com::E_ACCESSDENIED;
    *version = GetFileVersion(mFolder + "/" + kClientProgram, kUnknownVersion);
    return com::S_OK;
}

com::HRESULT WebAdapter::GetLibVersion(std::string* version) {
    version->clear();
    if (!mPageAllowed) return com::E_ACCESSDENIED;
    *version = GetFileVersion(mFolder + "/" + kLibraryFile, kUnknownVersion);
    return com::S_OK;
}

com::HRESULT WebAdapter::GetInterfaceSafetyOptions(const com::Guid& iid, uint32_t* supported,
                                                   uint32_t* enabled) const {
    return mSafety.GetOptions(Supports(iid), supported, enabled);
}

com::HRESULT WebAdapter::SetInterfaceSafetyOptions(const com::Guid& iid, uint32_t mask, uint32_t enabled) {
    return mSafety.SetOptions(Supports(iid), mask, enabled);
}

bool WebAdapter::Supports(const com::Guid& iid) const {
    return iid == com::IID_IUnknown || iid == com::IID_IDispatch || iid == IID_IWebAdapter;
}

com::HRESULT WebAdapter::GetIDsOfNames(const std::string& name, com::DISPID* id) const {
    return mTable.GetIDsOfNames(name, id);
}

com::HRESULT WebAdapter::Invoke(com::DISPID id, const std::vector<com::Variant>& args, com::Variant* result) {
    return mTable.Invoke(id, args, result);
}

void WebAdapter::BuildTable() {
    using com::VarType;
    using Args = std::vector<com::Variant>;
    auto boolAnswer = [](com::HRESULT hr, bool value, com::Variant* result) {
        *result = com::Variant(value);
        return hr;
    };
    auto textAnswer = [](com::HRESULT hr, std::string value, com::Variant* result) {
        *result = com::Variant(std::move(value));
        return hr;
    };
    mTable.Add({WebAdapterDispid::AttendSalon,
                "AttendSalon",
                {VarType::String, VarType::Int, VarType::Int, VarType::String},
                VarType::Empty,
                [this](const Args& a, com::Variant*) {
                    return AttendSalon(a[0].String(), a[1].Int(), a[2].Int(), a[3].String());
                }});
    mTable.Add({WebAdapterDispid::IsClientRunning,
                "IsClientRunning",
                {},
                VarType::Bool,
                [this, boolAnswer](const Args&, com::Variant* result) {
                    bool running = false;
                    com::HRESULT hr = IsClientRunning(&running);
                    return boolAnswer(hr, running, result);
                }});
    mTable.Add({WebAdapterDispid::ClientAct,
                "ClientAct",
                {VarType::String, VarType::Int, VarType::Int, VarType::String, VarType::Int, VarType::Int,
                 VarType::String},
                VarType::Bool,
                [this, boolAnswer](const Args& a, com::Variant* result) {
                    ClientActArgs args{a[0].String(), a[1].Int(), a[2].Int(),   a[3].String(),
                                       a[4].Int(),    a[5].Int(), a[6].String()};
                    bool started = false;
                    com::HRESULT hr = ClientAct(args, &started);
                    return boolAnswer(hr, started, result);
                }});
    mTable.Add({WebAdapterDispid::IsClientSignedIn,
                "IsClientSignedIn",
                {},
                VarType::Bool,
                [this, boolAnswer](const Args&, com::Variant* result) {
                    bool signedIn = false;
                    com::HRESULT hr = IsClientSignedIn(&signedIn);
                    return boolAnswer(hr, signedIn, result);
                }});
    mTable.Add({WebAdapterDispid::GetClientVersion,
                "GetClientVersion",
                {},
                VarType::String,
                [this, textAnswer](const Args&, com::Variant* result) {
                    std::string version;
                    com::HRESULT hr = GetClientVersion(&version);
                    return textAnswer(hr, std::move(version), result);
                }});
    mTable.Add({WebAdapterDispid::GetLibVersion,
                "GetLibVersion",
                {},
                VarType::String,
                [this, textAnswer](const Args&, com::Variant* result) {
                    std::string version;
                    com::HRESULT hr = GetLibVersion(&version);
                    return textAnswer(hr, std::move(version), result);
                }});
}

}  // namespace tavlin
