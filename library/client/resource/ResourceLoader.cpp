/*
 * Runs the steps common to the loader kinds: it passes promises on, loads a name either at once or
 * through the load worker, and reports a node or a failure to the manager. It also supplies the
 * size, existence, checksum and date tests that decide whether a local file may be used. A digest
 * handed in through UseDigest is kept until a checksum test of that path consumes it.
 */
#include "library/client/resource/ResourceLoader.h"

#include <sys/stat.h>

#include <cctype>
#include <ctime>
#include <fstream>

#include "library/client/resource/DirectoryManager.h"
#include "library/client/resource/FilePromisee.h"
#include "library/client/resource/LoadWorker.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/resource/ResourcePaths.h"
#include "library/client/resource/ResourceServices.h"
#include "library/common/FileKey.h"
#include "library/common/Logger.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

namespace {

// Reads a fixed run of decimal digits; the caller must have checked that the text reaches at +
// length.
bool ReadField(const std::string& text, size_t at, size_t length, int& value) {
    value = 0;
    for (size_t i = at; i < at + length; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

bool ParseDateStamp(const std::string& dateStamp, long long& seconds) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length test must come first, since the fields reach index 18. Separators are not looked
    // at, and text after the 19th character is ignored.
    if (dateStamp.size() < 19 || !ReadField(dateStamp, 0, 4, year) || !ReadField(dateStamp, 5, 2, month) ||
        !ReadField(dateStamp, 8, 2, day) || !ReadField(dateStamp, 11, 2, hour) ||
        !ReadField(dateStamp, 14, 2, minute) || !ReadField(dateStamp, 17, 2, second)) {
        return false;
    }
    // Days are checked only against 31. A date such as 31 February passes, and mktime carries it
    // over into March.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 59) {
        return false;
    }
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applied at that local
    // time.
    local.tm_isdst = -1;
    const std::time_t time = std::mktime(&local);
    if (time == static_cast<std::time_t>(-1)) return false;
    seconds = static_cast<long long>(time);
    return true;
}

ResourceLoader::ResourceLoader(FilePromisee& promisee, ResourceManager& manager)
    : mPromisee(promisee), mManager(manager) {}

ResourceLoader::~ResourceLoader() {
    // Posted completions capture this loader by raw pointer, so the worker has to forget them
    // before the object goes away.
    if (LoadWorker* worker = mManager.GetLoadWorker()) worker->Forget(this);
}

void ResourceLoader::Promise(const std::string& name, const std::string& checksum,
                             const std::string& dateStamp) {
    mPromisee.Promise(name, checksum, dateStamp, *this);
}

void ResourceLoader::Load(const std::string& name) {
    // The size is tested before any file work is made, so an oversized file is reported as failed
    // without being read.
    if (!FitsSizeLimit(GetLocalPath(name))) {
        mManager.OnLoadFailed(name);
        return;
    }
    LoadWorker* worker = mManager.GetLoadWorker();
    PrepareWork work = worker ? MakePrepareWork(name) : PrepareWork();
    // Empty both without a worker and when the kind has no file work for this name; either way the
    // load finishes within this call.
    if (!work) {
        Report(name, LoadResource(name));
        return;
    }
    // A shared holder lets both functions reach the one result: the work fills it, and the
    // completion moves the Prepared out. It also keeps the lambdas copyable, which a captured
    // unique_ptr would not.
    auto result = std::make_shared<std::unique_ptr<Prepared>>();
    worker->Post(
        this, [work = std::move(work), result] { *result = work(); },
        [this, name, result] { FinishPrepared(name, std::move(*result)); });
}

void ResourceLoader::FinishPrepared(const std::string& name, std::unique_ptr<Prepared>) {
    // The base discards what was prepared and loads in the ordinary way; a kind that wants to use
    // the worker's result overrides this.
    Report(name, LoadResource(name));
}

void ResourceLoader::Report(const std::string& name, ResourceNode* node) {
    if (node) {
        OnLoaded(name, node);
    } else {
        mManager.OnLoadFailed(name);
    }
}

void ResourceLoader::Init() {
    // Both pointers are null until Init has run, so it must precede any load that uses the factory
    // or the cache.
    mNodeFactory = &mManager.GetNodeFactory();
    mResourceBuf = &mManager.GetResourceBuf();
}

void ResourceLoader::OnLoaded(const std::string& name, ResourceNode* node) {
    mManager.OnLoadDone(name, node, this);
}

bool ResourceLoader::AcceptsName(const std::string& name) const {
    return IsSafeResourceName(name);
}

DirectoryManager& ResourceLoader::GetDirectories() {
    // Asked anew on each call, so the fallback table stops being returned once an instance exists.
    if (DirectoryManager* directories = DirectoryManager::GetInstance()) return *directories;
    static DirectoryManager own;
    return own;
}

std::string ResourceLoader::GetFullPath(const std::string& localPath) const {
    if (!localPath.empty() && localPath.front() == '/') return localPath;
    // No separator is inserted, so the two parts must already join into a valid path.
    return mManager.GetServices().GetAppDirectory() + localPath;
}

bool ResourceLoader::FitsSizeLimit(const std::string& localPath) const {
    const int64_t limit = MaxFileSize();
    struct stat info {};
    // A missing file passes here and is left to the load itself to fail. A size equal to the limit
    // is still accepted.
    if (limit <= 0 || ::stat(GetFullPath(localPath).c_str(), &info) != 0 || info.st_size <= limit) return true;
    TV_LOG_ERROR("file too large " << FormatNameValue("filename", localPath) << FormatNameValue("size", info.st_size)
                                   << FormatNameValue("limit", limit));
    return false;
}

void ResourceLoader::UseDigest(const std::string& localPath, const MD5FileKey* digest) {
    if (digest) {
        // There is room for one digest: a new one replaces the last, whatever path that was for.
        mKnownDigest.emplace(localPath, *digest);
    } else {
        mKnownDigest.reset();
    }
}

bool ResourceLoader::PermitByExist(const std::string& localPath) const {
    TV_PROFILE_NAMED("tavlin::ResourceLoader::PermitByExist");
    struct stat info {};
    const std::string path = GetFullPath(localPath);
    // The regular-file test rules out directories, and opening the file also proves that it is
    // readable, which stat alone does not.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           std::ifstream(path, std::ios::binary).good();
}

bool ResourceLoader::PermitByChecksum(const std::string& localPath, const std::string& checksum) const {
    if (!mManager.GetSettings().useCheckSum) return true;
    MD5FileKey fileKey;
    if (mKnownDigest && mKnownDigest->first == localPath) {
        // Taking the digest clears it, so it serves one test; a later test of the same path reads
        // the file again and notices changed contents.
        fileKey = std::exchange(mKnownDigest, std::nullopt)->second;
    } else {
        fileKey.Compute(GetFullPath(localPath));
    }
    MD5FileKey givenKey;
    givenKey.FromString(checksum);
    // The length is required besides the match, so a checksum that is empty, cut short or has
    // extra characters is refused.
    if (fileKey.Equals(givenKey) && checksum.size() == 32) return true;
    mManager.GetServices().ShowChecksumError(
        "checksum error database " + FormatNameValue("checksum", checksum) +
        FormatNameValue("filename", localPath) + FormatNameValue("filekey.ToString()", fileKey.ToString()));
    return false;
}

bool ResourceLoader::PermitByDate(const std::string& localPath, const std::string& dateStamp) const {
    // An empty stamp permits the file, but one that is present and cannot be parsed refuses it.
    if (!mManager.GetSettings().useCheckDate || dateStamp.empty()) return true;
    long long stamp = 0;
    if (!ParseDateStamp(dateStamp, stamp)) {
        TV_LOG_ERROR("invalid date stamp " << TV_NV(dateStamp) << TV_NV(localPath));
        return false;
    }
    struct stat info {};
    // A file that cannot be examined counts as modified at 0, which loses against any stamp from
    // the epoch on. The comparison is strict: a file exactly as old as the stamp is refused.
    const long long modified = ::stat(GetFullPath(localPath).c_str(), &info) == 0 ? info.st_mtime : 0;
    return modified > stamp;
}

}  // namespace tavlin
