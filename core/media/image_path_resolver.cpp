#include "media/image_path_resolver.h"

#include "media/image_thumbnailer.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

namespace vesko::media {

namespace {

constexpr std::string_view kAssetsPrefix = "vesko://assets/";
constexpr size_t kDigestDigits = 64;
constexpr size_t kMaxExtensionLength = 10;

bool isLowerHex(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool isExtensionText(std::string_view text)
{
    return !text.empty() && text.size() <= kMaxExtensionLength &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

std::invalid_argument refusedAddress(const std::string& url)
{
    return std::invalid_argument("Not a picture reference: " + url);
}

} // namespace

ImagePathResolver::ImagePathResolver(std::filesystem::path documentsRoot)
    : m_root(std::move(documentsRoot))
{
}

std::filesystem::path ImagePathResolver::storedFile(const std::string& digits,
                                                    const std::string& extension) const
{
    namespace fs = std::filesystem;
    const fs::path folder = m_root / "uploads" / digits.substr(0, 2) / digits.substr(2, 2);
    std::vector<fs::path> matches;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() == kDigestDigits + 1 + extension.size() && name.starts_with(digits) &&
            isLowerHex(std::string_view(name).substr(0, kDigestDigits)) &&
            name[kDigestDigits] == '.' && name.ends_with(extension)) {
            matches.push_back(it->path());
        }
    }
    if (matches.empty()) throw std::runtime_error("No stored picture for " + digits);
    // Two digests sharing the first 12 digits: the answer must not depend on the folder order.
    return *std::min_element(matches.begin(), matches.end());
}

std::filesystem::path ImagePathResolver::resolve(const std::string& url,
                                                 std::optional<uint32_t> width) const
{
    std::string_view rest(url);
    if (!rest.starts_with(kAssetsPrefix)) throw refusedAddress(url);
    rest.remove_prefix(kAssetsPrefix.size());
    // The preview's width travels in the query; it never names the file.
    if (const auto cut = rest.find_first_of("?#"); cut != std::string_view::npos)
        rest = rest.substr(0, cut);
    const auto dot = rest.find('.');
    if (dot != kReferenceDigits || !isLowerHex(rest.substr(0, dot)) ||
        !isExtensionText(rest.substr(dot + 1)))
        throw refusedAddress(url);
    const std::string digits(rest.substr(0, dot));
    const std::string extension(rest.substr(dot + 1));

    const std::filesystem::path original = storedFile(digits, extension);
    const std::filesystem::path underUploads = ImageThumbnailer::pathUnderUploads(m_root, original);
    if (underUploads.empty() || *underUploads.begin() == ".thumbs") throw std::invalid_argument("Picture leads out of uploads: " + url);

    if (width) {
        for (const uint32_t candidate : kThumbnailWidths) {
            if (candidate < *width) continue;
            const auto thumb = ImageThumbnailer::thumbnailPath(m_root, underUploads, candidate);
            std::error_code error;
            if (!std::filesystem::is_regular_file(thumb, error)) continue;
            const auto thumbUnderUploads = ImageThumbnailer::pathUnderUploads(m_root, thumb);
            if (!thumbUnderUploads.empty() && *thumbUnderUploads.begin() == ".thumbs") return thumb;
        }
    }
    return original;
}

} // namespace vesko::media
