/*
 * Runs MD5 through OpenSSL's EVP interface, with the digest context behind a private pointer so
 * that users of the class need no OpenSSL header. The context is kept initialised from
 * construction on, and a failing digest call ends the process instead of leaving a wrong digest.
 */
#include "library/common/Md5.h"

#include <cstdlib>

#include <openssl/evp.h>

namespace tavlin {

struct Md5::Context {
    EVP_MD_CTX* digest = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(digest); }
};

namespace {

// OpenSSL fails here only without memory or without its default provider: nothing to go on with.
void Require(int result) {
    if (result != 1) std::abort();
}

}  // namespace

Md5::Md5() : mContext(std::make_unique<Context>()) {
    Require(mContext->digest != nullptr);
    Require(EVP_DigestInit_ex(mContext->digest, EVP_md5(), nullptr));
}

// Copies the running state, so both objects can go on separately from the same prefix.
Md5::Md5(const Md5& other) : mContext(std::make_unique<Context>()) {
    Require(EVP_MD_CTX_copy_ex(mContext->digest, other.mContext->digest));
}

Md5& Md5::operator=(const Md5& other) {
    if (this != &other) Require(EVP_MD_CTX_copy_ex(mContext->digest, other.mContext->digest));
    return *this;
}

Md5::~Md5() = default;

void Md5::Update(const void* data, size_t length) {
    if (length > 0) Require(EVP_DigestUpdate(mContext->digest, data, length));
}

void Md5::Final(uint8_t* digest) {
    unsigned int size = 0;
    Require(EVP_DigestFinal_ex(mContext->digest, digest, &size));
    // A finished context takes no more bytes until it is initialised again; this starts an empty
    // message.
    Require(EVP_DigestInit_ex(mContext->digest, EVP_md5(), nullptr));
}

bool Md5::Compute(const void* data, size_t length, uint8_t* digest) {
    Md5 md5;
    md5.Update(data, length);
    md5.Final(digest);
    return true;
}

}  // namespace tavlin
