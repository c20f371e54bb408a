#pragma once

#include <QString>
#include <optional>

namespace mirt::fonts {

// Where font folders and files lie below the documents root. Pure: nothing is created or
// touched; users create a folder when they need it. Also the one source of the shared "cache"
// folder's locations that other features use.
class FontPaths final {
public:
    [[nodiscard]] static QString userFontsDir(const QString& documentsRoot);
    [[nodiscard]] static QString manifestFile(const QString& documentsRoot);
    [[nodiscard]] static QString cacheDir(const QString& documentsRoot);
    [[nodiscard]] static QString cacheFontsDir(const QString& documentsRoot);
    // Directly in "cache", not in "cache/fonts": the tag and the catalogue can part ways.
    [[nodiscard]] static QString remoteIndexCacheFile(const QString& documentsRoot);
    [[nodiscard]] static QString remoteIndexEtagFile(const QString& documentsRoot);
    [[nodiscard]] static QString installTempDir(const QString& documentsRoot);
    [[nodiscard]] static QString webFontFacesDir(const QString& documentsRoot);
    [[nodiscard]] static QString recentOpenedNotesFile(const QString& documentsRoot);
    [[nodiscard]] static QString appUpdateCacheDir(const QString& documentsRoot);

    // True for a bare name that stays inside its folder: not empty, no "/" or "\", not "." or
    // "..". Names from a catalogue or an archive pass this before any file is touched.
    [[nodiscard]] static bool isPlainFileName(const QString& name);
    // The file `name` in the user fonts folder; none when the name is not plain.
    [[nodiscard]] static std::optional<QString> userFontFile(const QString& documentsRoot,
                                                             const QString& name);
};

} // namespace mirt::fonts
