// SHA-256 of bytes that come a piece at a time, by OpenSSL's libcrypto.
#pragma once

#include <cstddef>
#include <string>

struct evp_md_ctx_st;

namespace cli::update {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // Starts over, as for no bytes yet.
    void Reset();
    void Add(const void* bytes, std::size_t size);
    // The digest of the bytes added, as 64 lower-case hexadecimal digits.
    std::string Hex();

private:
    evp_md_ctx_st* FContext;
};

}  // namespace cli::update
