// Our MD5 against OpenSSL's on thousands of random inputs fed in random pieces.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "scores/md5.h"

namespace {

std::vector<uint8_t> OpenSslDigest(const std::vector<uint8_t>& data)
{
    // One call hashes the whole input, so the expected digest does not depend on how our side was
    // fed.
    std::vector<uint8_t> digest(MD5_DIGEST_LENGTH);
    MD5(data.data(), data.size(), digest.data());
    return digest;
}

} // namespace

TEST(Md5AgainstOpenSsl, RandomInputsInRandomPieces)
{
    // The seed is fixed, so a failing round fails again with the same bytes and the same pieces.
    std::mt19937 random(20240613);
    std::uniform_int_distribution<int> byteValue(0, 255);
    for (int round = 0; round < 4000; round++) {
        // The first 3000 rounds walk the lengths 0 to 299 ten times, which covers each remainder
        // modulo 64 and so each padding case. The last 1000 rounds draw lengths up to 19999.
        size_t length = round < 3000 ? static_cast<size_t>(round % 300)
                                     : static_cast<size_t>(random() % 20000);
        std::vector<uint8_t> data(length);
        for (uint8_t& b : data)
            b = static_cast<uint8_t>(byteValue(random));

        Md5Context context;
        Md5Init(&context);
        size_t at = 0;
        while (at < length) {
            // A draw of 0 makes an empty update, which must change nothing. The last piece is cut
            // to what is left.
            size_t piece = std::min(length - at, static_cast<size_t>(random() % 150));
            Md5Update(&context, data.data() + at, static_cast<uint32_t>(piece));
            at += piece;
        }
        std::vector<uint8_t> digest(MD5_DIGEST_SIZE);
        Md5Final(digest.data(), &context);
        ASSERT_EQ(digest, OpenSslDigest(data)) << "round " << round << ", length " << length;
    }
}

TEST(Md5AgainstOpenSsl, SealTextMatchesOnRandomTexts)
{
    std::mt19937 random(7);
    for (int round = 0; round < 2000; round++) {
        // SealText takes a C string, so the characters run from 1 to 255. A zero among them would
        // end its input early while OpenSSL hashed the full text.
        std::string text(static_cast<size_t>(random() % 400), ' ');
        for (char& c : text)
            c = static_cast<char>(1 + random() % 255);
        std::vector<uint8_t> expected = OpenSslDigest(std::vector<uint8_t>(text.begin(), text.end()));
        char hex[2 * MD5_DIGEST_LENGTH + 1];
        // Each call writes two digits and a terminator that the next pair overwrites. The last
        // terminator lands at index 32, hence the extra byte.
        for (int i = 0; i < MD5_DIGEST_LENGTH; i++)
            std::snprintf(hex + 2 * i, 3, "%02X", expected[static_cast<size_t>(i)]);
        ASSERT_EQ(SealText(text.c_str()), hex) << "round " << round;
    }
}

// OpenSSL counts bits in two words; giving both sides the same huge count checks the
// carry of the low word's top bits into the length's high word.
TEST(Md5AgainstOpenSsl, HugeCountsInTheLengthField)
{
    // The first three leave 5 bytes waiting; 0x1FFFFFFD leaves 61, so the length goes into a
    // second padding block.
    const uint32_t lows[] = {0xE0000005, 0x20000005, 0xFFFFFFC5, 0x1FFFFFFD};
    for (uint32_t low : lows) {
        for (uint32_t high : {0u, 1u, 0x1FFFFFFFu}) {
            SCOPED_TRACE(std::to_string(low) + " / " + std::to_string(high));
            uint32_t waiting = low % MD5_BLOCK_SIZE;
            std::vector<uint8_t> tail(waiting);
            for (uint32_t i = 0; i < waiting; i++)
                tail[i] = static_cast<uint8_t>(i * 13);

            Md5Context ours;
            Md5Init(&ours);
            Md5Update(&ours, tail.data(), waiting);
            // The counts are overwritten only after the update, which would add to them. The low
            // word modulo 64 still equals the number of waiting bytes, so the padding starts in
            // the right place.
            ours.byteCount[0] = low;
            ours.byteCount[1] = high;

            MD5_CTX theirs;
            MD5_Init(&theirs);
            MD5_Update(&theirs, tail.data(), waiting);
            // Bytes become bits by a shift of 3. Low 0xE0000005 gives Nl 0x28 and passes 7 up, so
            // high 1 gives Nh 0xF.
            theirs.Nl = low << 3;
            theirs.Nh = high << 3 | low >> 29;

            std::vector<uint8_t> ourDigest(MD5_DIGEST_SIZE);
            std::vector<uint8_t> theirDigest(MD5_DIGEST_SIZE);
            Md5Final(ourDigest.data(), &ours);
            MD5_Final(theirDigest.data(), &theirs);
            EXPECT_EQ(ourDigest, theirDigest);
        }
    }
}
