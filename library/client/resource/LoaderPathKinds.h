#pragma once

#include <string>

#include "library/client/resource/DirectoryManager.h"
#include "library/client/resource/ResourcePaths.h"

namespace tavlin {

// The network kind of a loader family: files of one resource folder, tested for existence, checksum
// and date (stopping at the first failure) and downloaded under their web form when they may not be used.
template <class Family, ResourceDirType::Enum Folder>
class NetLoaderKind : public Family {
public:
    using Family::Family;

    bool Promised(const std::string& localPath, const std::string& checksum,
                  const std::string& dateStamp) override {
        return this->PermitByExist(localPath) && this->PermitByChecksum(localPath, checksum) &&
               this->PermitByDate(localPath, dateStamp);
    }
    std::string GetLocalPath(const std::string& name) override {
        return Family::GetDirectories().GetNetResPath(Folder, name);
    }
    void GetWebPath(const std::string& localPath, std::string& webPath) override {
        webPath = Family::GetDirectories().ConverToWebDirectory(localPath);
    }
    void GetNameOfPath(const std::string& localPath, std::string& name) override {
        name = NameAfterLastSlash(localPath);
    }
};

// The local kind of a loader family: the name is the file's path under the program folder (it passes
// the same relative-name check as every resource name), tested only for existence.
template <class Family>
class NativeLoaderKind : public Family {
public:
    using Family::Family;

    bool Promised(const std::string& localPath, const std::string&, const std::string&) override {
        return this->PermitByExist(localPath);
    }
    std::string GetLocalPath(const std::string& name) override { return name; }
    void GetWebPath(const std::string& localPath, std::string& webPath) override { webPath = localPath; }
    void GetNameOfPath(const std::string& localPath, std::string& name) override { name = localPath; }
};

}  // namespace tavlin
