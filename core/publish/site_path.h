#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vesko::publish {

// Relative paths inside a site, a theme or an archive. Whatever their source (a request,
// a configuration, an archive entry), only a path made of plain segments is ever joined to a
// folder: no "..", no absolute path, no backslash, no NUL.
class SitePath final {
public:
    // The path with "." and empty segments dropped; none when it is absolute, holds a ".."
    // segment, a backslash, a NUL or a control character.
    [[nodiscard]] static std::optional<std::string> clean(std::string_view path);
    // A tag or folder segment made harmless: "." and ".." become "_", "/" and "\\" become "-".
    [[nodiscard]] static std::string segment(std::string_view text);
    // "a/b/c.html" gives "../../": the way from a page back to the site's root.
    [[nodiscard]] static std::string rootPrefix(std::string_view cleanPath);

    SitePath() = delete;
};

} // namespace vesko::publish
