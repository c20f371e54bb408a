/*
 * Turns each `await` of a script into a `yield` by scanning the text from left to right, without
 * building a syntax tree. rewriteAwait() copies strings, templates, comments and other words
 * whole, and at an `await` asks unaryEnd() where the operand ends. It then calls itself on that
 * operand, which covers nested awaits. The skip functions share one convention: they take an index
 * and return the one just past what they recognised, or the text's size when a literal, block
 * comment or bracket is left unclosed.
 */
#include "scripts/script_source_transform.h"

namespace vesko::scripts {

namespace {

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Index just past the string, template literal or comment starting at i, or i when none does.
qsizetype skipQuoted(const QString& s, qsizetype i)
{
    const qsizetype n = s.size();
    const QChar c = s[i];
    if (c == u'"' || c == u'\'') {
        // A backslash skips the next character, so `"a\"b"` passes as one string. A raw newline
        // also ends the scan, which keeps an unclosed quote from swallowing the lines after it.
        for (qsizetype j = i + 1; j < n; ++j) {
            if (s[j] == u'\\')
                ++j;
            else if (s[j] == c || s[j] == u'\n')
                return j + 1;
        }
        return n;
    }
    if (c == u'`') {
        // Counts open `${` substitutions; a backtick closes the literal only at 0.
        int depth = 0;
        for (qsizetype j = i + 1; j < n; ++j) {
            if (s[j] == u'\\') {
                ++j;
            } else if (depth == 0 && s[j] == u'`') {
                return j + 1;
            } else if (s[j] == u'$' && j + 1 < n && s[j + 1] == u'{') {
                ++depth;
                ++j;
            } else if (depth > 0 && s[j] == u'}') {
                --depth;
            } else if (depth > 0 && (s[j] == u'"' || s[j] == u'\'' || s[j] == u'`')) {
                j = skipQuoted(s, j) - 1;
            }
        }
        return n;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'/') {
        const qsizetype end = s.indexOf(u'\n', i);
        return end < 0 ? n : end;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
        const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
        return end < 0 ? n : end + 2;
    }
    return i;
}

qsizetype skipSpace(const QString& s, qsizetype i)
{
    while (i < s.size()) {
        if (s[i].isSpace()) {
            ++i;
            continue;
        }
        // Comments count as space, but strings and templates do not: they may be the operand
        // itself.
        const qsizetype past = skipQuoted(s, i);
        if (past != i && s[i] == u'/') {
            i = past;
            continue;
        }
        break;
    }
    return i;
}

// Index just past the bracketed group opening at i.
qsizetype skipGroup(const QString& s, qsizetype i)
{
    // Counts all three bracket kinds together: `(a[1])` goes 1, 2, 1, 0 and ends after the last
    // one. Brackets inside strings and comments are passed over first.
    int depth = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const qsizetype past = skipQuoted(s, i);
        if (past != i) {
            i = past;
            continue;
        }
        const QChar c = s[i];
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if ((c == u')' || c == u']' || c == u'}') && --depth == 0)
            return i + 1;
        ++i;
    }
    return n;
}

qsizetype skipWord(const QString& s, qsizetype i)
{
    while (i < s.size() && isIdentifierChar(s[i]))
        ++i;
    return i;
}

// Checks only the end of the word, so `awaiting` is no match for `await`; the start is the
// caller's to check.
bool wordAt(const QString& s, qsizetype i, QStringView word)
{
    return QStringView(s).mid(i).startsWith(word) &&
           (i + word.size() >= s.size() || !isIdentifierChar(s[i + word.size()]));
}

// Index just past the unary expression starting at i (after `await`).
qsizetype unaryEnd(const QString& s, qsizetype i)
{
    const qsizetype n = s.size();
    i = skipSpace(s, i);
    // Prefix operators bind tighter than any binary operator after the operand.
    while (i < n) {
        if ((s[i] == u'!' || s[i] == u'~') ||
            ((s[i] == u'+' || s[i] == u'-') && (i + 1 >= n || s[i + 1] != s[i]))) {
            i = skipSpace(s, i + 1);
            continue;
        }
        bool keyword = false;
        // With `await await p` the outer operand takes in the inner `await`, which the recursion
        // in rewriteAwait then rewrites.
        for (const QStringView word : {u"typeof", u"void", u"delete", u"await", u"new"}) {
            if (wordAt(s, i, word)) {
                i = skipSpace(s, i + word.size());
                keyword = true;
                break;
            }
        }
        if (!keyword)
            break;
    }
    if (i >= n)
        return n;
    if (s[i] == u'(' || s[i] == u'[' || s[i] == u'{')
        i = skipGroup(s, i);
    else if (s[i] == u'"' || s[i] == u'\'' || s[i] == u'`')
        i = skipQuoted(s, i);
    else if (isIdentifierChar(s[i]) || s[i] == u'.')
        i = skipWord(s, i + 1);
    // Member accesses, calls and tagged templates.
    while (i < n) {
        // Looks ahead without moving i, so trailing space and comments stay outside the operand:
        // in `a.b(1) + 2` it ends right after `)`.
        const qsizetype j = skipSpace(s, i);
        if (j >= n)
            break;
        if (s[j] == u'?' && j + 1 < n && s[j + 1] == u'.') {
            i = j + 2;
            if (i < n && isIdentifierChar(s[i]))
                i = skipWord(s, i);
        } else if (s[j] == u'.' && !(j + 1 < n && s[j + 1] == u'.')) {
            i = skipWord(s, skipSpace(s, j + 1));
        } else if (s[j] == u'(' || s[j] == u'[') {
            i = skipGroup(s, j);
        } else if (s[j] == u'`') {
            i = skipQuoted(s, j);
        } else {
            break;
        }
    }
    return i;
}

} // namespace

// The added parentheses are needed because `yield` binds more loosely than `+`: `await(a) + 1`
// becomes `(yield (a)) + 1`, and without them the whole sum would be yielded.
QString ScriptSourceTransform::rewriteAwait(const QString& source)
{
    QString out;
    out.reserve(source.size() + 32);
    const qsizetype n = source.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype past = skipQuoted(source, i);
        if (past != i) {
            out += QStringView(source).mid(i, past - i);
            i = past;
            continue;
        }
        // Leaves `x.await` and `myawait` alone.
        const bool boundary = i == 0 || (!isIdentifierChar(source[i - 1]) && source[i - 1] != u'.');
        if (boundary && wordAt(source, i, u"await")) {
            const qsizetype start = i + 5;
            const qsizetype end = unaryEnd(source, start);
            out += QStringLiteral("(yield ");
            out += rewriteAwait(source.mid(start, end - start));
            out += u')';
            i = end;
            continue;
        }
        if (isIdentifierChar(source[i])) {
            const qsizetype end = skipWord(source, i);
            out += QStringView(source).mid(i, end - i);
            i = end;
            continue;
        }
        out += source[i];
        ++i;
    }
    return out;
}

} // namespace vesko::scripts
