#pragma once

#include "platform/localized_text.h"

#include <QString>
#include <optional>

namespace mirt::spaces {

// The one rule for a space name, shared by the new-space dialog and the inline name fields.
// The name that is handed on is always the trimmed text. The core's store applies the same
// rule to every name it is sent (core/store/space_name_rule.h); change both together.
namespace SpaceNameRule {

// What the fields let through: user-perceived characters, typed or pasted.
constexpr int kInputLimit = 50;
// What the trimmed name may hold, in UTF-16 code units.
constexpr int kMaxLength = 50;

enum class Problem {
    empty,
    tooLong,
    // Anything but ASCII letters, digits, "_", the CJK ideographs U+4E00..U+9FA5, and (after
    // the first character) white space, "." and "-".
    invalidCharacters,
};

// The text without white space at both ends (the white space of isWhiteSpace).
[[nodiscard]] QString trimmed(const QString& text);
// The first problem of the trimmed text, tested in the order of Problem; none when valid.
[[nodiscard]] std::optional<Problem> check(const QString& text);
// The message of a problem in the given language. The character message exists in Chinese
// only and is shown in every language.
[[nodiscard]] QString message(Problem problem, std::optional<platform::LocalizationKind> kind);
// The message for the text in the active language; none when valid.
[[nodiscard]] std::optional<QString> validateName(const QString& text);

// White space as a name may hold it inside: tab, line breaks, vertical tab, form feed, space,
// no-break space, the space separators, U+2028, U+2029 and the byte order mark.
[[nodiscard]] bool isWhiteSpace(char16_t unit);

// The number of user-perceived characters (grapheme clusters).
[[nodiscard]] int characterCount(const QString& text);
// The first `limit` user-perceived characters of the text.
[[nodiscard]] QString leftCharacters(const QString& text, int limit);
// The field's text after an edit from `before` to `after`, under the input limit: an edit
// that stays within it is kept; one that goes beyond it keeps the old text when that already
// fills the limit (a character typed into a full field), else the first `limit` characters
// of the new text (a paste that overflows).
[[nodiscard]] QString limitEdit(const QString& before, const QString& after,
                                int limit = kInputLimit);

} // namespace SpaceNameRule

} // namespace mirt::spaces
