#pragma once

#include <cstddef>
#include <string>

#include "library/common/Md5.h"

// Content key of a file: computed from the file, written as text, read back and compared.
// The base key does nothing, writes the empty text and equals nothing.
class FileKey {
public:
    virtual ~FileKey() = default;
    virtual void FromString(const std::string& text);
    virtual void Compute(const std::string& path);
    virtual std::string ToString() const;
    virtual bool Equals(const FileKey& other) const;
};

// The MD5 digest of a file's content, written as 32 lower-case hexadecimal digits.
class MD5FileKey : public FileKey {
public:
    // A text that is not 32 characters long leaves the key unchanged. Each pair's leading
    // hexadecimal digits give its byte (0 when it starts with none); upper case is accepted.
    void FromString(const std::string& text) override;
    // A file that cannot be opened leaves the key unchanged.
    void Compute(const std::string& path) override;
    // Files Compute has read on the calling thread.
    static size_t ComputedOnThisThread();
    std::string ToString() const override;
    bool Equals(const FileKey& other) const override;

    const tavlin::Md5::Digest& GetDigest() const { return mDigest; }

private:
    tavlin::Md5::Digest mDigest{};
};
