#pragma once

#include "library/client/resource/ResourceLoader.h"
#include "library/common/ConfigSectionType.h"

namespace tavlin {

// Configuration files of the folder "res/cfg": tested for existence, checksum and date, read as
// INI into a ConfigContent that the resource cache keeps by name and every node of the name shares.
class ConfigLoader : public ResourceLoader {
public:
    using ResourceLoader::ResourceLoader;

    int64_t MaxFileSize() const override;
    bool UsesLoadWorker() const override { return true; }
    bool Promised(const std::string& localPath, const std::string& checksum,
                  const std::string& dateStamp) override;
    std::string GetLocalPath(const std::string& name) override;
    void GetWebPath(const std::string& localPath, std::string& webPath) override;
    void GetNameOfPath(const std::string& localPath, std::string& name) override;
    void Dup(const ResourceNode& source, ResourceNode& destination) override;
    void ReleaseResource(ResourceNode& node) override;
    // From the cache, else from the file; null when the file cannot be read.
    ResourceNode* LoadResource(const std::string& name) override;

protected:
    // Reads the file unless the cache holds the name.
    PrepareWork MakePrepareWork(const std::string& name) override;
    // The cached content of the name (a load that ended meanwhile), else the one read.
    void FinishPrepared(const std::string& name, std::unique_ptr<Prepared> prepared) override;

private:
    ConfigSectionType mSectionWords;
};

}  // namespace tavlin
