#pragma once

#include <string>

namespace tavlin {

// A text cipher: enciphers and deciphers byte strings under a key text.
class EncryptStrategy {
public:
    virtual ~EncryptStrategy() = default;
    // Appends the cipher text of plain to out.
    virtual void Encrypt(const std::string& plain, const std::string& key, std::string& out) = 0;
    // Replaces out with the plain text of cipher.
    virtual void Decrypt(const std::string& cipher, const std::string& key, std::string& out) = 0;
};

// AES-128 over a one-byte length prefix and the text, in 16-byte blocks without chaining (ECB),
// the last block filled with zeros. The first 16 bytes of the key text are the key (a shorter key
// text is filled with zeros). An empty text gives an empty cipher; the length byte is the length
// modulo 256, so texts of 256 bytes or more come back cut: callers that store texts refuse them.
class AESEncryptor : public EncryptStrategy {
public:
    static constexpr size_t kMaxTextLength = 255;

    void Encrypt(const std::string& plain, const std::string& key, std::string& out) override;
    // Whole blocks only; a trailing piece shorter than a block is ignored.
    void Decrypt(const std::string& cipher, const std::string& key, std::string& out) override;
};

}  // namespace tavlin
