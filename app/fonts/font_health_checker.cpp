/*
 * Tests each face an entry lists, stopping at the first that fails; an entry that lists none
 * counts as healthy.
 */
#include "fonts/font_health_checker.h"

#include "fonts/font_paths.h"
#include "platform/logging.h"

#include <QFileInfo>

namespace mirt::fonts {

MIRT_LOGGING_CATEGORY(lcFontHealth, "mirt.fonts.health")

bool FontHealthChecker::isHealthy(const QString& documentsRoot, const InstalledFontEntry& entry)
{
    for (const QString& name : entry.files.presentFiles()) {
        const std::optional<QString> path = FontPaths::userFontFile(documentsRoot, name);
        if (!path) {
            qCWarning(lcFontHealth) << "Invalid font file name:" << name;
            return false;
        }
        // isFile() follows links, so a link to a regular file passes, while a folder does not.
        if (!QFileInfo(*path).isFile()) {
            return false;
        }
    }
    return true;
}

} // namespace mirt::fonts
