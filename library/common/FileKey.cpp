/*
 * Turns a file's content into an MD5 digest and the digest into text and back. The digest held in
 * the key is the state all methods share: Compute and FromString replace it, ToString and Equals
 * only read it. Neither writer reports failure, so after refused input the key still holds its
 * earlier value, which is all zeros for a new key.
 */
#include "library/common/FileKey.h"

#include <fstream>
#include <vector>

namespace {
thread_local size_t tComputed = 0;
}  // namespace

void FileKey::FromString(const std::string&) {}

void FileKey::Compute(const std::string&) {}

std::string FileKey::ToString() const {
    return std::string();
}

bool FileKey::Equals(const FileKey&) const {
    return false;
}

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void MD5FileKey::FromString(const std::string& text) {
    if (text.size() != 2 * mDigest.size()) return;
    for (size_t i = 0; i < mDigest.size(); ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        // The second digit counts only after a valid first one: "4F" gives 79, "4g" gives 4 and
        // "g4" gives 0.
        if (high < 0)
            mDigest[i] = 0;
        else if (low < 0)
            mDigest[i] = static_cast<uint8_t>(high);
        else
            mDigest[i] = static_cast<uint8_t>(high << 4 | low);
    }
}

size_t MD5FileKey::ComputedOnThisThread() { return tComputed; }

void MD5FileKey::Compute(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) return;
    // Counted only once the file is open, so failed attempts do not show in ComputedOnThisThread.
    ++tComputed;
    constexpr size_t kChunk = 131072;
    std::vector<char> chunk(kChunk);
    tavlin::Md5 md5;
    // The last read usually falls short and ends the loop, yet its bytes still count, hence
    // gcount: a file of 200000 bytes is hashed as 131072 and then 68928.
    while (file.good() && !file.eof()) {
        file.read(chunk.data(), static_cast<std::streamsize>(kChunk));
        md5.Update(chunk.data(), static_cast<size_t>(file.gcount()));
    }
    md5.Final(mDigest.data());
}

std::string MD5FileKey::ToString() const {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * mDigest.size());
    for (uint8_t byte : mDigest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

bool MD5FileKey::Equals(const FileKey& other) const {
    // The cast gives null for a key of another kind, which therefore compares unequal.
    const auto* md5 = dynamic_cast<const MD5FileKey*>(&other);
    return md5 != nullptr && md5->mDigest == mDigest;
}
