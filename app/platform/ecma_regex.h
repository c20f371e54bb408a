#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringView>

namespace mirt::platform {

// A regular expression with the semantics of ECMAScript over QRegularExpression, the one
// regex type of the editor: "\s" is ECMAScript's white space (U+3000 and U+FEFF included),
// "." stops at every line terminator ("\n", "\r", U+2028, U+2029) unless dot-matches-all,
// "^" and "$" match at those terminators in multi-line mode and only at the very ends
// otherwise, and "\uXXXX" escapes are understood. Subjects are matched with lone surrogates
// replaced by U+FFFD, so offsets stay valid in the original text.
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

    explicit EcmaRegex(QStringView pattern, Flags flags = {});

    [[nodiscard]] bool isValid() const { return m_regex.isValid(); }
    [[nodiscard]] QString errorString() const { return m_regex.errorString(); }
    // The translated pattern as QRegularExpression sees it.
    [[nodiscard]] QString translatedPattern() const { return m_regex.pattern(); }

    [[nodiscard]] QRegularExpressionMatch match(const QString& subject, qsizetype offset = 0) const;
    [[nodiscard]] QRegularExpressionMatchIterator globalMatch(const QString& subject,
                                                              qsizetype offset = 0) const;

    // The text with every unpaired UTF-16 surrogate replaced by U+FFFD; same length.
    [[nodiscard]] static QString withoutLoneSurrogates(const QString& text);

private:
    QRegularExpression m_regex;
};

} // namespace mirt::platform
