// MD5 digests and seal texts: the RFC 1321 suite, padding boundaries, split input,
// the cleared context and the byte counter's carry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scores/md5.h"

namespace {

// The high half of each byte comes first: 0x0B becomes "0B". The leading zero is kept, so the text
// has 32 digits for any digest.
std::string Hex(const uint8_t digest[MD5_DIGEST_SIZE])
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < MD5_DIGEST_SIZE; i++) {
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 0x0F];
    }
    return text;
}

std::string DigestInOneCall(const std::vector<uint8_t>& data)
{
    Md5Context context;
    Md5Init(&context);
    Md5Update(&context, data.data(), static_cast<uint32_t>(data.size()));
    uint8_t digest[MD5_DIGEST_SIZE];
    Md5Final(digest, &context);
    return Hex(digest);
}

// Feeds the data in the given piece sizes, over and over, with an empty update
// between every two pieces.
std::string DigestInPieces(const std::vector<uint8_t>& data, const std::vector<size_t>& pieces)
{
    Md5Context context;
    Md5Init(&context);
    size_t at = 0;
    // The index counts updates and wraps around the list, so the list must not be empty and needs
    // at least one size above zero, or the loop would not advance.
    for (size_t i = 0; at < data.size(); i++) {
        size_t piece = std::min(pieces[i % pieces.size()], data.size() - at);
        Md5Update(&context, data.data() + at, static_cast<uint32_t>(piece));
        Md5Update(&context, data.data() + at, 0);
        at += piece;
    }
    uint8_t digest[MD5_DIGEST_SIZE];
    Md5Final(digest, &context);
    return Hex(digest);
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    // The length comes from the string, so the terminator is not hashed and "" gives no bytes at
    // all.
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Byte i is (7i + 3) mod 256: no two neighbouring blocks alike.
std::vector<uint8_t> Pattern(size_t length)
{
    std::vector<uint8_t> data(length);
    for (size_t i = 0; i < length; i++)
        data[i] = static_cast<uint8_t>((i * 7 + 3) % 256);
    return data;
}

struct TextCase {
    const char* text;
    const char* digest;
};

// RFC 1321 appendix A.5, in upper case.
const TextCase RFC_SUITE[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
};

// The digest belongs to Pattern(length), so a change to the pattern invalidates all the values
// below.
struct LengthCase {
    size_t length;
    const char* digest;
};

// Around the padding boundaries: from 56 bytes mod 64 on the length needs a block
// of its own.
const LengthCase BOUNDARIES[] = {
    {55, "52C0E574E1198DE5FE3F8F11440DCB1B"},
    {56, "46C9907FC908EE68B1E7B8E71286A518"},
    {63, "A62F6D59E837867693F042F5B8F5A236"},
    {64, "7160B8FB5E9E4023D549C3971FBAEEAD"},
    {119, "E84905D4214F4D1CA56C2CDCC152B143"},
    {120, "E3EB5A6C8669EA01A8C185B8ABC8A5DC"},
    {1000, "10046F077F2082AC19676B8079F1CB1A"},
};

} // namespace

TEST(Md5, RfcSuiteThroughTheContext)
{
    for (const TextCase& c : RFC_SUITE) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DigestInOneCall(Bytes(c.text)), c.digest);
    }
}

TEST(Md5, SealTextIsTheRfcDigestInUpperCase)
{
    for (const TextCase& c : RFC_SUITE) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SealText(c.text), c.digest);
    }
}

// The 0x80 byte and the 8 length bytes need 9 bytes of room. With 55 bytes they just fill one
// block; 56 bytes push the length into a second. 119 and 120 repeat this one block later.
TEST(Md5, PaddingBoundaries)
{
    for (const LengthCase& c : BOUNDARIES) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        EXPECT_EQ(DigestInOneCall(Pattern(c.length)), c.digest);
    }
}

