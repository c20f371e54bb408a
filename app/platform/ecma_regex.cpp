/*
 * Runs ECMAScript regular expressions on PCRE through QRegularExpression. The constructor has a
 * translator rewrite the pattern in one pass from left to right, copying what both dialects read
 * alike, respelling what differs and stopping at the first form it refuses. A refused pattern
 * leaves an error text and a regex that matches nothing. Lone surrogates become U+FFFD both in the
 * pattern and, before each search, in the subject, so the two sides agree and offsets stay
 * unchanged.
 */
#include "platform/ecma_regex.h"

#include <QList>

namespace mirt::platform {

namespace {

// ECMAScript's white space and line terminators, as the inside of a character class.
constexpr QStringView kEcmaSpaceSet =
    u"\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"
    u"\\x{205F}\\x{3000}\\x{FEFF}";
// Everything else, as class ranges: "\S" inside a class, where PCRE has no set difference.
constexpr QStringView kEcmaNonSpaceSet =
    u"\\x{0}-\\x{8}\\x{E}-\\x{1F}\\x{21}-\\x{9F}\\x{A1}-\\x{167F}\\x{1681}-\\x{1FFF}"
    u"\\x{200B}-\\x{2027}\\x{202A}-\\x{202E}\\x{2030}-\\x{205E}\\x{2060}-\\x{2FFF}"
    u"\\x{3001}-\\x{FEFE}\\x{FF00}-\\x{10FFFF}";
// Shared by "." and the multi-line "^" and "$", so that they do not depend on PCRE's own newline
// setting.
constexpr QStringView kEcmaLineTerminatorSet = u"\\n\\r\\x{2028}\\x{2029}";

bool isEcmaHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A run that would pass the end of the pattern fails before any character is read.
bool hasHexRun(QStringView pattern, qsizetype from, int count)
{
    if (from + count > pattern.size())
        return false;
    for (int k = 0; k < count; ++k) {
        if (!isEcmaHexDigit(pattern[from + k]))
            return false;
    }
    return true;
}

// The braces mark where the number ends, so a digit that follows in the pattern cannot be drawn
// into it: code 10 becomes "\x{a}".
QString codePointEscape(char32_t code)
{
    return QStringLiteral("\\x{") + QString::number(code, 16) + u'}';
}

// What the last piece of the pattern was, for the quantifier that may follow it.
enum class EcmaPieceKind { none, atom, quantifier, lazyQuantifier };

// "{n}", "{n,}" or "{n,m}" at `at`; its length, or 0 when the brace is a plain character.
qsizetype braceQuantifierLength(QStringView pattern, qsizetype at)
{
    qsizetype i = at + 1;
    const qsizetype n = pattern.size();
    const qsizetype digitsFrom = i;
    // isDigit() accepts digits of other scripts too; the bound of 128 narrows it to 0 to 9.
    while (i < n && pattern[i].isDigit() && pattern[i].unicode() < 128)
        ++i;
    // "{,3}" has no first number and is therefore plain text.
    if (i == digitsFrom)
        return 0;
    if (i < n && pattern[i] == u',') {
        ++i;
        while (i < n && pattern[i].isDigit() && pattern[i].unicode() < 128)
            ++i;
    }
    // In "a{2,5}" the brace is at 1 and the loop ends on the "}" at 5, so the length is 5 - 1 + 1
    // = 5.
    return i < n && pattern[i] == u'}' ? i - at + 1 : 0;
}

// Good for one pattern only, since the output, error and group state are not reset. Each handler
// is entered with m_i on the first character of its piece and leaves it on the last, because the
// loop in translate() adds the final step.
class EcmaPatternTranslator final {
public:
    EcmaPatternTranslator(QStringView pattern, const EcmaRegex::Flags& flags)
        : m_pattern(pattern), m_flags(flags)
    {}

