#pragma once

#include <QString>
#include <optional>

namespace mirt::spaces {

// Tag paths: segments separated by "/"; paths from the core may end with one "/". The normal
// form is the only form in which tags are compared (letter case counts); the display form is
// what the user sees.
namespace TagUtils {

// The path with one "/" appended unless it ends with one; none and "" give "". Nothing else
// changes: no trimming, no case folding, "//" stays.
[[nodiscard]] QString normalizeFullPath(const std::optional<QString>& path);
// The path without one trailing "/"; none when that leaves nothing.
[[nodiscard]] std::optional<QString> formatTagPath(const std::optional<QString>& path);

// Equal normal forms name the same tag.
[[nodiscard]] bool isSameTag(const std::optional<QString>& a, const std::optional<QString>& b);
// `ancestor`'s normal form is a proper prefix of `tag`'s: "a" is an ancestor of "a/b", not of
// "ab".
[[nodiscard]] bool isAncestor(const std::optional<QString>& ancestor,
                              const std::optional<QString>& tag);

constexpr int kMaxUserTagSegments = 6;
constexpr int kMaxUserTagSegmentLength = 30; // UTF-16 code units

// Whether a tag the user typed (already trimmed) may be kept: not blank, no leading or
// trailing "/", no "//", at most 6 segments of 1 to 30 code units (each trimmed), and only
// letters and digits of any script, "_", "-" and "/".
[[nodiscard]] bool isValidUserTag(const QString& tag);

} // namespace TagUtils

} // namespace mirt::spaces
