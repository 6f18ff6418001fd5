// Our MD5 against OpenSSL's MD5(): 64 MiB in one digest, and the seal of a 200-byte text.
// Prints times and ratios (ours / OpenSSL; 1.00 or less means ours is no slower).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scores/md5.h"

namespace {

// Times two MD5 implementations on the same input, first on one large buffer and then on many
// short texts, and prints speeds and ratios. Every measurement goes through BestTime, which runs a
// piece of work several times and keeps the shortest. The large digests are compared before the
// short texts are timed, so that a wrong result ends the program with code 1 and no figures.
constexpr size_t BIG_SIZE = 64u << 20;
constexpr int BIG_ROUNDS = 7;
constexpr int SEAL_TEXT_SIZE = 200;
constexpr int SEAL_CALLS = 200000;
// The printed heading names BIG_ROUNDS for all the figures, so the two counts must stay equal for
// it to be true.
constexpr int SEAL_ROUNDS = 7;

// Volatile, so the compiler has to carry out each write and cannot drop the calls whose results go
// nowhere else.
volatile unsigned sink;

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Best of several rounds: the least disturbed by the rest of the machine.
template <typename Work>
double BestTime(int rounds, Work work)
{
    // Larger than any real time, so the first round replaces it.
    double best = 1e30;
    for (int i = 0; i < rounds; i++) {
        auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
    }
    return best;
}

// Speeds are amount over seconds, but the ratio is of times: 64 MiB in 0.2 s against 0.1 s prints
// 320 and 640 MiB/s and a ratio of 2.000.
void Report(const char* what, double ours, double theirs, const char* unit, double amount)
{
    std::printf("%-34s ours %9.2f %s   OpenSSL %9.2f %s   ratio %.3f\n", what, amount / ours, unit,
                amount / theirs, unit, ours / theirs);
}

}   // namespace

int main()
{
    std::vector<uint8_t> big(BIG_SIZE);
    // A fixed formula, so every run digests the same bytes.
    for (size_t i = 0; i < big.size(); i++)
        big[i] = static_cast<uint8_t>(i * 2654435761u >> 13);

    uint8_t ourDigest[MD5_DIGEST_SIZE];
    uint8_t theirDigest[MD5_DIGEST_LENGTH];
    double oursBig = BestTime(BIG_ROUNDS, [&] {
        Md5Context context;
        Md5Init(&context);
        // The length is passed as 32 bits; 64 MiB fits, but a BIG_SIZE of 4 GiB or more would be
        // cut short by the cast.
        Md5Update(&context, big.data(), static_cast<uint32_t>(big.size()));
        Md5Final(ourDigest, &context);
    });
    double theirsBig = BestTime(BIG_ROUNDS, [&] { MD5(big.data(), big.size(), theirDigest); });
    if (std::memcmp(ourDigest, theirDigest, MD5_DIGEST_SIZE) != 0) {
        std::printf("digests differ\n");
        return 1;
    }

    std::string text(SEAL_TEXT_SIZE, 'x');
    for (size_t i = 0; i < text.size(); i++)
        text[i] = static_cast<char>('A' + i % 26);
    // The first letter changes with each call, so no call has the same input as the one before it.
    double oursSeal = BestTime(SEAL_ROUNDS, [&] {
        for (int i = 0; i < SEAL_CALLS; i++) {
            text[0] = static_cast<char>('A' + i % 26);
            sink = sink + static_cast<unsigned char>(SealText(text.c_str())[0]);
        }
    });
    // Stops at the raw digest, so OpenSSL has less to do here than SealText, which also makes
    // text.
    double theirsSeal = BestTime(SEAL_ROUNDS, [&] {
        for (int i = 0; i < SEAL_CALLS; i++) {
            text[0] = static_cast<char>('A' + i % 26);
            MD5(reinterpret_cast<const uint8_t*>(text.data()), text.size(), theirDigest);
            sink = sink + theirDigest[0];
        }
    });

    // The same text made from OpenSSL's digest, for a like-for-like figure.
    double theirsSealText = BestTime(SEAL_ROUNDS, [&] {
        static const char digits[] = "0123456789ABCDEF";
        for (int i = 0; i < SEAL_CALLS; i++) {
            text[0] = static_cast<char>('A' + i % 26);
            MD5(reinterpret_cast<const uint8_t*>(text.data()), text.size(), theirDigest);
            std::string seal(SEAL_TEXT_LENGTH, '0');
            for (size_t j = 0; j < MD5_DIGEST_LENGTH; j++) {
                // The high half of the byte comes first: 0xAF becomes 'A' and then 'F'.
                seal[2 * j] = digits[theirDigest[j] >> 4];
                seal[2 * j + 1] = digits[theirDigest[j] & 0x0F];
            }
            sink = sink + static_cast<unsigned char>(seal[0]);
        }
    });

    std::printf("MD5 benchmark, best of %d rounds; ratio = our time / OpenSSL's\n", BIG_ROUNDS);
    Report("MD5 of 64 MiB", oursBig, theirsBig, "MiB/s", 64.0);
    // The amount is in thousands of calls: 200 of them in 0.1 s print as 2000 k/s.
    Report("SealText of 200 bytes vs MD5()", oursSeal, theirsSeal, "k/s", SEAL_CALLS / 1000.0);
    Report("SealText vs MD5() + hex text", oursSeal, theirsSealText, "k/s", SEAL_CALLS / 1000.0);
    return 0;
}
