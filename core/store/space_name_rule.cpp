/*
 * Turns a proposed space name into its trimmed form, or throws StoreError for the first rule it
 * breaks. The text is decoded to UTF-16, trimmed, then tested for emptiness, length, control
 * characters and permitted characters in that order, and is returned as UTF-8.
 */
#include "store/space_name_rule.h"

#include "store/store_error.h"

#include <QString>

namespace vesko::store {

namespace {

bool isSpaceNameLetter(char16_t unit)
{
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
           (unit >= u'0' && unit <= u'9') || unit == u'_' || (unit >= 0x4E00 && unit <= 0x9FA5);
}

// The white space the name fields trim and let through inside a name.
bool isSpaceNameBlank(char16_t unit)
{
    switch (unit) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return unit >= 0x2000 && unit <= 0x200A;
    }
}

} // namespace

std::string SpaceNameRule::clean(std::string_view name)
{
    const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceNameBlank(text.at(begin).unicode())) {
        ++begin;
    }
    while (end > begin && isSpaceNameBlank(text.at(end - 1).unicode())) {
        --end;
    }
    const QString trimmed = text.mid(begin, end - begin);
    if (trimmed.isEmpty()) {
        throw StoreError("Space name cannot be empty");
    }
    // Counted after trimming, so blanks at the ends cost nothing: 50 units pass, 51 throw.
    if (trimmed.size() > kMaxLength) {
        throw StoreError("Space name cannot exceed 50 characters");
    }
    // Must run before the loop below, whose blanks include tab, line feed, U+2028 and U+2029 and
    // would let them through inside a name. A line break at either end is already trimmed and does
    // not throw.
    for (const QChar c : trimmed) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            throw StoreError("Space name cannot contain line breaks or control characters");
        }
    }
    // Unit by unit, as the fields test it: a surrogate never passes.
    bool first = true;
    // Blanks, "." and "-" pass only once first is false: "a-b" is accepted, "-ab" throws at its
    // first unit.
    for (const QChar c : trimmed) {
        const char16_t unit = c.unicode();
        if (!isSpaceNameLetter(unit) &&
            (first || (!isSpaceNameBlank(unit) && unit != u'.' && unit != u'-'))) {
            throw StoreError("Space name can hold only English letters, Chinese characters, "
                             "digits, spaces, \".\", \"_\" and \"-\", and must start with a "
                             "letter or digit");
        }
        first = false;
    }
    return trimmed.toStdString();
}

} // namespace vesko::store
