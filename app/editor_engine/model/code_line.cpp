/*
 * Builds lines as values and reads their text and the tree of lines folded beneath them. A change
 * copies the line and replaces either the text or the folded lines, sharing the other part.
 * Counting, flattening, joining and hashing recurse through the tree, parent before children,
 * while the character operations look only at the line's own text and take cluster boundaries from
 * GraphemeText. An empty folded list is stored as null, so the methods need to test only the
 * pointer.
 */
#include "editor_engine/model/code_line.h"

#include "editor_engine/model/grapheme_text.h"

#include <QHash>
#include <algorithm>

namespace mirt::engine {

namespace {

// chunks() returns a reference, so a line without folded lines needs an empty vector that outlives
// the call.
const std::vector<CodeLine>& emptyChunks()
{
    static const std::vector<CodeLine> empty;
    return empty;
}

std::shared_ptr<const std::vector<CodeLine>> shareChunks(std::vector<CodeLine> chunks)
{
    // hasChunks() tests only the pointer and would answer true for a shared empty vector.
    if (chunks.empty())
        return nullptr;
    return std::make_shared<const std::vector<CodeLine>>(std::move(chunks));
}

} // namespace

CodeLine::CodeLine(QString text, std::vector<CodeLine> chunks)
    : m_text(std::move(text)), m_chunks(shareChunks(std::move(chunks)))
{}

const std::vector<CodeLine>& CodeLine::chunks() const
{
    return m_chunks ? *m_chunks : emptyChunks();
}

CodeLine CodeLine::withText(QString text) const
{
    CodeLine line = *this;
    line.m_text = std::move(text);
    return line;
}

CodeLine CodeLine::withChunks(std::vector<CodeLine> chunks) const
{
    CodeLine line = *this;
    line.m_chunks = shareChunks(std::move(chunks));
    return line;
}

int CodeLine::lineCount() const
{
    if (!m_chunks)
        return 1;
    // A line folding two lines, one of which folds another, gives 1 + 1 + 2 = 4.
    int count = 1;
    for (const CodeLine& chunk : *m_chunks)
        count += chunk.lineCount();
    return count;
}

QStringList CodeLine::flat() const
{
    QStringList out;
    appendFlat(out);
    return out;
}

void CodeLine::appendFlat(QStringList& out) const
{
    out.append(m_text);
    if (m_chunks) {
        for (const CodeLine& chunk : *m_chunks)
            chunk.appendFlat(out);
    }
}

QString CodeLine::substring(int start, std::optional<int> end) const
{
    const int length = int(m_text.size());
    start = std::max(start, 0);
    if (start >= length)
        return {};
    // The early return leaves start below length, so the clamp bounds are in order. For "hello",
    // start 3 and end 1 give stop 3 and an empty text.
    const int stop = end ? std::clamp(*end, start, length) : length;
    return m_text.mid(start, stop - start);
}

QString CodeLine::asString(int start) const
{
    if (!m_chunks)
        return substring(start);
    QString out;
    appendAsString(out, start);
    return out;
}

void CodeLine::appendAsString(QString& out, int start) const
{
    // The offset applies to the first line only: "ab" folding "cd" from start 1 gives "b", a
    // newline and "cd".
    out.append(substring(start));
    if (m_chunks) {
        for (const CodeLine& chunk : *m_chunks) {
            out.append(u'\n');
            chunk.appendAsString(out, 0);
        }
    }
}

int CodeLine::characterLength() const
{
    return GraphemeText::count(m_text);
}

QString CodeLine::takeCharacter() const
{
    return m_text.left(GraphemeText::nextBoundary(m_text, 0));
}

QString CodeLine::takeLastCharacter() const
{
    const int length = int(m_text.size());
    return m_text.mid(GraphemeText::previousBoundary(m_text, length));
}

QString CodeLine::skipCharacter() const
{
    return m_text.mid(GraphemeText::nextBoundary(m_text, 0));
}

QString CodeLine::skipLastCharacter(int n) const
{
    int offset = int(m_text.size());
    // Stopping at offset 0 makes an n beyond the cluster count give the empty text.
    for (int i = 0; i < n && offset > 0; ++i)
        offset = GraphemeText::previousBoundary(m_text, offset);
    return m_text.left(offset);
}

QString CodeLine::takeCharacterAtLastIndex(int n) const
{
    // For "abc", n = 0 gives index 2 and "c"; n = 3 gives -1 and the empty text.
    const int index = characterLength() - n - 1;
    if (index < 0)
        return {};
    const int start = GraphemeText::offsetOfCluster(m_text, index);
    return m_text.mid(start, GraphemeText::nextBoundary(m_text, start) - start);
}

bool CodeLine::isSameAs(const CodeLine& other) const
{
    // Copies of a QString share one buffer until one is changed, so equal addresses mean equal
    // text. Equal texts built separately give false here.
    return m_text.size() == other.m_text.size() && m_text.constData() == other.m_text.constData() &&
           m_chunks == other.m_chunks;
}

bool CodeLine::operator==(const CodeLine& other) const
{
    if (isSameAs(other))
        return true;
    if (m_text != other.m_text)
        return false;
    if (m_chunks == other.m_chunks)
        return true;
    return chunks() == other.chunks();
}

QString CodeLine::toString() const
{
    if (!m_chunks)
        return m_text;
    QStringList parts;
    for (const CodeLine& chunk : *m_chunks)
        parts.append(chunk.toString());
    return QStringLiteral("%1 { %2 }").arg(m_text, parts.join(QStringLiteral(", ")));
}

size_t qHash(const CodeLine& line, size_t seed) noexcept
{
    // Hashes content, not addresses, so lines that operator== finds equal hash alike even when
    // stored apart.
    QtPrivate::QHashCombine combine;
    seed = combine(seed, line.text());
    for (const CodeLine& chunk : line.chunks())
        seed = combine(seed, qHash(chunk));
    return seed;
}

} // namespace mirt::engine
