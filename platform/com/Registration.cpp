/*
 * Turns a server description into a flat list of registry records, then writes or erases such a
 * list. ServerRecords itself touches no registry, so the same list can go to WriteRecords and
 * later to EraseRecords, which only looks at what the list names. Keys stay relative to
 * kClassesRoot until FullKey joins them for each registry call.
 */
#include "platform/com/Registration.h"

#include "platform/sys/Registry.h"

namespace com {
namespace {

// The automation marshaller that dual interfaces use.
constexpr const char* kAutomationProxyStub = "{00020424-0000-0000-C000-000000000046}";

std::string FullKey(const std::string& key) {
    return std::string(kClassesRoot) + "\\" + key;
}

// Only a forward slash splits: "/opt/app/server.so" gives "/opt/app", while a bare file name gives
// an empty string.
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<RegistryRecord> ServerRecords(const ServerClass& server) {
    const std::string clsid = server.clsid.ToString();
    const std::string appId = server.appId.ToString();
    const std::string libId = server.libId.ToString();
    const std::string clsidKey = "CLSID\\" + clsid;
    const std::string typeLibKey = "TypeLib\\" + libId + "\\" + server.typeLibVersion;
    std::vector<RegistryRecord> records = {
        {"AppID\\" + appId, kDefaultValue, server.libraryName},
        {"AppID\\" + FileNameOf(server.serverPath), "AppID", appId},
        {server.progId, kDefaultValue, server.friendlyName},
        {server.progId + "\\CLSID", kDefaultValue, clsid},
        {server.versionIndependentProgId, kDefaultValue, server.friendlyName},
        {server.versionIndependentProgId + "\\CLSID", kDefaultValue, clsid},
        {server.versionIndependentProgId + "\\CurVer", kDefaultValue, server.progId},
        {clsidKey, kDefaultValue, server.friendlyName},
        {clsidKey + "\\ProgID", kDefaultValue, server.progId},
        {clsidKey + "\\VersionIndependentProgID", kDefaultValue, server.versionIndependentProgId},
        {clsidKey + "\\Programmable", kDefaultValue, ""},
        {clsidKey + "\\InprocServer32", kDefaultValue, server.serverPath},
        {clsidKey + "\\InprocServer32", "ThreadingModel", server.threadingModel},
        {clsidKey + "\\AppID", kDefaultValue, appId},
        {clsidKey + "\\TypeLib", kDefaultValue, libId},
        {typeLibKey, kDefaultValue, server.libraryName},
        {typeLibKey + "\\0\\linux", kDefaultValue, server.serverPath},
        {typeLibKey + "\\FLAGS", kDefaultValue, "0"},
        {typeLibKey + "\\HELPDIR", kDefaultValue, FolderOf(server.serverPath)},
    };
    // Each interface adds four records to the 19 above, so a server with two interfaces yields 27.
    for (const InterfaceInfo& info : server.interfaces) {
        const std::string key = "Interface\\" + info.iid.ToString();
        records.push_back({key, kDefaultValue, info.name});
        records.push_back({key + "\\ProxyStubClsid32", kDefaultValue, kAutomationProxyStub});
        records.push_back({key + "\\TypeLib", kDefaultValue, libId});
        records.push_back({key + "\\TypeLib", "Version", server.typeLibVersion});
    }
    return records;
}

// Stops at the first failure and leaves the records already written in place; EraseRecords with
// the same list takes them out again.
bool WriteRecords(const std::vector<RegistryRecord>& records) {
    for (const RegistryRecord& record : records)
        if (!sys::Registry::SetString(FullKey(record.key), record.name, record.value)) return false;
    return true;
}

// Goes on past a value that stays, so one failure does not keep the others. The result comes from
// reading each value back, not from the delete, so a value that was never there counts as gone.
bool EraseRecords(const std::vector<RegistryRecord>& records) {
    bool allGone = true;
    for (const RegistryRecord& record : records) {
        sys::Registry::DeleteValue(FullKey(record.key), record.name);
        if (sys::Registry::GetString(FullKey(record.key), record.name)) allGone = false;
    }
    return allGone;
}

}  // namespace com
