/*
 * Cuts a text at its line breaks and wraps the pieces as a line list. The scan in textLines does
 * the cutting, and codeLines turns each piece into one top-level line.
 */
#include "editor_engine/model/code_line_extension.h"

namespace mirt::engine {

QStringList CodeLineExtension::textLines(const QString& text)
{
    QStringList lines;
    const qsizetype length = text.size();
    const QChar* data = text.constData();
    qsizetype start = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = data[i].unicode();
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(text.mid(start, i - start));
        // A "\r\n" pair is one break: for "a\r\nb" the cut is at 1 and start moves to 3. Without
        // the extra step an empty line would appear between the two.
        if (c == u'\r' && i + 1 < length && data[i + 1].unicode() == u'\n')
            ++i;
        start = i + 1;
    }
    // Runs even when nothing was cut, so the result holds at least one entry.
    lines.append(text.mid(start));
    return lines;
}

bool CodeLineExtension::isMultiline(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

CodeLines CodeLineExtension::codeLines(const QString& text)
{
    if (text.isEmpty())
        return CodeLines::initial();
    const QStringList parts = textLines(text);
    std::vector<CodeLine> lines;
    lines.reserve(std::size_t(parts.size()));
    for (const QString& part : parts)
        lines.emplace_back(part);
    return CodeLines::of(std::move(lines));
}

} // namespace mirt::engine