    // The PCRE pattern; empty with `error` set when ECMAScript rejects the pattern.
    QString translate(QString& error)
    {
        m_out.reserve(m_pattern.size() * 2 + 32);
        const qsizetype n = m_pattern.size();
        for (m_i = 0; m_i < n && m_error.isEmpty(); ++m_i) {
            if (m_inClass)
                classCharacter();
            else
                patternCharacter();
        }
        // Only an open class is caught here; an unclosed group is left for PCRE to report.
        if (m_error.isEmpty() && m_inClass)
            m_error = QStringLiteral("missing terminating ] for character class");
        error = m_error;
        return m_error.isEmpty() ? m_out : QString();
    }

private:
    void fail(const QString& what) { m_error = what; }

    // Handles a character outside a class. The branches record in m_kind whether a quantifier may
    // follow what they wrote: "^" leaves none, so "^*" fails.
    void patternCharacter()
    {
        const QChar c = m_pattern[m_i];
        switch (c.unicode()) {
        case u'\\':
            escape();
            return;
        case u'[':
            openClass();
            return;
        case u'(':
            openGroup();
            return;
        case u')':
            m_out += c;
            if (m_groupIsLookbehind.isEmpty()) {
                m_kind = EcmaPieceKind::atom; // PCRE reports the unmatched parenthesis
                return;
            }
            // A lookbehind is an assertion and takes no quantifier; a lookahead may (annex B).
            m_kind = m_groupIsLookbehind.takeLast() ? EcmaPieceKind::none : EcmaPieceKind::atom;
            return;
        case u'|':
            m_out += c;
            m_kind = EcmaPieceKind::none;
            return;
        case u'*':
        case u'+':
        case u'?':
            quantifier(QString(c), c);
            return;
        case u'{':
            if (const qsizetype length = braceQuantifierLength(m_pattern, m_i)) {
                quantifier(m_pattern.mid(m_i, length).toString(), c);
                // One less than the length, as the loop in translate() steps past the closing
                // brace itself.
                m_i += length - 1;
                return;
            }
            // Escaped so that PCRE cannot read the brace as a quantifier of its own.
            literal(QStringLiteral("\\{"));
            return;
        case u'}':
            literal(QStringLiteral("\\}"));
            return;
        case u']':
            literal(QStringLiteral("\\]"));
            return;
        case u'.':
            // The inline option covers this one dot, so the flag need not be given to PCRE for the
            // whole pattern. Without it the dot is spelled as a class that leaves out the four
            // line terminators.
            literal(m_flags.dotAll ? QStringLiteral("(?s:.)")
                                   : QStringLiteral("[^") + kEcmaLineTerminatorSet.toString() + u']');
            return;
        case u'^':
            // The multi-line form also matches after a line terminator that ends the subject,
            // where PCRE's own multi-line "^" does not.
            m_out += m_flags.multiLine
                         ? QStringLiteral("(?:\\A|(?<=[") + kEcmaLineTerminatorSet.toString() + QStringLiteral("]))")
                         : QStringLiteral("\\A");
            m_kind = EcmaPieceKind::none;
            return;
        case u'$':
            // PCRE's plain "$" also matches before a final newline, so "a$" would accept "a\n";
            // "\z" holds at the very end only.
            m_out += m_flags.multiLine
                         ? QStringLiteral("(?=[") + kEcmaLineTerminatorSet.toString() + QStringLiteral("]|\\z)")
                         : QStringLiteral("\\z");
            m_kind = EcmaPieceKind::none;
            return;
        default:
            literal(plainCharacter());
        }
    }

    // The character at m_i as PCRE reads it: a surrogate pair whole, a lone surrogate as the
    // U+FFFD it is matched as (PCRE rejects lone surrogates in a pattern).
    QString plainCharacter()
    {
        const QChar c = m_pattern[m_i];
        if (!c.isSurrogate())
            return QString(c);
        if (c.isHighSurrogate() && m_i + 1 < m_pattern.size() && m_pattern[m_i + 1].isLowSurrogate()) {
            // Steps onto the low half, or the loop would visit it again as a lone surrogate.
            ++m_i;
            return m_pattern.mid(m_i - 1, 2).toString();
        }
        return codePointEscape(QChar::ReplacementCharacter);
    }

