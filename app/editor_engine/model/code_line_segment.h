#pragma once

#include "editor_engine/model/code_line.h"

#include <QString>
#include <atomic>
#include <memory>
#include <vector>

namespace mirt::engine {

// Up to 256 lines of a document, stored so that several line lists can share them.
// `dirty` marks a segment whose storage another list shares: writing into it is an error,
// and the owning list replaces it by an unshared clone first. Any C++ copy of a segment also
// freezes the storage, so that a write through either copy clones instead of changing lines
// that another value (or another thread) still reads.
class CodeLineSegment final {
public:
    static constexpr int kMaxLength = 256;

    CodeLineSegment();
    // Adopts the lines as its storage.
    [[nodiscard]] static CodeLineSegment of(std::vector<CodeLine> lines, bool dirty = false);

    CodeLineSegment(const CodeLineSegment& other);
    CodeLineSegment& operator=(const CodeLineSegment& other);
    CodeLineSegment(CodeLineSegment&&) noexcept = default;
    CodeLineSegment& operator=(CodeLineSegment&&) noexcept = default;
    ~CodeLineSegment() = default;

    [[nodiscard]] int length() const { return int(m_data->lines.size()); }
    [[nodiscard]] bool isEmpty() const { return m_data->lines.empty(); }
    // The sum of the line counts of its lines, kept up to date by every write.
    [[nodiscard]] int lineCount() const { return m_data->lineCount; }
    [[nodiscard]] bool dirty() const { return m_dirty; }
    [[nodiscard]] const CodeLine& at(int index) const;
    [[nodiscard]] const CodeLine& operator[](int index) const { return at(index); }
    [[nodiscard]] const std::vector<CodeLine>& lines() const { return m_data->lines; }
    [[nodiscard]] std::vector<CodeLine>::const_iterator begin() const
    {
        return m_data->lines.begin();
    }
    [[nodiscard]] std::vector<CodeLine>::const_iterator end() const { return m_data->lines.end(); }

    // Writes; each fails with CodeLinesSharedWriteError on a dirty segment.
    void set(int index, CodeLine line);
    void append(CodeLine line);
    void append(std::vector<CodeLine>::const_iterator first,
                std::vector<CodeLine>::const_iterator last);
    // Growing fills with empty lines.
    void setLength(int length);

    // A new, unshared segment over a copy of lines [start, end); end -1 means the end.
    [[nodiscard]] CodeLineSegment clone(int start = 0, int end = -1) const;
    // A segment over the same storage with `dirty` set.
    [[nodiscard]] CodeLineSegment shared() const;
    // True when both segments read the same storage.
    [[nodiscard]] bool sharesStorageWith(const CodeLineSegment& other) const
    {
        return m_data == other.m_data;
    }
    // Identifies the storage, for telling which segments two documents share.
    [[nodiscard]] const void* storageId() const { return m_data.get(); }

    // Same lines, same line count and the same `dirty` flag.
    [[nodiscard]] bool operator==(const CodeLineSegment& other) const;

    [[nodiscard]] QString toString() const;

private:
    struct Storage {
        std::vector<CodeLine> lines;
        int lineCount = 0;
        // Set once the storage is reachable from more than one segment; never cleared.
        std::atomic<bool> frozen{false};
    };

    CodeLineSegment(std::shared_ptr<Storage> data, bool dirty);
    void freeze() const;
    // Prepares the storage for writing: an error when dirty, a private copy when frozen.
    void prepareWrite();

    std::shared_ptr<Storage> m_data;
    bool m_dirty = false;
};

} // namespace mirt::engine