TEST(Md5, PiecesOfAnySizeGiveTheSameDigest)
{
    // The sizes stop just short of a block, fill it exactly or run across its end. With 65 and
    // 127, one byte waits after the first piece; the second fills that block with 63 bytes and
    // brings a whole block of its own.
    const std::vector<std::vector<size_t>> splits = {
        {1}, {3}, {63}, {64}, {70}, {1, 3, 63, 64, 70}, {70, 64, 63, 3, 1}, {65, 127}};
    for (const LengthCase& c : BOUNDARIES) {
        std::vector<uint8_t> data = Pattern(c.length);
        for (const std::vector<size_t>& split : splits) {
            SCOPED_TRACE("length " + std::to_string(c.length) + ", first piece " +
                         std::to_string(split[0]) + " of " + std::to_string(split.size()));
            EXPECT_EQ(DigestInPieces(data, split), c.digest);
        }
    }
}

TEST(Md5, BlockHoldsTheWaitingBytes)
{
    std::vector<uint8_t> data = Pattern(130);
    Md5Context context;
    Md5Init(&context);
    // Of 70 bytes the first 64 are hashed at once, and the other 6 wait at the start of the block.
    Md5Update(&context, data.data(), 70);
    EXPECT_EQ(context.byteCount[0], 70u);
    EXPECT_EQ(std::memcmp(context.block, data.data() + 64, 6), 0);
    Md5Update(&context, data.data() + 70, 58);   // fills the block exactly
    EXPECT_EQ(context.byteCount[0], 128u);
    // The full block has been hashed but its bytes stay in the buffer. Only the count, now a
    // multiple of 64, tells that none of them are waiting.
    EXPECT_EQ(std::memcmp(context.block, data.data() + 64, 64), 0);
}

TEST(Md5, ContextIsAllZeroAfterFinal)
{
    // The lengths cover no input, a short block, padding that spills into a second block, an exact
    // block and a block with a remainder.
    for (size_t length : {0u, 5u, 56u, 64u, 100u}) {
        SCOPED_TRACE("length " + std::to_string(length));
        std::vector<uint8_t> data = Pattern(length);
        Md5Context context;
        // Filling the context first keeps memory that was zero by chance from passing the test.
        // Md5Init leaves the block alone, so its zeros must come from a later call.
        std::memset(&context, 0xA5, sizeof context);
        Md5Init(&context);
        Md5Update(&context, data.data(), static_cast<uint32_t>(length));
        uint8_t digest[MD5_DIGEST_SIZE];
        Md5Final(digest, &context);
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&context);
        EXPECT_EQ(std::vector<uint8_t>(raw, raw + sizeof context),
                  std::vector<uint8_t>(sizeof context, 0));
    }
}

TEST(Md5, InitLeavesTheBlockAlone)
{
    Md5Context context;
    // The marker shows whether Md5Init writes to the buffer. The bit count test below relies on it
    // not doing so only in order, since it fills the block after the call.
    std::memset(context.block, 0x5A, sizeof context.block);
    Md5Init(&context);
    EXPECT_EQ(context.state[0], 0x67452301u);
    EXPECT_EQ(context.state[1], 0xEFCDAB89u);
    EXPECT_EQ(context.state[2], 0x98BADCFEu);
    EXPECT_EQ(context.state[3], 0x10325476u);
    EXPECT_EQ(context.byteCount[0], 0u);
    EXPECT_EQ(context.byteCount[1], 0u);
    EXPECT_EQ(context.block[0], 0x5A);
    EXPECT_EQ(context.block[63], 0x5A);
}

TEST(Md5, ByteCountCarriesIntoTheHighWord)
{
    struct CarryCase {
        uint32_t low;
        uint32_t high;
        uint32_t length;
        uint32_t newLow;
        uint32_t newHigh;
    };
    // From 0xFFFFFFE0, 31 more bytes reach the top of the low word without a carry, and 32 wrap it
    // to 0. In the last case 16 of the 100 bytes reach the wrap, and the other 84 leave 0x54.
    const CarryCase cases[] = {
        {0xFFFFFFE0, 0, 31, 0xFFFFFFFF, 0},
        {0xFFFFFFE0, 0, 32, 0, 1},
        {0xFFFFFFF0, 0, 32, 0x10, 1},
        {0xFFFFFFF0, 6, 100, 0x54, 7},
    };
    std::vector<uint8_t> data = Pattern(100);
    for (const CarryCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " + " + std::to_string(c.length));
        Md5Context context;
        Md5Init(&context);
        // The counts are preset in place of feeding 4 GB. Only the counter is compared here, so no
        // digest is taken.
        context.byteCount[0] = c.low;
        context.byteCount[1] = c.high;
        Md5Update(&context, data.data(), c.length);
        EXPECT_EQ(context.byteCount[0], c.newLow);
        EXPECT_EQ(context.byteCount[1], c.newHigh);
    }
}

