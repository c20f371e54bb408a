#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vesko::store {

// Tag paths: segments joined by "/". The stored (normal) form always ends with one "/", so
// "a/" is an ancestor of "a/b/" but not of "ab/"; letter case counts.
class TagPath final {
public:
    // The normal form: one "/" appended unless the path already ends with one; "" stays "".
    [[nodiscard]] static std::string normalize(std::string_view path);
    // The path as shown: the normal form without its trailing "/".
    [[nodiscard]] static std::string display(std::string_view normalPath);
    // The last segment of a normal path.
    [[nodiscard]] static std::string name(std::string_view normalPath);
    // "a/b/c/" gives "a/", "a/b/", "a/b/c/".
    [[nodiscard]] static std::vector<std::string> selfAndAncestors(std::string_view normalPath);
    // The tags of a note made fit to store: trimmed, checked, duplicates (same normal form)
    // dropped keeping the first. Throws StoreError naming the first bad tag.
    [[nodiscard]] static std::vector<std::string>
    cleanNoteTags(const std::vector<std::string>& tags);
};

} // namespace vesko::store
