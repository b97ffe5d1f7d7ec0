#pragma once

#include <string>
#include <vector>

#include "platform/com/Guid.h"

namespace com {

// Class registrations live under this key of the user's registry.
constexpr const char* kClassesRoot = "Software\\Classes";
// The value name that stands for a key's default value.
constexpr const char* kDefaultValue = "@";

// One string value of the classes root: key path below kClassesRoot, value name, value.
struct RegistryRecord {
    std::string key;
    std::string name;
    std::string value;
    bool operator==(const RegistryRecord&) const = default;
};

struct InterfaceInfo {
    Guid iid;
    std::string name;
};

// What an in-process server registers for one class, its interfaces and its type library.
struct ServerClass {
    Guid clsid;
    Guid appId;
    Guid libId;
    std::string libraryName;     // type library and application name
    std::string typeLibVersion;  // "major.minor"
    std::string progId;
    std::string versionIndependentProgId;
    std::string friendlyName;
    std::string threadingModel;
    std::string serverPath;  // the library file
    std::vector<InterfaceInfo> interfaces;
};

// The records of a registration, in the order they are written.
std::vector<RegistryRecord> ServerRecords(const ServerClass& server);

// Writes every record to the registry; false when one could not be written.
bool WriteRecords(const std::vector<RegistryRecord>& records);
// Removes every record's value; true when none of them is left.
bool EraseRecords(const std::vector<RegistryRecord>& records);

}  // namespace com
