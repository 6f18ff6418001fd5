// MD5 (RFC 1321) with explicit little-endian loads and stores, and the seal text.
#include "scores/md5.h"

#include <cstring>

namespace {

// RFC 1321 section 3.3.
constexpr uint32_t INIT_A = 0x67452301;
constexpr uint32_t INIT_B = 0xEFCDAB89;
constexpr uint32_t INIT_C = 0x98BADCFE;
constexpr uint32_t INIT_D = 0x10325476;

constexpr int LENGTH_OFFSET = 56;   // where the bit count goes in the last block
constexpr uint8_t PAD_MARK = 0x80;
constexpr uint32_t UPDATE_PIECE = 0x40000000;   // Md5Update counts in 32 bits

// The message is a string of little-endian words whatever the processor's order
// (RFC 1321 section 2), so bytes are assembled and taken apart by hand.
inline uint32_t LoadLittle32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline void StoreLittle32(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

inline uint32_t RotateLeft(uint32_t value, int bits)
{
    return value << bits | value >> (32 - bits);
}

// One step of each round of RFC 1321 section 3.4. The word and the constant are added
// first because they do not wait for the previous step. F and G are written in forms
// with the same bits and fewer operations; G's two halves never share a bit, so they
// are added instead of or-ed, which lets them run in parallel.
inline void StepF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t)
{
    a += x + t;
    a += d ^ (b & (c ^ d));
    a = RotateLeft(a, s) + b;
}

inline void StepG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t)
{
    a += x + t + (c & ~d);
    a += b & d;
    a = RotateLeft(a, s) + b;
}

inline void StepH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t)
{
    a += x + t;
    a += b ^ c ^ d;
    a = RotateLeft(a, s) + b;
}

inline void StepI(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t)
{
    a += x + t;
    a += c ^ (b | ~d);
    a = RotateLeft(a, s) + b;
}

}   // namespace

void Md5Init(Md5Context* context)
{
    context->state[0] = INIT_A;
    context->state[1] = INIT_B;
    context->state[2] = INIT_C;
    context->state[3] = INIT_D;
    context->byteCount[0] = 0;
    context->byteCount[1] = 0;
}

// Every byte passes through the context's block; the compression only ever reads it.
void Md5Update(Md5Context* context, const uint8_t* data, uint32_t length)
{
    uint32_t used = context->byteCount[0] % MD5_BLOCK_SIZE;
    uint32_t oldLow = context->byteCount[0];
    context->byteCount[0] += length;
    if (context->byteCount[0] < oldLow)
        context->byteCount[1]++;
    if (length == 0)
        return;

    uint32_t room = MD5_BLOCK_SIZE - used;
    if (length < room) {
        std::memcpy(context->block + used, data, length);
        return;
    }
    std::memcpy(context->block + used, data, room);
    Md5Transform(context, context->block);
    data += room;
    length -= room;
    while (length >= MD5_BLOCK_SIZE) {
        std::memcpy(context->block, data, MD5_BLOCK_SIZE);
        Md5Transform(context, context->block);
        data += MD5_BLOCK_SIZE;
        length -= MD5_BLOCK_SIZE;
    }
    std::memcpy(context->block, data, length);
}

// Padding and length as RFC 1321 sections 3.1 and 3.2 give them: a 1 bit, zeros up
// to 56 bytes into a block (a block of its own when fewer than 9 bytes are left), and
// the length in bits as a 64-bit little-endian number.
void Md5Final(uint8_t digest[MD5_DIGEST_SIZE], Md5Context* context)
{
    uint32_t used = context->byteCount[0] % MD5_BLOCK_SIZE;
    context->block[used] = PAD_MARK;
    if (used < LENGTH_OFFSET) {
        std::memset(context->block + used + 1, 0, LENGTH_OFFSET - used - 1);
    } else {
        std::memset(context->block + used + 1, 0, MD5_BLOCK_SIZE - used - 1);
        Md5Transform(context, context->block);
        std::memset(context->block, 0, LENGTH_OFFSET);
    }
    uint32_t bitsLow = context->byteCount[0] << 3;
    uint32_t bitsHigh = context->byteCount[1] << 3 | context->byteCount[0] >> 29;
    StoreLittle32(context->block + LENGTH_OFFSET, bitsLow);
    StoreLittle32(context->block + LENGTH_OFFSET + 4, bitsHigh);
    Md5Transform(context, context->block);

    for (int i = 0; i < 4; i++)
        StoreLittle32(digest + 4 * i, context->state[i]);
    std::memset(context, 0, sizeof *context);
}

