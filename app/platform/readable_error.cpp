#include "platform/readable_error.h"

#include <QRegularExpression>
#include <QStringList>

namespace mirt::platform {

namespace {

// The error classes whose text form is "Name(message)".
const QRegularExpression& wrapperStart()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(\b(?:Core(?:Call|Fault)Exception|CoreProtocolError)\()"));
    return pattern;
}

// Where the wrapper opened at `open` closes: its matching parenthesis, else the text's end.
qsizetype closingOf(const QString& text, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        if (text.at(i) == u'(') {
            ++depth;
        } else if (text.at(i) == u')' && --depth == 0) {
            return i;
        }
    }
    return text.size();
}

QString unwrapped(QString text)
{
    // Bounded: each round removes one wrapper.
    for (QRegularExpressionMatch match = wrapperStart().match(text); match.hasMatch();
         match = wrapperStart().match(text)) {
        const qsizetype open = match.capturedEnd() - 1;
        const qsizetype close = closingOf(text, open);
        const QString inner = text.mid(open + 1, close - open - 1);
        text.replace(match.capturedStart(), close + 1 - match.capturedStart(), inner);
    }
    return text;
}

// A stack trace starts at its heading (the log's "堆栈跟踪:" or an English one) or at the first
// frame line; nothing after it is for the user.
QString withoutStackTrace(const QString& text)
{
    static const QRegularExpression heading(
        QStringLiteral(R"((?:堆栈跟踪|Stack ?trace)\s*[:：])"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression frame(
        QStringLiteral(R"((?:^|\n)\s*(?:#\d+\s|\d+\s+\S+\s+0x[0-9a-fA-F]+|0x[0-9a-fA-F]{6,}\b))"));
    qsizetype cut = text.size();
    if (const QRegularExpressionMatch m = heading.match(text); m.hasMatch()) {
        cut = m.capturedStart();
    }
    if (const QRegularExpressionMatch m = frame.match(text); m.hasMatch()) {
        cut = std::min(cut, m.capturedStart());
    }
    return text.left(cut).trimmed();
}

} // namespace

QString readableError(const QString& text)
{
    return withoutStackTrace(unwrapped(text));
}

QString readableError(const std::exception& error)
{
    return readableError(QString::fromUtf8(error.what()));
}

} // namespace mirt::platform