// The last block is built by hand: the waiting bytes, 0x80, zeros, and the bit count
// whose high word takes the low word's top three bits.
TEST(Md5, FinalBitCountTakesTheLowWordsTopBits)
{
    struct CountCase {
        uint32_t low;
        uint32_t high;
        uint32_t bitsLow;
        uint32_t bitsHigh;
    };
    // In the last case low 0x40000003 shifts to 0x18 and passes 2 up; high 0x1FFFFFFF shifts to
    // 0xFFFFFFF8, which with the 2 gives 0xFFFFFFFA.
    const CountCase cases[] = {
        {0xE0000005, 0, 0x00000028, 0x00000007},
        {0x20000005, 2, 0x00000028, 0x00000011},
        {0x40000003, 0x1FFFFFFF, 0x00000018, 0xFFFFFFFA},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " / " + std::to_string(c.high));
        Md5Context context;
        Md5Init(&context);
        // The counts leave 5, 5 and 3 bytes waiting, all below 56, so a single last block is
        // enough for the expected value.
        uint32_t waiting = c.low % MD5_BLOCK_SIZE;
        for (uint32_t i = 0; i < waiting; i++)
            context.block[i] = static_cast<uint8_t>('a' + i);
        context.byteCount[0] = c.low;
        context.byteCount[1] = c.high;

        Md5Context expected;
        Md5Init(&expected);
        uint8_t last[MD5_BLOCK_SIZE] = {};
        // The waiting bytes must be copied before Md5Final runs, because it clears the context.
        std::memcpy(last, context.block, waiting);
        last[waiting] = 0x80;
        // Both words are stored lowest byte first and the low word comes first, so 0x28 lands in
        // byte 56.
        for (int i = 0; i < 4; i++) {
            last[56 + i] = static_cast<uint8_t>(c.bitsLow >> (8 * i));
            last[60 + i] = static_cast<uint8_t>(c.bitsHigh >> (8 * i));
        }
        // Both sides start from the initial state, since the bytes the count claims were never
        // hashed. One transform therefore gives the whole expected result.
        Md5Transform(&expected, last);
        uint8_t expectedDigest[MD5_DIGEST_SIZE];
        // The state words also leave lowest byte first: 0x67452301 would give 01 23 45 67.
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++)
                expectedDigest[4 * i + j] = static_cast<uint8_t>(expected.state[i] >> (8 * j));

        uint8_t digest[MD5_DIGEST_SIZE];
        Md5Final(digest, &context);
        EXPECT_EQ(Hex(digest), Hex(expectedDigest));
    }
}

TEST(Md5, SealTextIsAlways32UpperCaseDigits)
{
    // A digest whose first byte is below 0x10 shows that the zero digit is not dropped.
    EXPECT_EQ(SealText("seal1"), "0BB3E6BAED84E34322EAC16F230CC986");   // leading 0
    for (int i = 0; i < 300; i++) {
        std::string text = "entry " + std::to_string(i);
        SCOPED_TRACE(text);
        std::string seal = SealText(text.c_str());
        ASSERT_EQ(seal.size(), 32u);
        EXPECT_EQ(seal.find_first_not_of("0123456789ABCDEF"), std::string::npos) << seal;
        EXPECT_EQ(seal, DigestInOneCall(Bytes(text)));
    }
}

TEST(Md5, SealTextStopsAtTheTerminator)
{
    // The array holds "def" after the inner zero, but the expected value is the RFC digest of
    // "abc" alone.
    const char text[] = "abc\0def";
    EXPECT_EQ(SealText(text), "900150983CD24FB0D6963F7D28E17F72");
}
