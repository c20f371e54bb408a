#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringView>
#include <functional>

namespace mirt::platform {

// A regular expression with the semantics of ECMAScript (without the Unicode flag) over
// QRegularExpression, the one regex type of the editor. Where PCRE differs the pattern is
// translated: "\s"/"\S" are ECMAScript's white space (U+00A0, U+2028, U+3000 and U+FEFF
// included, also inside classes), "\v" is U+000B, "\cX" a control character, "." stops at every
// line terminator ("\n", "\r", U+2028, U+2029) unless dot-matches-all, "^" and "$" match at
// those terminators in multi-line mode and only at the very ends otherwise, "\uXXXX" escapes are
// understood, "[]" matches nothing and "[^]" anything, and "[" inside a class is a plain
// character. Syntax that only PCRE knows ("(?i)", "(?#…)", "(*VERB)", "\A", "\Z", "\Q…\E",
// possessive quantifiers, escapes of other letters) makes the pattern invalid, as ECMAScript
// rejects it. Subjects are matched with lone surrogates replaced by U+FFFD, so offsets stay
// valid in the original text. A runaway pattern stops at a bounded number of backtracking
// steps and then simply matches nothing more.
//
// Left as PCRE does it: a surrogate pair counts as one character (for "." and classes); case
// folding follows Unicode (so "ſ" matches "s" and the Kelvin sign "k"); a back-reference to a
// group that did not take part fails instead of matching the empty text.
class EcmaRegex;

// The flags of an EcmaRegex (ECMAScript's "m", "i" and "s").
struct EcmaRegexFlags {
    bool multiLine = false;
    bool caseInsensitive = false;
    bool dotAll = false;
};

class EcmaRegex final {
public:
    using Flags = EcmaRegexFlags;
    // Visits one match; false stops the walk.
    using MatchVisitor = std::function<bool(const QRegularExpressionMatch&)>;

    // Backtracking steps one match attempt may take before it gives up.
    static constexpr int kMatchLimit = 2'000'000;

    explicit EcmaRegex(QStringView pattern, Flags flags = {});

    [[nodiscard]] bool isValid() const { return m_error.isEmpty() && m_regex.isValid(); }
    [[nodiscard]] QString errorString() const
    {
        return m_error.isEmpty() ? m_regex.errorString() : m_error;
    }
    // The translated pattern as QRegularExpression sees it.
    [[nodiscard]] QString translatedPattern() const { return m_regex.pattern(); }
    [[nodiscard]] int captureCount() const { return m_regex.captureCount(); }

    [[nodiscard]] QRegularExpressionMatch match(const QString& subject, qsizetype offset = 0) const;
    // PCRE's walk: after an empty match the next attempt first tries a longer match at the same
    // place. Use forEachMatch for ECMAScript's.
    [[nodiscard]] QRegularExpressionMatchIterator globalMatch(const QString& subject,
                                                              qsizetype offset = 0) const;
    // ECMAScript's global walk from offset 0: each attempt starts where the last match ended,
    // one code unit further on after an empty match (a whole surrogate pair, which PCRE cannot
    // split). The subject is prepared once, so the walk is linear in the text.
    void forEachMatch(const QString& subject, const MatchVisitor& visit) const;

    // The text with every unpaired UTF-16 surrogate replaced by U+FFFD; same length.
    [[nodiscard]] static QString withoutLoneSurrogates(const QString& text);

private:
    QRegularExpression m_regex;
    QString m_error;
};

} // namespace mirt::platform
