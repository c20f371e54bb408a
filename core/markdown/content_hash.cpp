/*
 * Folds the text's bytes into 64 bits: 32-byte blocks feed four lanes, which merge with the byte
 * length, then leftover words and bytes are mixed in one at a time.
 */
#include "markdown/content_hash.h"

#include <cstring>

namespace vesko::markdown {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;

// r must stay within 1 to 63: at 0 the right shift would be by 64, which is undefined.
constexpr std::uint64_t rotl(std::uint64_t v, int r)
{
    return (v << r) | (v >> (64 - r));
}

std::uint64_t read64(const unsigned char* p)
{
    std::uint64_t v = 0;
    // Copied because p need not be 8-aligned; the value follows the machine's byte order.
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint64_t round(std::uint64_t acc, std::uint64_t input)
{
    return rotl(acc + input * kPrime2, 31) * kPrime1;
}

} // namespace

std::uint64_t contentHash(std::u16string_view text) noexcept
{
    // Four independent lanes keep the multiplier pipeline busy on large notes.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size() * sizeof(char16_t);
    const std::uint64_t length = n;
    std::uint64_t a = kPrime1 + kPrime2;
    std::uint64_t b = kPrime2;
    std::uint64_t c = 0;
    std::uint64_t d = 0 - kPrime1;
    while (n >= 32) {
        a = round(a, read64(p));
        b = round(b, read64(p + 8));
        c = round(c, read64(p + 16));
        d = round(d, read64(p + 24));
        p += 32;
        n -= 32;
    }
    std::uint64_t h = rotl(a, 1) + rotl(b, 7) + rotl(c, 12) + rotl(d, 18) + length;
    while (n >= 8) {
        h = rotl(h ^ round(0, read64(p)), 27) * kPrime1 + kPrime3;
        p += 8;
        n -= 8;
    }
    // A text of 21 units is 42 bytes: one block, one word, then 2 bytes here.
    while (n > 0) {
        h = rotl(h ^ (*p * kPrime3), 11) * kPrime1;
        ++p;
        --n;
    }
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    // Texts that mix to 0 and to 1 share the hash 1.
    return h == 0 ? 1 : h;
}

} // namespace vesko::markdown
