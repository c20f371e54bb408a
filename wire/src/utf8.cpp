/*
 * Walks the bytes one encoded character at a time: the lead byte sets the length and the range of
 * the second byte, and the rest must be plain continuation bytes. An empty input is valid and its
 * pointer is not read.
 */
#include "vesko/wire/utf8.h"

namespace vesko::wire {

bool isValidUtf8(const uint8_t* data, size_t size) noexcept
{
    size_t i = 0;
    while (i < size) {
        const uint8_t lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        // The allowed range of the second byte narrows for the leads that could otherwise
        // encode overlong forms, surrogates or values above U+10FFFF.
        uint8_t secondMin = 0x80;
        uint8_t secondMax = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) {
                secondMin = 0xA0;
            } else if (lead == 0xED) {
                // ED A0 80 would encode the surrogate U+D800, so the second byte stops at 9F.
                secondMax = 0x9F;
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) {
                secondMin = 0x90;
            } else if (lead == 0xF4) {
                secondMax = 0x8F;
            }
        } else {
            // Continuation bytes, C0, C1 and F5 to FF cannot start a character.
            return false;
        }
        // Must precede the reads below, which would run past the end on a truncated character.
        if (size - i < length) {
            return false;
        }
        if (data[i + 1] < secondMin || data[i + 1] > secondMax) {
            return false;
        }
        for (size_t k = 2; k < length; ++k) {
            if ((data[i + k] & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

} // namespace vesko::wire