// RFC 1321 section 3.4: four rounds of sixteen steps over the block's words.
void Md5Transform(Md5Context* context, const uint8_t block[MD5_BLOCK_SIZE])
{
    uint32_t x[16];
    for (int i = 0; i < 16; i++)
        x[i] = LoadLittle32(block + 4 * i);

    uint32_t a = context->state[0];
    uint32_t b = context->state[1];
    uint32_t c = context->state[2];
    uint32_t d = context->state[3];

    StepF(a, b, c, d, x[0], 7, 0xD76AA478);
    StepF(d, a, b, c, x[1], 12, 0xE8C7B756);
    StepF(c, d, a, b, x[2], 17, 0x242070DB);
    StepF(b, c, d, a, x[3], 22, 0xC1BDCEEE);
    StepF(a, b, c, d, x[4], 7, 0xF57C0FAF);
    StepF(d, a, b, c, x[5], 12, 0x4787C62A);
    StepF(c, d, a, b, x[6], 17, 0xA8304613);
    StepF(b, c, d, a, x[7], 22, 0xFD469501);
    StepF(a, b, c, d, x[8], 7, 0x698098D8);
    StepF(d, a, b, c, x[9], 12, 0x8B44F7AF);
    StepF(c, d, a, b, x[10], 17, 0xFFFF5BB1);
    StepF(b, c, d, a, x[11], 22, 0x895CD7BE);
    StepF(a, b, c, d, x[12], 7, 0x6B901122);
    StepF(d, a, b, c, x[13], 12, 0xFD987193);
    StepF(c, d, a, b, x[14], 17, 0xA679438E);
    StepF(b, c, d, a, x[15], 22, 0x49B40821);

    StepG(a, b, c, d, x[1], 5, 0xF61E2562);
    StepG(d, a, b, c, x[6], 9, 0xC040B340);
    StepG(c, d, a, b, x[11], 14, 0x265E5A51);
    StepG(b, c, d, a, x[0], 20, 0xE9B6C7AA);
    StepG(a, b, c, d, x[5], 5, 0xD62F105D);
    StepG(d, a, b, c, x[10], 9, 0x02441453);
    StepG(c, d, a, b, x[15], 14, 0xD8A1E681);
    StepG(b, c, d, a, x[4], 20, 0xE7D3FBC8);
    StepG(a, b, c, d, x[9], 5, 0x21E1CDE6);
    StepG(d, a, b, c, x[14], 9, 0xC33707D6);
    StepG(c, d, a, b, x[3], 14, 0xF4D50D87);
    StepG(b, c, d, a, x[8], 20, 0x455A14ED);
    StepG(a, b, c, d, x[13], 5, 0xA9E3E905);
    StepG(d, a, b, c, x[2], 9, 0xFCEFA3F8);
    StepG(c, d, a, b, x[7], 14, 0x676F02D9);
    StepG(b, c, d, a, x[12], 20, 0x8D2A4C8A);

    StepH(a, b, c, d, x[5], 4, 0xFFFA3942);
    StepH(d, a, b, c, x[8], 11, 0x8771F681);
    StepH(c, d, a, b, x[11], 16, 0x6D9D6122);
    StepH(b, c, d, a, x[14], 23, 0xFDE5380C);
    StepH(a, b, c, d, x[1], 4, 0xA4BEEA44);
    StepH(d, a, b, c, x[4], 11, 0x4BDECFA9);
    StepH(c, d, a, b, x[7], 16, 0xF6BB4B60);
    StepH(b, c, d, a, x[10], 23, 0xBEBFBC70);
    StepH(a, b, c, d, x[13], 4, 0x289B7EC6);
    StepH(d, a, b, c, x[0], 11, 0xEAA127FA);
    StepH(c, d, a, b, x[3], 16, 0xD4EF3085);
    StepH(b, c, d, a, x[6], 23, 0x04881D05);
    StepH(a, b, c, d, x[9], 4, 0xD9D4D039);
    StepH(d, a, b, c, x[12], 11, 0xE6DB99E5);
    StepH(c, d, a, b, x[15], 16, 0x1FA27CF8);
    StepH(b, c, d, a, x[2], 23, 0xC4AC5665);

    StepI(a, b, c, d, x[0], 6, 0xF4292244);
    StepI(d, a, b, c, x[7], 10, 0x432AFF97);
    StepI(c, d, a, b, x[14], 15, 0xAB9423A7);
    StepI(b, c, d, a, x[5], 21, 0xFC93A039);
    StepI(a, b, c, d, x[12], 6, 0x655B59C3);
    StepI(d, a, b, c, x[3], 10, 0x8F0CCC92);
    StepI(c, d, a, b, x[10], 15, 0xFFEFF47D);
    StepI(b, c, d, a, x[1], 21, 0x85845DD1);
    StepI(a, b, c, d, x[8], 6, 0x6FA87E4F);
    StepI(d, a, b, c, x[15], 10, 0xFE2CE6E0);
    StepI(c, d, a, b, x[6], 15, 0xA3014314);
    StepI(b, c, d, a, x[13], 21, 0x4E0811A1);
    StepI(a, b, c, d, x[4], 6, 0xF7537E82);
    StepI(d, a, b, c, x[11], 10, 0xBD3AF235);
    StepI(c, d, a, b, x[2], 15, 0x2AD7D2BB);
    StepI(b, c, d, a, x[9], 21, 0xEB86D391);

    context->state[0] += a;
    context->state[1] += b;
    context->state[2] += c;
    context->state[3] += d;
}

// Two upper-case digits per byte, a leading 0 below 16: what "0%X" and "%X" print.
std::string SealText(const char* text)
{
    static constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
    Md5Context MD5data;
    Md5Init(&MD5data);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    size_t length = std::strlen(text);
    while (length > 0) {
        uint32_t piece = length < UPDATE_PIECE ? static_cast<uint32_t>(length) : UPDATE_PIECE;
        Md5Update(&MD5data, bytes, piece);
        bytes += piece;
        length -= piece;
    }
    uint8_t digest[MD5_DIGEST_SIZE];
    Md5Final(digest, &MD5data);

    std::string seal(SEAL_TEXT_LENGTH, '0');
    for (int i = 0; i < MD5_DIGEST_SIZE; i++) {
        seal[static_cast<size_t>(2 * i)] = HEX_DIGITS[digest[i] >> 4];
        seal[static_cast<size_t>(2 * i + 1)] = HEX_DIGITS[digest[i] & 0x0F];
    }
    return seal;
}
