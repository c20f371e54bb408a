/*
 * Answers which font files a manifest entry declares for a family, and classifies file names by
 * extension. Lookups narrow from web files to family files to the entry's own faces, each step
 * falling back to the next when the family is not listed.
 */
#include "fonts/manifest_font_files_resolve.h"

#include "fonts/installed_font_entry.h"

namespace mirt::fonts {

FontVariantFiles ManifestFontFilesResolve::resolve(const QString& family, const InstalledFontEntry& entry)
{
    const QString trimmed = family.trimmed();
    if (trimmed.isEmpty()) {
        return entry.files;
    }
    // The lookup uses the trimmed name, so a map key with blanks around it is not found.
    const FontVariantFiles* files = entry.filesByFamily.find(trimmed);
    return files != nullptr ? *files : entry.files;
}

FontVariantFiles ManifestFontFilesResolve::resolveForWebPreview(const QString& family,
                                                                const InstalledFontEntry& entry)
{
    const QString trimmed = family.trimmed();
    if (!trimmed.isEmpty()) {
        if (const FontVariantFiles* web = entry.webFilesByFamily.find(trimmed)) {
            return *web;
        }
    }
    // Without web files for the family the ordinary faces are used, down to the entry's own.
    return resolve(family, entry);
}

bool ManifestFontFilesResolve::isCollectionFiles(const FontVariantFiles& files)
{
    // One collection among the faces is enough to make the whole set count as one.
    for (const QString& name : files.presentFiles()) {
        const QString lower = name.trimmed().toLower();
        if (lower.endsWith(QLatin1String(".ttc")) || lower.endsWith(QLatin1String(".otc"))) {
            return true;
        }
    }
    return false;
}

bool ManifestFontFilesResolve::isWebFontFileName(const QString& fileName)
{
    const QString name = fileName.trimmed();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Rejects "woff" (no dot, -1), ".woff" (no stem, 0) and "font." (nothing after the dot).
    if (dot <= 0 || dot == name.size() - 1) {
        return false;
    }
    const QString extension = name.mid(dot + 1).toLower();
    return extension == QLatin1String("woff2") || extension == QLatin1String("woff");
}

QStringList ManifestFontFilesResolve::allWebDeclaredFileNames(const InstalledFontEntry& entry)
{
    QStringList names;
    for (const auto& [family, files] : entry.webFilesByFamily) {
        for (const QString& name : files.presentFiles()) {
            const QString trimmed = name.trimmed();
            // Families may share a web file; it is listed once, at its first place. The comparison
            // is case-sensitive.
            if (!trimmed.isEmpty() && !names.contains(trimmed)) {
                names.append(trimmed);
            }
        }
    }
    return names;
}

} // namespace mirt::fonts
