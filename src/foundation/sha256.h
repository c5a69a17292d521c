// SHA-256 (FIPS 180-4) of a byte string, to tell one known file from any other.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kSha256Size = 32;
constexpr int kSha256HexSize = 2 * kSha256Size + 1;

class Sha256 {
public:
    Sha256();
    void Add(const void* data, size_t size);
    // The digest as lower-case hexadecimal, zero-terminated; the object is spent afterwards.
    void FinishHex(char* hex);

private:
    void Compress(const uint8_t* block);

    uint32_t state_[8];
    uint8_t block_[64];
    size_t used_ = 0;
    uint64_t bytes_ = 0;
};
