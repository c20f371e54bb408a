#include "fonts/manifest_font_files_resolve.h"

#include "fonts/installed_font_entry.h"

namespace mirt::fonts {

QStringList ManifestFontFilesResolve::allWebDeclaredFileNames(const InstalledFontEntry& entry)
{
    QStringList names;
    for (const auto& [family, files] : entry.webFilesByFamily) {
        for (const QString& name : files.presentFiles()) {
            const QString trimmed = name.trimmed();
            if (!trimmed.isEmpty()) {
                names.append(trimmed);
            }
        }
    }
    return names;
}

} // namespace mirt::fonts
