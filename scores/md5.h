// MD5 message digest (RFC 1321) and the seal text built from it.
#pragma once

#include <cstdint>
#include <string>

constexpr int MD5_BLOCK_SIZE = 64;
constexpr int MD5_DIGEST_SIZE = 16;
constexpr int SEAL_TEXT_LENGTH = 2 * MD5_DIGEST_SIZE;

struct Md5Context {
    uint32_t state[4];               // chaining values A, B, C, D
    uint32_t byteCount[2];           // bytes taken so far, low word first
    uint8_t block[MD5_BLOCK_SIZE];   // holds byteCount[0] % 64 waiting bytes
};

void Md5Init(Md5Context* context);
void Md5Update(Md5Context* context, const uint8_t* data, uint32_t length);
// Writes the 16-byte digest, then clears every field of the context.
void Md5Final(uint8_t digest[MD5_DIGEST_SIZE], Md5Context* context);
// One compression of a 64-byte block into the context's state.
void Md5Transform(Md5Context* context, const uint8_t block[MD5_BLOCK_SIZE]);

// The MD5 digest of the text's bytes (terminator excluded) as 32 upper-case
// hexadecimal digits.
std::string SealText(const char* text);
