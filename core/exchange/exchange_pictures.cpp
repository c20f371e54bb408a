/*
 * Finds the picture references in a note's text and converts between a stored picture's digest and
 * its path in an archive. references() scans for the address prefix and checks the form of what
 * follows. archiveName() builds a path from a digest and extension, and parseArchiveName() takes
 * one apart again, refusing a path whose folders disagree with its digest.
 */
#include "exchange/exchange_pictures.h"

#include <algorithm>

namespace vesko::exchange {

namespace {

constexpr std::size_t kReferenceDigits = 12;
constexpr std::size_t kDigestDigits = 64;
constexpr std::size_t kMaxExtension = 10;

bool isLowerHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool isExtensionChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

bool allLowerHex(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), isLowerHexDigit);
}

bool validExtension(std::string_view text)
{
    // all_of is true for empty text, so emptiness needs its own test.
    return !text.empty() && text.size() <= kMaxExtension &&
           std::all_of(text.begin(), text.end(), isExtensionChar);
}

} // namespace

std::vector<std::string> ExchangePictures::references(std::string_view content)
{
    std::vector<std::string> found;
    for (std::size_t at = content.find(kReferencePrefix); at != std::string_view::npos;
         at = content.find(kReferencePrefix, at + 1)) {
        const std::string_view rest = content.substr(at + kReferencePrefix.size());
        // The size test comes first, so that the index after the 12 digits exists.
        if (rest.size() <= kReferenceDigits || rest[kReferenceDigits] != '.' ||
            !allLowerHex(rest.substr(0, kReferenceDigits))) {
            continue;
        }
        std::size_t end = kReferenceDigits + 1;
        // For "0123456789ab.png)" the scan runs from 13 to 16 and the reference is
        // "0123456789ab.png". An upper-case letter ends the extension, and one longer than
        // kMaxExtension is refused, not shortened.
        while (end < rest.size() && isExtensionChar(rest[end])) {
            ++end;
        }
        // What follows the extension ends the address ("?w=640", ")", a blank, …).
        if (!validExtension(rest.substr(kReferenceDigits + 1, end - kReferenceDigits - 1))) {
            continue;
        }
        std::string reference(rest.substr(0, end));
        if (std::find(found.begin(), found.end(), reference) == found.end()) {
            found.push_back(std::move(reference));
        }
    }
    return found;
}

std::string ExchangePictures::archiveName(const StoredName& name)
{
    // The digest must have at least two characters, or substr() throws.
    return "uploads/" + name.digest.substr(0, 2) + "/" + name.digest.substr(2, 2) + "/" +
           name.digest + "." + name.extension;
}

std::optional<ExchangePictures::StoredName>
ExchangePictures::parseArchiveName(std::string_view path)
{
    constexpr std::string_view kFolder = "uploads/";
    // "uploads/" "ab/" "cd/" digest "." ext
    constexpr std::size_t kDigestAt = kFolder.size() + 6;
    // The shortest path has 8 + 6 + 64 + 2 = 80 characters, the last two being the dot and one
    // character of extension; the length test guards the indexing after it.
    if (!path.starts_with(kFolder) || path.size() < kDigestAt + kDigestDigits + 2 ||
        path[kFolder.size() + 2] != '/' || path[kFolder.size() + 5] != '/' ||
        path[kDigestAt + kDigestDigits] != '.') {
        return std::nullopt;
    }
    const std::string_view digest = path.substr(kDigestAt, kDigestDigits);
    const std::string_view extension = path.substr(kDigestAt + kDigestDigits + 1);
    // An extension can hold neither "/" nor ".", so nothing can follow the digest but one plain
    // suffix.
    if (!allLowerHex(digest) || !validExtension(extension) ||
        path.substr(kFolder.size(), 2) != digest.substr(0, 2) ||
        path.substr(kFolder.size() + 3, 2) != digest.substr(2, 2)) {
        return std::nullopt;
    }
    return StoredName{std::string(digest), std::string(extension)};
}

} // namespace vesko::exchange
