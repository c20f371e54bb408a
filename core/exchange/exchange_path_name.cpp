/*
 * Turns free text into names fit for archive paths and judges entry names found in an archive.
 * segment() cleans one path component; unique() then numbers a name that clashes with one handed
 * out before, the caller keeping the set between calls. safeEntryName() accepts or refuses a name
 * and changes nothing.
 */
#include "exchange/exchange_path_name.h"

#include <QString>

namespace vesko::exchange {

namespace {

// Counted in UTF-16 units, not bytes: 100 units can take up to 300 bytes of UTF-8.
constexpr int kMaxSegmentLength = 100;

std::string foldedName(const std::string& name)
{
    return QString::fromStdString(name).toCaseFolded().toStdString();
}

} // namespace

std::string ExchangePathName::segment(std::string_view name, std::string_view fallback)
{
    QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("/\\:*?\"<>|").contains(c)) {
            c = QLatin1Char('_');
        }
    }
    text = text.trimmed();
    // Dots and blanks go in one loop because they can alternate: ". .a" loses three characters and
    // becomes "a".
    while (!text.isEmpty() && (text.front() == QLatin1Char('.') || text.front().isSpace())) {
        text.remove(0, 1);
    }
    while (!text.isEmpty() && (text.back() == QLatin1Char('.') || text.back().isSpace())) {
        text.chop(1);
    }
    if (text.size() > kMaxSegmentLength) {
        text.truncate(kMaxSegmentLength);
        // A cut through a surrogate pair would leave a lone half, which has no UTF-8 form.
        if (text.back().isHighSurrogate()) {
            text.chop(1);
        }
        text = text.trimmed();
    }
    if (text.isEmpty()) {
        return std::string(fallback);
    }
    return text.toStdString();
}

std::string ExchangePathName::unique(const std::string& base, const std::string& suffix,
                                     std::set<std::string>& taken)
{
    std::string candidate = base + suffix;
    // The unnumbered name counts as the first, so with "a.md" and "a (2).md" taken the result is
    // "a (3).md".
    for (int n = 2; taken.count(foldedName(candidate)) != 0; ++n) {
        candidate = base + " (" + std::to_string(n) + ")" + suffix;
    }
    // The set holds folded names, while the caller gets the spelling it asked for.
    taken.insert(foldedName(candidate));
    return candidate;
}

bool ExchangePathName::safeEntryName(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return false;
    }
    if (name.size() >= 2 && name[1] == ':') {
        return false;
    }
    std::size_t start = 0;
    // The <= admits the empty part after a closing slash, as in "a/". Parts are compared whole, so
    // "a..b" passes.
    while (start <= name.size()) {
        const std::size_t slash = name.find('/', start);
        const std::string_view part =
            name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part == "..") {
            return false;
        }
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    return true;
}

} // namespace vesko::exchange
