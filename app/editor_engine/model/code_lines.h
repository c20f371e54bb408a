#pragma once

#include "editor_engine/model/code_line.h"
#include "editor_engine/model/code_line_index.h"
#include "editor_engine/model/code_line_segment.h"

#include <QString>
#include <iterator>
#include <optional>
#include <vector>

namespace mirt::engine {

// The engine's document: its top-level lines in segments of at most 256 lines that several
// documents share. A value held by an editing value is never written again; writes are made
// only on a list being built, and they copy a shared segment before touching it.
class CodeLines final {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CodeLine;
        using difference_type = std::ptrdiff_t;
        using pointer = const CodeLine*;
        using reference = const CodeLine&;

        const_iterator() = default;
        reference operator*() const { return (*m_segments)[m_segment][m_line]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++();
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& other) const
        {
            return m_segment == other.m_segment && m_line == other.m_line;
        }

    private:
        friend class CodeLines;
        const_iterator(const std::vector<CodeLineSegment>* segments, std::size_t segment, int line)
            : m_segments(segments), m_segment(segment), m_line(line)
        {}
        const std::vector<CodeLineSegment>* m_segments = nullptr;
        std::size_t m_segment = 0;
        int m_line = 0;
    };

    // The empty list: no segments at all.
    CodeLines() = default;
    [[nodiscard]] static CodeLines empty() { return {}; }
    // The value of a new document: one unshared segment holding one empty line.
    [[nodiscard]] static CodeLines initial();
    // The lines in unshared segments of 256; the last holds the rest.
    [[nodiscard]] static CodeLines of(std::vector<CodeLine> lines);
    // A list over the same storage, every segment marked shared.
    [[nodiscard]] static CodeLines from(const CodeLines& other);

    [[nodiscard]] const std::vector<CodeLineSegment>& segments() const { return m_segments; }
    // Top-level lines.
    [[nodiscard]] int length() const { return m_length; }
    // Lines with every folded line counted.
    [[nodiscard]] int lineCount() const { return m_lineCount; }
    [[nodiscard]] bool isEmpty() const { return m_length == 0; }
    [[nodiscard]] bool isNotEmpty() const { return m_length != 0; }

    [[nodiscard]] const CodeLine& at(int index) const;
    [[nodiscard]] const CodeLine& operator[](int index) const { return at(index); }
    [[nodiscard]] const CodeLine& first() const;
    [[nodiscard]] const CodeLine& last() const;
    [[nodiscard]] std::vector<CodeLine> toList() const;
    [[nodiscard]] const_iterator begin() const { return {&m_segments, 0, 0}; }
    [[nodiscard]] const_iterator end() const { return {&m_segments, m_segments.size(), 0}; }
    // An iterator at top-level line `index` (the end for `length`), found by whole segments.
    [[nodiscard]] const_iterator iteratorAt(int index) const;

    // The document text: every line with its folded lines, joined with "\n".
    [[nodiscard]] QString asString() const;

    // Content equality: the same lines in the same order, however they are segmented.
    [[nodiscard]] bool equals(const CodeLines& other) const;
    // Structural equality: the same segmentation, lines, line counts and shared flags.
    [[nodiscard]] bool operator==(const CodeLines& other) const;

    // Writes, only for a list under construction.
    void set(int index, CodeLine line);
    void add(CodeLine line);
    void addAll(const std::vector<CodeLine>& lines);
    void addFrom(const CodeLines& other, int start = 0);

    // Lines [start, end); whole segments are shared, the partly covered ones copied.
    [[nodiscard]] CodeLines sublines(int start, std::optional<int> end = std::nullopt) const;

    [[nodiscard]] CodeLineIndex lineIndex2Index(int lineIndex) const;
    // The flat index of top-level line `index`; -1 when there is no such line.
    [[nodiscard]] int index2lineIndex(int index) const;

    [[nodiscard]] QString toString() const;

private:
    void appendSegment(CodeLineSegment segment);
    // The last segment ready for appending (a dirty one is replaced by a clone first).
    CodeLineSegment& writableLast();
    void locate(int index, std::size_t& segment, int& offset) const;
    [[noreturn]] void throwIndexError(int index) const;

    std::vector<CodeLineSegment> m_segments;
    int m_length = 0;
    int m_lineCount = 0;
};

} // namespace mirt::engine
