#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Small scanners shared by the block and inline phases. Internal to the scanner.
namespace vesko::markdown::scan {

// Link label "[...]" starting at pos: the position of its closing bracket, or 0 when there
// is none (unescaped "[" inside, or longer than 999 characters).
[[nodiscard]] std::uint32_t linkLabelEnd(std::u16string_view s, std::uint32_t pos);

// Link destination at pos: "<...>" or a run without white space and with balanced
// parentheses. Its length, or -1. With reached, also where the scan stopped.
[[nodiscard]] int linkDestination(std::u16string_view s, std::uint32_t pos,
                                  std::uint32_t* reached = nullptr);

// The same answers for many positions of one text. Scans from nearby "](" overlap up to the
// parenthesis limit each, so a text of many of them costs that limit per code unit; once the
// scans have cost about one pass over the text, one pass right to left answers every position.
class LinkDestinations {
public:
    void reset(std::u16string_view s);
    [[nodiscard]] int at(std::uint32_t pos);

private:
    void index();

    std::u16string_view m_s;
    std::uint64_t m_scanned = 0;
    bool m_indexed = false;
    // Per code unit once indexed: the answer from there, or kNotUnit inside an escape.
    std::vector<std::int32_t> m_lengths;
    std::vector<std::uint32_t> m_nextClose; // by parenthesis level
    std::vector<std::uint32_t> m_nextOpen;
};

// Link title at pos in double or single quotes or parentheses: its length, or 0.
[[nodiscard]] std::uint32_t linkTitle(std::u16string_view s, std::uint32_t pos);

// Number of cells of a table row in [pos, end); 0 when it holds none.
[[nodiscard]] std::uint32_t countRowCells(std::u16string_view s, std::uint32_t pos,
                                          std::uint32_t end);

struct CellSpan {
    std::uint32_t start = 0; // trimmed content
    std::uint32_t end = 0;
};

// Cells of a table row in [pos, end) with their trimmed content.
void splitRowCells(std::u16string_view s, std::uint32_t pos, std::uint32_t end,
                   std::vector<CellSpan>& cells);

// Attribute block "{#id .class key=value}" at pos (s[pos] == '{'): its parts, or an empty
// result when the text there is not one.
struct AttributePart {
    enum class Kind : std::uint8_t { id, className, key, equals, value };
    Kind kind = Kind::key;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};
struct AttributeBlock {
    std::uint32_t end = 0; // past "}", 0 when none
    std::vector<AttributePart> parts;
};
[[nodiscard]] AttributeBlock attributeBlock(std::u16string_view s, std::uint32_t pos);

} // namespace vesko::markdown::scan
