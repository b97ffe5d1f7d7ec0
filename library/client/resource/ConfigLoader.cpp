/*
 * Turns the name of a configuration file into a ResourceNode that holds its parsed content. The
 * direct load and the prepared load both consult the resource buffer first and add what they read
 * to it, so later nodes of the name share one ConfigContent. The prepared load is split in two: a
 * closure reads the file, then FinishPrepared stores the result and reports a node or a failure.
 */
#include "library/client/resource/ConfigLoader.h"

#include "library/client/resource/ConfigContent.h"
#include "library/client/resource/DirectoryManager.h"
#include "library/client/resource/ResourceBuf.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/resource/ResourceNode.h"
#include "library/client/resource/ResourceNodeFactory.h"
#include "library/client/resource/ResourcePaths.h"
#include "library/common/Logger.h"

namespace tavlin {

namespace {

struct PreparedConfig : ResourceLoader::Prepared {
    std::shared_ptr<ConfigContent> content;
};

}  // namespace

bool ConfigLoader::Promised(const std::string& localPath, const std::string& checksum,
                            const std::string& dateStamp) {
    // The tests stop at the first refusal, so a missing file never reaches the checksum or date
    // test.
    return PermitByExist(localPath) && PermitByChecksum(localPath, checksum) &&
           PermitByDate(localPath, dateStamp);
}

int64_t ConfigLoader::MaxFileSize() const { return mManager.GetSettings().maxConfigFileSize; }

std::string ConfigLoader::GetLocalPath(const std::string& name) {
    return GetDirectories().GetNetResPath(ResourceDirType::Cfg, name);
}

void ConfigLoader::GetWebPath(const std::string& localPath, std::string& webPath) {
    webPath = GetDirectories().ConverToWebDirectory(localPath);
}

void ConfigLoader::GetNameOfPath(const std::string& localPath, std::string& name) {
    name = NameAfterLastSlash(localPath);
}

void ConfigLoader::Dup(const ResourceNode& source, ResourceNode& destination) {
    if (!source.GetConfigContent()) {
        TV_LOG_ERROR("invalid arg");
        return;
    }
    // Hands over the shared pointer, not a second parse, so both nodes refer to one content.
    destination.SetConfigContent(source.GetSharedConfigContent());
}

void ConfigLoader::ReleaseResource(ResourceNode& node) {
    // Drops this node's reference only; the buffer's entry stays.
    node.SetConfigContent(nullptr);
}

ResourceNode* ConfigLoader::LoadResource(const std::string& name) {
    // The node exists before the content is known, so every way out must return it or recycle it.
    ResourceNode* node = mNodeFactory->NewResource(name);
    if (std::shared_ptr<ConfigContent> cached = mResourceBuf->FindConfig(name)) {
        node->SetConfigContent(std::move(cached));
        return node;
    }
    std::shared_ptr<ConfigContent> content =
        ConfigContent::Read(name, GetFullPath(GetLocalPath(name)), mSectionWords);
    if (!content) {
        mNodeFactory->Recycle(node);
        return nullptr;
    }
    node->SetConfigContent(content);
    // The pointer is moved only here, after the node has received its own copy.
    mResourceBuf->AddConfig(name, std::move(content));
    return node;
}

ResourceLoader::PrepareWork ConfigLoader::MakePrepareWork(const std::string& name) {
    // Empty work means there is nothing to read; FinishPrepared then finds the content in the
    // buffer.
    if (mResourceBuf->FindConfig(name)) return {};
    // Captures copies of the name, path and section words instead of the loader, so the read
    // touches no loader state while it runs.
    return [name, path = GetFullPath(GetLocalPath(name)), words = mSectionWords]() -> std::unique_ptr<Prepared> {
        auto prepared = std::make_unique<PreparedConfig>();
        // A failed read leaves content null inside a valid object; FinishPrepared tests for that.
        prepared->content = ConfigContent::Read(name, path, words);
        return prepared;
    };
}

void ConfigLoader::FinishPrepared(const std::string& name, std::unique_ptr<Prepared> prepared) {
    // Looks again because another load may have stored the name since the work was made; that
    // content wins and the one just read is discarded.
    std::shared_ptr<ConfigContent> content = mResourceBuf->FindConfig(name);
    if (!content) {
        auto* read = dynamic_cast<PreparedConfig*>(prepared.get());
        if (!read || !read->content) {
            Report(name, nullptr);
            return;
        }
        content = read->content;
        mResourceBuf->AddConfig(name, content);
    }
    ResourceNode* node = mNodeFactory->NewResource(name);
    node->SetConfigContent(std::move(content));
    Report(name, node);
}

}  // namespace tavlin