    // Expansions of several items arrive bracketed, as in "(?s:.)", so that a quantifier after
    // them covers the whole.
    void literal(const QString& text)
    {
        m_out += text;
        m_kind = EcmaPieceKind::atom;
    }

    // In "a+?" the "+" follows an atom and the "?" then makes it lazy; one more quantifier fails.
    // "a++" is refused because PCRE would take it as possessive, while ECMAScript has no such
    // form.
    void quantifier(const QString& text, QChar first)
    {
        if (m_kind == EcmaPieceKind::quantifier && first == u'?') {
            m_out += text; // lazy
            m_kind = EcmaPieceKind::lazyQuantifier;
            return;
        }
        if (m_kind == EcmaPieceKind::quantifier && first == u'+') {
            fail(QStringLiteral("possessive quantifiers are not supported"));
            return;
        }
        if (m_kind != EcmaPieceKind::atom) {
            fail(QStringLiteral("nothing to repeat"));
            return;
        }
        m_out += text;
        m_kind = EcmaPieceKind::quantifier;
    }

    void openClass()
    {
        const QStringView rest = m_pattern.mid(m_i);
        // PCRE takes a "]" right after "[" or "[^" as a member of the class, while ECMAScript ends
        // the class there, so both empty forms need a replacement.
        if (rest.startsWith(u"[]")) {
            literal(QStringLiteral("(?!)")); // matches nothing
            m_i += 1;
            return;
        }
        if (rest.startsWith(u"[^]")) {
            literal(QStringLiteral("(?s:.)")); // matches anything
            m_i += 2;
            return;
        }
        m_inClass = true;
        m_out += u'[';
        if (m_i + 1 < m_pattern.size() && m_pattern[m_i + 1] == u'^') {
            m_out += u'^';
            ++m_i;
        }
    }

    // Signs such as "(" and "*" are ordinary here. m_kind is set only at the closing bracket,
    // where the whole class becomes one atom: "[(*]+" is accepted.
    void classCharacter()
    {
        const QChar c = m_pattern[m_i];
        if (c == u'\\') {
            escape();
            return;
        }
        if (c == u']') {
            m_inClass = false;
            m_out += c;
            m_kind = EcmaPieceKind::atom;
            return;
        }
        // PCRE would read "[:alpha:]" and the like; ECMAScript has no such classes.
        if (c == u'[') {
            m_out += QStringLiteral("\\[");
            return;
        }
        m_out += plainCharacter();
    }

    // Lets through only the listed group forms, so PCRE extras such as "(?i)" or "(?>" end in an
    // error. Each accepted group adds one entry to m_groupIsLookbehind, which its ")" takes off
    // again.
    void openGroup()
    {
        const QStringView rest = m_pattern.mid(m_i);
        // Nothing stands before the group's first piece, so "(+a)" fails.
        m_kind = EcmaPieceKind::none;
        // PCRE would read "(*" as the start of a verb such as "(*ACCEPT)"; in ECMAScript it is a
        // star with nothing before it.
        if (rest.startsWith(u"(*")) {
            fail(QStringLiteral("nothing to repeat"));
            return;
        }
        if (!rest.startsWith(u"(?")) {
            m_out += u'(';
            m_groupIsLookbehind.append(false);
            return;
        }
        for (const QStringView prefix : {QStringView(u"(?:"), QStringView(u"(?="),
                                         QStringView(u"(?!")}) {
            if (rest.startsWith(prefix)) {
                m_out += prefix;
                m_i += prefix.size() - 1;
                m_groupIsLookbehind.append(false);
                return;
            }
        }
        for (const QStringView prefix : {QStringView(u"(?<="), QStringView(u"(?<!")}) {
            if (rest.startsWith(prefix)) {
                m_out += prefix;
                m_i += prefix.size() - 1;
                m_groupIsLookbehind.append(true);
                return;
            }
        }
        // A named group; the name's own syntax is left to PCRE.
        if (rest.size() > 3 && rest.startsWith(u"(?<") &&
            (rest[3].isLetter() || rest[3] == u'_' || rest[3] == u'$')) {
            // For "(?<year>" only the opening is written here; the loop then copies "year>" one
            // character at a time.
            m_out += QStringLiteral("(?<");
            m_i += 2;
            m_groupIsLookbehind.append(false);
            return;
        }
        fail(QStringLiteral("invalid group"));
    }

