#pragma once

#include <string>

namespace tavlin {

// An object that can wait for a promised file: the file of a name is tested, fetched when it may
// not be used, and loaded.
class FilePromiser {
public:
    virtual ~FilePromiser() = default;
    virtual void Promise(const std::string& name, const std::string& checksum,
                         const std::string& dateStamp) = 0;
    virtual void Load(const std::string& name) = 0;
    // True when the local file may be used without a download.
    virtual bool Promised(const std::string& localPath, const std::string& checksum,
                          const std::string& dateStamp) = 0;
    // The file of a name, relative to the program folder.
    virtual std::string GetLocalPath(const std::string& name) = 0;
    virtual void GetWebPath(const std::string& localPath, std::string& webPath) = 0;
    virtual void GetNameOfPath(const std::string& localPath, std::string& name) = 0;
};

}  // namespace tavlin
