#pragma once

#include <QString>
#include <optional>

namespace mirt::publish {

// Where theme archives live under the documents root: downloads in "cache/themes" (catalogue
// themes in its folder "catalogue/<owner>"), archives the user picked in "user/upload_themes".
// Nothing here creates a folder.
class ThemePaths final {
public:
    [[nodiscard]] static QString cacheThemesDir(const QString& documentsRoot);
    [[nodiscard]] static QString uploadThemesDir(const QString& documentsRoot);
    // The cache file for a download address; raises what ThemeUrlBasename::parse raises.
    [[nodiscard]] static QString cachedZipFileForUrl(const QString& documentsRoot,
                                                     const QString& address);
    // The installed archive of a catalogue theme; owner and name are registry reference parts,
    // so they are safe as path segments.
    [[nodiscard]] static QString catalogueZipFile(const QString& documentsRoot,
                                                  const QString& owner, const QString& name);
    // The existing archive of that name, looked up in the cache first, then in the uploads;
    // none for a name that is not a bare "*.zip" file name.
    [[nodiscard]] static std::optional<QString> resolveLocalZipFile(const QString& documentsRoot,
                                                                    const QString& name);
    // Removes the cached archive of the address when present.
    static void deleteCachedZipForUrl(const QString& documentsRoot, const QString& address);
};

} // namespace mirt::publish
