/*
 * Makes private copies of incoming files or clipboard bytes in a temporary batch folder under the
 * cache. A caller first makes the batch folder, then stages into its path, and must hold the
 * folder object until the copies have been used, since they vanish with it. Failures come back as
 * null, none or an empty string.
 */
#include "editor_tools/assets/vesko_asset_staging.h"

#include "editor_tools/assets/vesko_asset_paths.h"
#include "platform/atomic_file.h"
#include "platform/file_modes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace mirt::editor_tools {

QString VeskoAssetStaging::ensureVeskoCacheUploadDir(const QString& documentsRoot)
{
    const QString folder = documentsRoot + QStringLiteral("/cache");
    // mkpath also succeeds when the folder already exists, so repeated calls are fine.
    return QDir().mkpath(folder) ? folder : QString();
}

std::unique_ptr<QTemporaryDir> VeskoAssetStaging::makeBatchFolder(const QString& documentsRoot)
{
    const QString cache = ensureVeskoCacheUploadDir(documentsRoot);
    if (cache.isEmpty())
        return nullptr;
    // QTemporaryDir replaces the XXXXXX with random characters, which gives batches running at
    // once separate folders.
    auto folder = std::make_unique<QTemporaryDir>(cache + QStringLiteral("/asset-batch-XXXXXX"));
    if (!folder->isValid())
        return nullptr;
    return folder;
}

QString VeskoAssetStaging::extensionFromContent(const QString& path)
{
    static const QHash<QString, QString> kPictureTypes = {
        {QStringLiteral("image/png"), QStringLiteral("png")},
        {QStringLiteral("image/jpeg"), QStringLiteral("jpg")},
        {QStringLiteral("image/gif"), QStringLiteral("gif")},
        {QStringLiteral("image/webp"), QStringLiteral("webp")},
        {QStringLiteral("image/bmp"), QStringLiteral("bmp")},
        {QStringLiteral("image/tiff"), QStringLiteral("tiff")},
        {QStringLiteral("image/heif"), QStringLiteral("heif")},
        {QStringLiteral("image/heic"), QStringLiteral("heic")},
        {QStringLiteral("image/svg+xml"), QStringLiteral("svg")},
    };
    // Matches by content alone, so a misleading name has no influence.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    return kPictureTypes.value(type.name(), QStringLiteral("bin"));
}

QCoro::Task<std::optional<QString>> VeskoAssetStaging::stageFileInCache(QString sourcePath,
                                                                        QString baseName,
                                                                        QString folder)
{
    // The strings are captured by copy because the lambda runs on a pool thread, keeping the file
    // copy off the caller's thread.
    co_return co_await QtConcurrent::run([sourcePath, baseName, folder]() -> std::optional<QString> {
        if (!QFileInfo(sourcePath).isFile())
            return std::nullopt;
        const QString extension = veskoLowercaseExtensionFromPath(sourcePath)
                                      .value_or(extensionFromContent(sourcePath));
        // For "/home/scan.PDF" with base name "drop_tmp_0" the target ends in "/drop_tmp_0.pdf".
        const QString target = folder + QLatin1Char('/') + baseName + QLatin1Char('.') + extension;
        if (QFileInfo::exists(target))
            QFile::remove(target);
        // Owner-only and writable whatever the source's mode: the store moves it into the
        // documents root as it is.
        if (!platform::FileModes::copyOwnerOnly(sourcePath, target).isEmpty())
            return std::nullopt;
        return target;
    });
}

QString VeskoAssetStaging::writeBytesToCacheFile(const QByteArray& bytes, const QString& extension,
                                                 const QString& folder)
{
    // Normalised first, so " PNG" becomes "png" and an extension of only spaces falls to the
    // default.
    QString normal = extension.toLower().trimmed();
    if (normal.isEmpty())
        normal = QStringLiteral("png");
    const QString target = folder + QStringLiteral("/paste_clipboard.") + normal;
    if (QFileInfo::exists(target))
        QFile::remove(target);
    // An empty result counts as success here; otherwise the caller gets an empty path, which
    // processClipboardImage treats as failure.
    if (!platform::writeFileAtomically(target, bytes).isEmpty())
        return {};
    return target;
}

} // namespace mirt::editor_tools
