/*
 * Checks and rewrites the relative paths used for publishing. SitePath::clean refuses a bad path
 * outright, while segment repairs a single name by replacing characters, so clean suits whole
 * paths and segment suits parts still to be joined. rootPrefix just counts slashes and therefore
 * expects a path that clean has already normalised.
 */
#include "publish/site_path.h"

namespace vesko::publish {

std::optional<std::string> SitePath::clean(std::string_view path)
{
    if (path.empty()) {
        return std::string();
    }
    if (path.front() == '/') {
        return std::nullopt;
    }
    std::string out;
    std::size_t start = 0;
    // The loop also runs when start equals the size, which ends a path with a trailing slash on an
    // empty segment; "a//./b" is gathered as "a/b".
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        for (const char c : part) {
            if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                return std::nullopt;
            }
        }
        if (part == "..") {
            return std::nullopt;
        }
        if (!part.empty() && part != ".") {
            if (!out.empty()) {
                out.push_back('/');
            }
            out.append(part);
        }
        start = end + 1;
    }
    // A drive letter ("C:") would make the path absolute elsewhere.
    if (out.size() >= 2 && out[1] == ':') {
        return std::nullopt;
    }
    return out;
}

std::string SitePath::segment(std::string_view text)
{
    if (text == "." || text == "..") {
        return "_";
    }
    std::string out;
    for (const char c : text) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
            out.push_back('-');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string SitePath::rootPrefix(std::string_view cleanPath)
{
    std::string prefix;
    for (const char c : cleanPath) {
        if (c == '/') {
            prefix += "../";
        }
    }
    return prefix;
}

} // namespace vesko::publish
