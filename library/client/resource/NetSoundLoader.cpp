/*
 * Chains the local-file tests of the loader base into one verdict on a sound file, and maps its
 * name to a local path, that path to a web path, and a path back to a name.
 */
#include "library/client/resource/NetSoundLoader.h"

#include "library/client/resource/DirectoryManager.h"
#include "library/client/resource/ResourcePaths.h"

namespace tavlin {

bool NetSoundLoader::Promised(const std::string& localPath, const std::string& checksum,
                              const std::string& dateStamp) {
    // Existence comes first because && stops at the first failure: a missing file is neither
    // digested nor reported as a checksum error.
    return PermitByExist(localPath) && PermitByChecksum(localPath, checksum) && PermitByDate(localPath, dateStamp);
}

std::string NetSoundLoader::GetLocalPath(const std::string& name) {
    return GetDirectories().GetNetResPath(ResourceDirType::Sound, name);
}

void NetSoundLoader::GetWebPath(const std::string& localPath, std::string& webPath) {
    webPath = GetDirectories().ConverToWebDirectory(localPath);
}

void NetSoundLoader::GetNameOfPath(const std::string& localPath, std::string& name) {
    name = NameAfterLastSlash(localPath);
}

}  // namespace tavlin
