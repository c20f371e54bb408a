#include "store/note_text.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <limits>
#include <utility>

namespace vesko::store {

namespace {

const QString kUntitled = QStringLiteral("无标题文档");
constexpr int kTitleLength = 50;
// How much text before the first hit an excerpt keeps.
constexpr int kExcerptLead = 40;

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Cuts at most `length` code units without splitting a surrogate pair.
QString leftUnits(const QString& text, int length)
{
    if (text.size() <= length) {
        return text;
    }
    int cut = length;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return text.left(cut);
}

// Literal "<b>" and "</b>" in note text would read as search marks in the list; a zero-width
// space after "<" keeps them visible as written but no longer a mark.
QString neutralizeMarks(QString text)
{
    text.replace(QStringLiteral("<b>"), QStringLiteral("<\u200Bb>"));
    text.replace(QStringLiteral("</b>"), QStringLiteral("<\u200B/b>"));
    return text;
}

bool isFence(const QString& line)
{
    return line.startsWith(QStringLiteral("```")) || line.startsWith(QStringLiteral("~~~"));
}

QString stripInline(QString line)
{
    static const QRegularExpression image(QStringLiteral(R"(!\[([^\]]*)\]\([^)]*\))"));
    static const QRegularExpression link(QStringLiteral(R"(\[([^\]]+)\]\([^)]*\))"));
    static const QRegularExpression footnote(QStringLiteral(R"(\[\^[^\]]+\])"));
    static const QRegularExpression autolink(QStringLiteral(R"(<((?:https?|mailto):[^>\s]+)>)"));
    static const QRegularExpression comment(QStringLiteral(R"(<!--.*?-->)"));
    static const QRegularExpression emphasis(QStringLiteral(R"(\*+|`+|~~)"));
    static const QRegularExpression underscores(QStringLiteral(R"((^|\s)_+|_+(\s|$))"));
    static const QRegularExpression closingHashes(QStringLiteral(R"(\s+#+\s*$)"));
    line.replace(image, QStringLiteral("\\1"));
    line.replace(link, QStringLiteral("\\1"));
    line.remove(footnote);
    line.replace(autolink, QStringLiteral("\\1"));
    line.remove(comment);
    line.remove(emphasis);
    line.replace(underscores, QStringLiteral("\\1\\2"));
    line.remove(closingHashes);
    line.replace(QLatin1Char('|'), QLatin1Char(' '));
    return line;
}

// The note's lines as plain text: block marks removed, empty lines dropped. Lines before
// `fromLine` are skipped (their fences still count), and cleaning stops once the lines hold
// `enough` code units, so a long note costs no more than its first screen.
QStringList plainLines(const QString& content, qsizetype fromLine = 0,
                       qsizetype enough = std::numeric_limits<qsizetype>::max())
{
    static const QRegularExpression rule(
        QStringLiteral(R"(^(?:(?:\*\s*){3,}|(?:-\s*){3,}|(?:_\s*){3,})$)"));
    static const QRegularExpression tableRule(
        QStringLiteral(R"(^\|?\s*:?-+:?\s*(?:\|\s*:?-+:?\s*)*\|?$)"));
    static const QRegularExpression referenceDefinition(QStringLiteral(R"(^\[[^\]]+\]:\s)"));
    static const QRegularExpression blockPrefix(QStringLiteral(
        R"(^(?:>\s*)*(?:#{1,6}(?:\s+|$))?(?:(?:[-*+]|\d{1,9}[.)])\s+)?(?:\[[ xX]\]\s+)?)"));
    static const QRegularExpression spaces(QStringLiteral(R"(\s+)"));

    const QStringList raw = content.split(QLatin1Char('\n'));
    QStringList lines;
    int i = 0;
    // Front matter at the very start is data, not text.
    if (!raw.isEmpty() && raw.first().trimmed() == QStringLiteral("---")) {
        for (int k = 1; k < raw.size(); ++k) {
            if (raw.at(k).trimmed() == QStringLiteral("---")) {
                i = k + 1;
                break;
            }
        }
    }
    bool inFence = false;
    qsizetype gathered = 0;
    for (; i < raw.size() && gathered < enough; ++i) {
        QString line = raw.at(i).trimmed();
        if (isFence(line)) {
            inFence = !inFence;
            continue;
        }
        if (i < fromLine) {
            continue;
        }
        if (!inFence) {
            if (rule.match(line).hasMatch() || tableRule.match(line).hasMatch() ||
                referenceDefinition.match(line).hasMatch()) {
                continue;
            }
            line.remove(blockPrefix);
            line = stripInline(line);
        }
        line.replace(spaces, QStringLiteral(" "));
        line = line.trimmed();
        if (!line.isEmpty()) {
            gathered += line.size() + 1;
            lines.push_back(line);
        }
    }
    return lines;
}

// Drops the first line when the title was taken from it.
void dropTitleLine(QStringList& lines, const QString& title)
{
    if (!lines.isEmpty() && !title.isEmpty()) {
        const QString first = lines.first();
        if (first == title || (title.endsWith(QStringLiteral("...")) &&
                               first.startsWith(title.left(title.size() - 3)))) {
            lines.removeFirst();
        }
    }
}

// The plain text that a summary is taken from: the lines after the one the title came from.
QString summarySource(const QString& content, const QString& title)
{
    QStringList lines = plainLines(content, 0, NoteText::kSummaryLength + title.size() + 1);
    dropTitleLine(lines, title);
    return lines.join(QLatin1Char(' '));
}

QString markHits(const QString& text, const QStringList& terms)
{
    std::vector<std::pair<qsizetype, qsizetype>> hits;
    for (const QString& term : terms) {
        if (term.isEmpty()) {
            continue;
        }
        for (qsizetype at = text.indexOf(term, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(term, at + term.size(), Qt::CaseInsensitive)) {
            hits.emplace_back(at, at + term.size());
        }
    }
    std::sort(hits.begin(), hits.end());
    QString marked;
    qsizetype done = 0;
    for (std::size_t i = 0; i < hits.size();) {
        qsizetype begin = hits[i].first;
        qsizetype end = hits[i].second;
        for (++i; i < hits.size() && hits[i].first <= end; ++i) {
            end = std::max(end, hits[i].second);
        }
        begin = std::max(begin, done);
        if (begin >= end) {
            continue;
        }
        marked += neutralizeMarks(text.mid(done, begin - done));
        marked += QStringLiteral("<b>") + neutralizeMarks(text.mid(begin, end - begin)) +
                  QStringLiteral("</b>");
        done = end;
    }
    marked += neutralizeMarks(text.mid(done));
    return marked;
}

} // namespace

std::string NoteText::deriveTitle(std::string_view content)
{
    const QString text = fromUtf8(content);
    if (text.isEmpty()) {
        return kUntitled.toStdString();
    }
    static const QRegularExpression heading(QStringLiteral(R"(^#+\s+(.+)$)"),
                                            QRegularExpression::MultilineOption |
                                                QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = heading.match(text);
    if (match.hasMatch()) {
        return match.captured(1).trimmed().toStdString();
    }
    static const QRegularExpression marks(QStringLiteral(R"([#*\-_`~\[\](){}|\\])"));
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QString cleaned = QString(line).remove(marks).trimmed();
        if (cleaned.isEmpty()) {
            continue;
        }
        if (cleaned.size() <= kTitleLength) {
            return cleaned.toStdString();
        }
        return (leftUnits(cleaned, kTitleLength) + QStringLiteral("...")).toStdString();
    }
    return kUntitled.toStdString();
}

std::string NoteText::summary(std::string_view content, std::string_view title)
{
    const QString source = summarySource(fromUtf8(content), fromUtf8(title));
    return neutralizeMarks(leftUnits(source, kSummaryLength)).toStdString();
}

std::string NoteText::searchSummary(std::string_view content, std::string_view title,
                                    const std::vector<std::string>& terms)
{
    QStringList needles;
    for (const std::string& term : terms) {
        needles.push_back(fromUtf8(term));
    }
    const QString text = fromUtf8(content);
    const QString heading = fromUtf8(title);
    const auto firstHit = [&](const QString& in) {
        qsizetype first = -1;
        for (const QString& needle : needles) {
            const qsizetype at = needle.isEmpty() ? -1 : in.indexOf(needle, 0, Qt::CaseInsensitive);
            if (at >= 0 && (first < 0 || at < first)) {
                first = at;
            }
        }
        return first;
    };
    // Clean only from the line before the first hit in the raw text, and only a window's worth.
    const qsizetype rawHit = firstHit(text);
    const qsizetype hitLine = rawHit < 0 ? 0 : text.left(rawHit).count(QLatin1Char('\n'));
    const qsizetype fromLine = hitLine > 0 ? hitLine - 1 : 0;
    const qsizetype enough = kExcerptLead + 2 * kSummaryLength;
    QStringList lines = plainLines(text, fromLine, enough);
    if (fromLine == 0) {
        // Prefer a hit in the body; a hit only in the title line still gets its line shown.
        QStringList body = lines;
        dropTitleLine(body, heading);
        if (firstHit(body.join(QLatin1Char(' '))) >= 0 || rawHit < 0) {
            lines = body;
        }
    }
    QString source = lines.join(QLatin1Char(' '));
    qsizetype first = firstHit(source);
    if (first < 0) {
        // The hit lies inside marks that cleaning removed: show the ordinary summary.
        source = summarySource(text, heading);
        first = firstHit(source);
    }
    qsizetype start = first > kExcerptLead ? first - kExcerptLead : 0;
    if (start > 0 && source.at(start).isLowSurrogate()) {
        ++start;
    }
    const QString window = leftUnits(source.mid(start), kSummaryLength);
    const QString marked = markHits(window, needles);
    return (start > 0 ? QStringLiteral("…") + marked : marked).toStdString();
}

} // namespace vesko::store
