#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace mirt::engine {

// One line of the engine's document with the lines folded under it. An immutable value:
// copies share the text and the folded lines, so copying is cheap and thread-safe.
class CodeLine final {
public:
    CodeLine() = default;
    explicit CodeLine(QString text, std::vector<CodeLine> chunks = {});

    [[nodiscard]] const QString& text() const { return m_text; }
    // The lines folded under this one, in document order.
    [[nodiscard]] const std::vector<CodeLine>& chunks() const;
    [[nodiscard]] bool hasChunks() const { return m_chunks != nullptr; }

    [[nodiscard]] CodeLine withText(QString text) const;
    [[nodiscard]] CodeLine withChunks(std::vector<CodeLine> chunks) const;

    // 1 plus the line count of every folded line.
    [[nodiscard]] int lineCount() const;
    // The line's own text, then the flat texts of its folded lines.
    [[nodiscard]] QStringList flat() const;
    void appendFlat(QStringList& out) const;

    // `end` is clamped into [start, length]; a start at or past the end gives the empty text.
    [[nodiscard]] QString substring(int start, std::optional<int> end = std::nullopt) const;
    // substring(start) followed by every folded line written out, joined with "\n".
    [[nodiscard]] QString asString(int start = 0) const;

    // Grapheme cluster operations.
    [[nodiscard]] int characterLength() const;
    [[nodiscard]] QString takeCharacter() const;
    [[nodiscard]] QString takeLastCharacter() const;
    [[nodiscard]] QString skipCharacter() const;
    [[nodiscard]] QString skipLastCharacter(int n = 1) const;
    // The cluster at position count - n - 1, counting from 0 at the start.
    [[nodiscard]] QString takeCharacterAtLastIndex(int n) const;

    // True when both share the same text storage and folded lines, without comparing text.
    [[nodiscard]] bool isSameAs(const CodeLine& other) const;
    // Content equality; `isSameAs` is its fast path.
    [[nodiscard]] bool operator==(const CodeLine& other) const;

    [[nodiscard]] QString toString() const;

private:
    void appendAsString(QString& out, int start) const;

    QString m_text;
    // Null when nothing is folded here, so plain lines cost one pointer.
    std::shared_ptr<const std::vector<CodeLine>> m_chunks;
};

[[nodiscard]] size_t qHash(const CodeLine& line, size_t seed = 0) noexcept;

} // namespace mirt::engine
