#include "exchange/utf8_repair.h"

#include <cstdint>

namespace vesko::exchange {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// The length of the well-formed sequence at `i`, or 0 when it is ill-formed; `consumed` then
// holds the bytes of its maximal subpart (at least 1), which one replacement character stands
// for.
std::size_t sequenceAt(const std::string& text, std::size_t i, std::size_t& consumed)
{
    const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
    const std::uint8_t lead = byte(i);
    consumed = 1;
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // The leads that could start an overlong form, a surrogate or a value past U+10FFFF
    // narrow the range of their second byte.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= text.size()) {
            return 0;
        }
        const std::uint8_t next = byte(i + k);
        const bool fits = k == 1 ? next >= low && next <= high : (next & 0xC0) == 0x80;
        if (!fits) {
            return 0;
        }
        consumed = k + 1;
    }
    return length;
}

} // namespace

bool Utf8Repair::repair(std::string& text)
{
    std::size_t consumed = 0;
    std::size_t i = 0;
    // Most files are valid: nothing is copied until the first bad byte.
    while (i < text.size()) {
        const std::size_t length = sequenceAt(text, i, consumed);
        if (length == 0) {
            break;
        }
        i += length;
    }
    if (i == text.size()) {
        return false;
    }
    std::string repaired;
    repaired.reserve(text.size() + 16);
    repaired.append(text, 0, i);
    while (i < text.size()) {
        const std::size_t length = sequenceAt(text, i, consumed);
        if (length == 0) {
            repaired += kReplacement;
            i += consumed;
        } else {
            repaired.append(text, i, length);
            i += length;
        }
    }
    text = std::move(repaired);
    return true;
}

} // namespace vesko::exchange
