#include "media/image_path_resolver.h"

#include <iterator>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace vesko::media {

namespace {

constexpr std::string_view kAssetsPrefix = "vesko://assets/";
constexpr std::string_view kUploadsFolder = "uploads";

int hexValueOf(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoded before the checks, so "%2e%2e" cannot slip past the ".." test.
std::string percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexValueOf(text[i + 1]);
            const int lo = hexValueOf(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

bool isInside(const std::filesystem::path& child, const std::filesystem::path& folder)
{
    auto c = child.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++c) {
        if (c == child.end() || *c != *f) return false;
    }
    return c != child.end();
}

} // namespace

ImagePathResolver::ImagePathResolver(std::filesystem::path documentsRoot)
    : m_root(std::move(documentsRoot))
{
}

std::filesystem::path ImagePathResolver::relativeUploadPath(const std::string& url) const
{
    std::string_view rest(url);
    if (!rest.starts_with(kAssetsPrefix)) throw std::invalid_argument("not a picture address");
    rest.remove_prefix(kAssetsPrefix.size());
    if (const auto cut = rest.find_first_of("?#"); cut != std::string_view::npos)
        rest = rest.substr(0, cut);
    const std::string decoded = percentDecoded(rest);
    if (decoded.find('\0') != std::string::npos) throw std::invalid_argument("bad picture path");

    std::filesystem::path relative;
    for (const auto& part : std::filesystem::path(decoded)) {
        const std::string name = part.string();
        if (name.empty() || name == "/" || name == ".") continue;
        if (name == "..") throw std::invalid_argument("picture path leaves its folder");
        relative /= part;
    }
    if (relative.empty() || *relative.begin() != kUploadsFolder ||
        std::distance(relative.begin(), relative.end()) < 2)
        throw std::invalid_argument("picture is not under uploads/");
    return relative;
}

std::filesystem::path ImagePathResolver::resolve(const std::string& url,
                                                 std::optional<uint32_t> width) const
{
    namespace fs = std::filesystem;
    const fs::path relative = relativeUploadPath(url);
    const fs::path original = m_root / relative;

    std::error_code ec;
    const fs::path uploads = fs::weakly_canonical(m_root / kUploadsFolder, ec);
    if (ec) throw std::invalid_argument("documents root unreadable");
    // A link inside uploads/ must not lead out of it.
    const auto checkedInside = [&](const fs::path& candidate) {
        std::error_code err;
        const fs::path real = fs::weakly_canonical(candidate, err);
        return !err && isInside(real, uploads);
    };
    if (!checkedInside(original)) throw std::invalid_argument("picture path leaves uploads/");

    if (width) {
        fs::path inUploads;
        for (auto it = std::next(relative.begin()); it != relative.end(); ++it) inUploads /= *it;
        for (const uint32_t candidate : kThumbnailWidths) {
            if (candidate < *width) continue;
            const fs::path thumb = m_root / kUploadsFolder / ".thumbs" /
                                   std::to_string(candidate) / inUploads;
            std::error_code err;
            if (fs::is_regular_file(thumb, err) && checkedInside(thumb)) return thumb;
        }
    }
    return original;
}

} // namespace vesko::media
