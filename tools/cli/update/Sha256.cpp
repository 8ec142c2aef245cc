/*
 * Computes SHA-256 through OpenSSL's EVP interface: the constructor allocates and initialises a
 * context, Add feeds the bytes in any pieces, and Hex finishes the digest and returns it as hex.
 */
#include "Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace cli::update {

Sha256::Sha256() : FContext(EVP_MD_CTX_new()) {
    if (FContext == nullptr) throw std::bad_alloc();
    Reset();
}

Sha256::~Sha256() { EVP_MD_CTX_free(FContext); }

void Sha256::Reset() {
    if (EVP_DigestInit_ex(FContext, EVP_sha256(), nullptr) != 1) throw std::runtime_error("cannot compute SHA-256");
}

void Sha256::Add(const void* bytes, std::size_t size) {
    if (EVP_DigestUpdate(FContext, bytes, size) != 1) throw std::runtime_error("cannot compute SHA-256");
}

std::string Sha256::Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    if (EVP_DigestFinal_ex(FContext, digest, &size) != 1) throw std::runtime_error("cannot compute SHA-256");
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < size; ++i) {
        // Each byte gives two digits, high nibble first: 0xa5 gives "a5".
        hex.push_back(kDigits[digest[i] >> 4]);
        hex.push_back(kDigits[digest[i] & 15]);
    }
    // Finalising ends the digest, so the context is initialised again, and the next Add starts a
    // new one.
    Reset();
    return hex;
}

}  // namespace cli::update