    // An escape at m_i (the backslash); inside or outside a class.
    void escape()
    {
        const qsizetype n = m_pattern.size();
        if (m_i + 1 >= n) {
            fail(QStringLiteral("\\ at end of pattern"));
            return;
        }
        // From here m_i is on the character after the backslash, and longer escapes add the rest
        // of their own length.
        const QChar e = m_pattern[++m_i];
        // Escapes that are assertions outside a class.
        if (!m_inClass && (e == u'b' || e == u'B')) {
            m_out += u'\\';
            m_out += e;
            m_kind = EcmaPieceKind::none;
            return;
        }
        QString atom;
        switch (e.unicode()) {
        case u'd':
        case u'D':
        case u'w':
        case u'W':
        case u'f':
        case u'n':
        case u'r':
        case u't':
            // Copied unchanged: without the Unicode properties option PCRE keeps "\d" and "\w" to
            // ASCII, as ECMAScript does.
            atom = QStringLiteral("\\") + e;
            break;
        case u's':
            // Spelled out because PCRE's "\s" without Unicode properties misses characters such as
            // U+2028 and U+FEFF. Inside a class the set goes in without brackets of its own.
            atom = m_inClass ? kEcmaSpaceSet.toString() : QStringLiteral("[") + kEcmaSpaceSet.toString() + u']';
            break;
        case u'S':
            atom = m_inClass ? kEcmaNonSpaceSet.toString()
                             : QStringLiteral("[^") + kEcmaSpaceSet.toString() + u']';
            break;
        case u'b': // inside a class: backspace
            atom = QStringLiteral("\\x{8}");
            break;
        case u'v':
            // PCRE reads "\v" as any vertical white space, ECMAScript as U+000B alone.
            atom = QStringLiteral("\\x{B}");
            break;
        case u'c':
            if (m_i + 1 < n && isAsciiLetter(m_pattern[m_i + 1])) {
                // The remainder folds both cases to one control code: "A" is 65 and "a" is 97, and
                // both leave 1, giving "\x{1}".
                atom = codePointEscape(m_pattern[++m_i].unicode() % 32);
                break;
            }
            fail(QStringLiteral("\\c must be followed by a letter"));
            return;
        case u'x':
            if (hasHexRun(m_pattern, m_i + 1, 2)) {
                atom = QStringLiteral("\\x{") + m_pattern.mid(m_i + 1, 2).toString() + u'}';
                m_i += 2;
                break;
            }
            fail(QStringLiteral("\\x must be followed by two hexadecimal digits"));
            return;
        case u'u':
            atom = unicodeEscape();
            // An empty text means that unicodeEscape() has already set the error.
            if (atom.isEmpty())
                return;
            break;
        case u'k':
            if (!m_inClass && m_i + 1 < n && m_pattern[m_i + 1] == u'<') {
                // Only "\k" is written here. A name such as "<year>" follows as ordinary
                // characters, and a quantifier after its ">" applies to the whole reference.
                atom = QStringLiteral("\\k");
                break;
            }
            fail(QStringLiteral("invalid named reference"));
            return;
        case u'0':
            // A digit after "\0" would make it an octal escape, so "\01" is refused.
            if (m_i + 1 < n && m_pattern[m_i + 1].isDigit()) {
                fail(QStringLiteral("invalid decimal escape"));
                return;
            }
            atom = QStringLiteral("\\x{0}");
            break;
        case u'/':
            atom = QStringLiteral("/");
            break;
        default:
            if (e >= u'1' && e <= u'9') {
                if (m_inClass) {
                    fail(QStringLiteral("invalid class escape"));
                    return;
                }
                // The whole digit run names the group; PCRE reads it as octal past nine
                // groups, "\g{…}" keeps it a reference (or an error for a missing group).
                const qsizetype from = m_i;
                while (m_i + 1 < n && m_pattern[m_i + 1].isDigit() &&
                       m_pattern[m_i + 1].unicode() < 128)
                    ++m_i;
                // In "\12" `from` is 1 and m_i ends at 2, so two digits are taken and "\g{12}" is
                // written.
                atom = QStringLiteral("\\g{") + m_pattern.mid(from, m_i - from + 1).toString() + u'}';
                break;
            }
            // Refused instead of passed on, because PCRE gives letters such as "\A" and "\K"
            // meanings of its own.
            if (e.isLetterOrNumber() || e == u'_') {
                fail(QStringLiteral("invalid escape \\") + e);
                return;
            }
            atom = QStringLiteral("\\") + e;
        }
        if (m_inClass) {
            m_out += atom;
            return;
        }
        literal(atom);
    }

