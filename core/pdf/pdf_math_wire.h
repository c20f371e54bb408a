#pragma once

#include <cstdint>
#include <cstring>

// The frames between PdfMathRenderer and the typesetter script (mathjax/vesko_mathjax.js, which
// repeats these values), over one local stream socket that is the script's standard input and
// output. The script writes kReady once MathJax is loaded; then each request is a header and the
// TeX in UTF-8, and each answer a header and the SVG (or nothing, for a formula that cannot be
// typeset).
namespace vesko::pdf::math_wire {

constexpr char kReady = 'R';
constexpr std::size_t kHeaderSize = 5;
// The renderer sends no longer formula (it prints as source) and takes no longer answer (the
// drawing's own limit). A formula of 16 KiB typesets in about 10 s and 200 MB; the longest in
// ordinary notes are a few hundred bytes.
constexpr std::uint32_t kMaxTex = 16U << 10;
constexpr std::uint32_t kMaxSvg = 8U << 20;

// Request: flag 1 for display math. Answer: flag 1 for an SVG, 0 for none.
struct Header {
    std::uint8_t flag = 0;
    std::uint32_t size = 0;
};

inline void encode(const Header& header, char* out)
{
    out[0] = static_cast<char>(header.flag);
    for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<char>((header.size >> (8 * i)) & 0xFF);
}

inline Header decode(const char* in)
{
    Header header;
    header.flag = static_cast<std::uint8_t>(in[0]);
    for (int i = 0; i < 4; ++i) {
        header.size |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[1 + i])) << (8 * i);
    }
    return header;
}

} // namespace vesko::pdf::math_wire
