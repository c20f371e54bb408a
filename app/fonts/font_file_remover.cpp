/*
 * Deletes a font's files in two steps: first the names its entry records, then a sweep of the
 * folder for files that carry the font's id. The first step is strict and throws at the first file
 * it cannot delete, before the sweep begins; the sweep logs such a file and goes on.
 */
#include "fonts/font_file_remover.h"

#include "fonts/font_paths.h"
#include "fonts/font_variant_utils.h"
#include "platform/logging.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace mirt::fonts {

MIRT_LOGGING_CATEGORY(lcFontRemover, "mirt.fonts.remover")

namespace {

// A file that is already gone counts as removed, so a removal that stopped halfway can be run
// again. The extra link test catches a link whose target is missing, for which exists() answers
// false.
void removeRecordedFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        return;
    }
    QFile file(path);
    if (!file.remove()) {
        throw std::runtime_error("cannot delete " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
}

} // namespace

void FontFileRemover::removeFontFiles(const QString& documentsRoot, const QString& fontId,
                                      const InstalledFontEntry& entry, Reason reason)
{
    for (const QString& name : entry.fileNames()) {
        // A name that would lead out of the folder was never ours to delete.
        if (const std::optional<QString> path = FontPaths::userFontFile(documentsRoot, name)) {
            removeRecordedFile(*path);
        }
    }

    namespace fs = std::filesystem;
    const fs::path folder(QFile::encodeName(FontPaths::userFontsDir(documentsRoot)).toStdString());
    std::error_code error;
    // Without a fonts folder there is nothing to sweep, and that is no failure for either reason.
    if (!fs::exists(fs::symlink_status(folder, error))) {
        return;
    }
    fs::directory_iterator it(folder, error);
    if (error) {
        if (reason == Reason::withdrawal) {
            throw std::runtime_error("cannot list " + folder.string() + ": " + error.message());
        }
        qCWarning(lcFontRemover).noquote() << "扫描用户字体目录删除文件失败: " + fontId
                                           << QString::fromStdString(error.message());
        return;
    }
    const char* failedText =
        reason == Reason::withdrawal ? "删除下架字体文件失败: " : "删除字体文件失败: ";
    for (; it != fs::directory_iterator(); it.increment(error)) {
        std::error_code statusError;
        // The link itself is examined, not its target, so the sweep passes over symbolic links and
        // folders, even those with a matching name.
        if (!fs::is_regular_file(it->symlink_status(statusError))) {
            continue;
        }
        const QString name = QFile::decodeName(it->path().filename().string().c_str());
        // The id taken from the name must equal `fontId` as a whole; a font whose id merely begins
        // the same way keeps its files.
        if (!FontVariantUtils::isFontFileName(name, true) ||
            FontVariantUtils::fontIdFromFileName(name) != fontId) {
            continue;
        }
        std::error_code removeError;
        if (!fs::remove(it->path(), removeError)) {
            qCWarning(lcFontRemover).noquote()
                << QString::fromUtf8(failedText) + name
                << QString::fromStdString(removeError.message());
        }
    }
}

} // namespace mirt::fonts