    // "\uXXXX" at m_i (the "u"); a pair of surrogate escapes is one code point, as PCRE sees
    // the subject. Empty after a failure.
    QString unicodeEscape()
    {
        if (!hasHexRun(m_pattern, m_i + 1, 4)) {
            fail(QStringLiteral("\\u must be followed by four hexadecimal digits"));
            return {};
        }
        const char16_t unit = char16_t(m_pattern.mid(m_i + 1, 4).toUInt(nullptr, 16));
        m_i += 4;
        if (QChar::isHighSurrogate(unit) && m_pattern.mid(m_i + 1).startsWith(u"\\u") &&
            hasHexRun(m_pattern, m_i + 3, 4)) {
            const char16_t low = char16_t(m_pattern.mid(m_i + 3, 4).toUInt(nullptr, 16));
            if (QChar::isLowSurrogate(low)) {
                m_i += 6;
                return codePointEscape(QChar::surrogateToUcs4(unit, low));
            }
        }
        // A lone surrogate of the note reads as U+FFFD, so the escape of one matches it there.
        if (QChar::isSurrogate(unit))
            return codePointEscape(QChar::ReplacementCharacter);
        return codePointEscape(unit);
    }

    // A view, not a copy: the pattern's text must live until translate() returns.
    QStringView m_pattern;
    EcmaRegex::Flags m_flags;
    QString m_out;
    QString m_error;
    qsizetype m_i = 0;
    // Chooses the handler for each character and also changes what an escape turns into.
    bool m_inClass = false;
    // Starts as none, so a pattern that begins with a quantifier, such as "+a", fails.
    EcmaPieceKind m_kind = EcmaPieceKind::none;
    // Open groups, innermost last: whether each is a lookbehind.
    QList<bool> m_groupIsLookbehind;
};

} // namespace

EcmaRegex::EcmaRegex(QStringView pattern, Flags flags)
{
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    // The dot-all and multi-line flags are already written into the translated pattern, so case
    // folding is the only one passed as an option.
    if (flags.caseInsensitive) {
        options |= QRegularExpression::CaseInsensitiveOption;
    }
    const QString translated = EcmaPatternTranslator(pattern, flags).translate(m_error);
    if (!m_error.isEmpty()) {
        // This pattern compiles but never matches, so match() and globalMatch() find nothing after
        // a refusal.
        m_regex = QRegularExpression(QStringLiteral("(?!)"));
        return;
    }
    // The limit bounds PCRE's backtracking, so a pattern like "(a+)+b" gives up on a long run of
    // "a" instead of running on. PCRE honours this setting only at the very start of the pattern.
    m_regex = QRegularExpression(QStringLiteral("(*LIMIT_MATCH=") + QString::number(kMatchLimit) +
                                     u')' + translated,
                                 options);
}

// The offset counts UTF-16 units and fits the prepared text as well, since a replacement is one
// unit for one. Captured text comes from the prepared copy and may hold U+FFFD where the subject
// had a lone surrogate.
QRegularExpressionMatch EcmaRegex::match(const QString& subject, qsizetype offset) const
{
    return m_regex.match(withoutLoneSurrogates(subject), offset);
}

QRegularExpressionMatchIterator EcmaRegex::globalMatch(const QString& subject,
                                                       qsizetype offset) const
{
    return m_regex.globalMatch(withoutLoneSurrogates(subject), offset);
}

// Prepares the subject once and visits matches from left to right until none is left or the
// visitor answers false. Each search gets the whole subject with an offset, so "^" and lookbehinds
// still see the text before it.
void EcmaRegex::forEachMatch(const QString& subject, const MatchVisitor& visit) const
{
    if (!isValid())
        return;
    const QString prepared = withoutLoneSurrogates(subject);
    const qsizetype n = prepared.size();
    // The end itself is tried too, because an empty match can lie there.
    qsizetype at = 0;
    // The prepared subject is valid UTF-16 and every start lies on a code point, so PCRE need
    // not check the whole subject again on each attempt.
    while (at <= n) {
        const QRegularExpressionMatch m =
            m_regex.match(prepared, at, QRegularExpression::NormalMatch,
                          QRegularExpression::DontCheckSubjectStringMatchOption);
        // A search that ran into the match limit also reports no match and ends the walk.
        if (!m.hasMatch() || !visit(m))
            return;
        qsizetype next = m.capturedEnd(0);
        // An empty match would be found at the same place forever, so the next search starts one
        // character on. With "x*" on "ab" the starts are 0, 1 and 2, and 3 ends the loop.
        if (next == m.capturedStart(0)) {
            ++next;
            // Steps over the low half as well, as a start inside a pair would break the promise
            // made by switching off PCRE's subject check.
            if (next < n && prepared[next].isLowSurrogate() && prepared[next - 1].isHighSurrogate())
                ++next;
        }
        at = next;
    }
}

// Swaps each lone surrogate for U+FFFD without changing the length, which is what keeps match
// offsets usable on the caller's own text.
QString EcmaRegex::withoutLoneSurrogates(const QString& text)
{
    // Most notes hold no surrogate at all: a branch-free sweep the compiler vectorises finds
    // that before the careful walk below.
    const ushort* units = text.utf16();
    const qsizetype n = text.size();
    bool anySurrogate = false;
    // Surrogates run from 0xD800 to 0xDFFF and share their top five bits: 0xDC12 masked with
    // 0xF800 gives 0xD800, while 0xE000 stays 0xE000.
    for (qsizetype i = 0; i < n; ++i)
        anySurrogate |= (units[i] & 0xF800) == 0xD800;
    if (!anySurrogate)
        return text;
    // Stays null until the first lone surrogate turns up, so text with only whole pairs is
    // returned without a changed copy.
    QString result;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        bool lone = false;
        if (c.isHighSurrogate()) {
            if (i + 1 < n && text[i + 1].isLowSurrogate()) {
                // Skips the low half, which would otherwise count as lone in the next round.
                ++i;
                continue;
            }
            lone = true;
        } else if (c.isLowSurrogate()) {
            lone = true;
        }
        if (lone) {
            if (result.isNull()) {
                result = text;
            }
            result[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    return result.isNull() ? text : result;
}

} // namespace mirt::platform
