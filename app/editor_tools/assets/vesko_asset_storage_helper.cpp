/*
 * Hashes files and moves them into a folder tree keyed by content, with the blocking file work on
 * Qt's thread pool while the coroutines wait. Callers hash first and hand the digest back in,
 * because saveToFinalLocation() builds the path from it and does not check it against the file.
 * The same digest, shortened, goes into the asset reference.
 */
#include "editor_tools/assets/vesko_asset_storage_helper.h"

#include "editor_tools/assets/vesko_asset_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <stdexcept>
#include <variant>

namespace mirt::editor_tools {

namespace {

constexpr qint64 kHashChunkBytes = 1024 * 1024;
constexpr qsizetype kReferenceDigits = 12;

// The store step's outcome: the stored path or the error's text.
using StoreOutcome = std::variant<QString, QString>;

// Both alternatives of the outcome are QString, so they are built and read by index: 0 is the
// stored path, 1 the error text.
StoreOutcome storeFileBlocking(const QString& file, const QString& folder, const QString& target)
{
    if (!QDir().mkpath(folder))
        return StoreOutcome(std::in_place_index<1>, QStringLiteral("cannot create ") + folder);
    // The target's name is the digest, so an existing target stands for this content and the
    // incoming file is redundant.
    if (QFileInfo::exists(target)) {
        QFile::remove(file);
        return StoreOutcome(std::in_place_index<0>, target);
    }
    QFile source(file);
    // Never overwrites: another store of the same content may have won the race meanwhile.
    if (source.rename(target))
        return StoreOutcome(std::in_place_index<0>, target);
    // A failed rename with the target now present counts as success, so only a failure without a
    // target reports an error.
    if (QFileInfo::exists(target)) {
        QFile::remove(file);
        return StoreOutcome(std::in_place_index<0>, target);
    }
    return StoreOutcome(std::in_place_index<1>, source.errorString());
}

} // namespace

VeskoAssetStorageHelper::VeskoAssetStorageHelper(std::function<QString()> documentsRoot,
                                                 const QLoggingCategory& (*logger)())
    : m_documentsRoot(std::move(documentsRoot)), m_logger(logger)
{
}

QCoro::Task<QString> VeskoAssetStorageHelper::calculateSha256(QString file)
{
    // The lambda owns a copy of the path because it runs on another thread. Failure travels back
    // as an empty optional and becomes an exception only in the coroutine.
    const auto digest = co_await QtConcurrent::run([file]() -> std::optional<QString> {
        QFile input(file);
        if (!input.open(QIODevice::ReadOnly))
            return std::nullopt;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        while (!input.atEnd()) {
            const QByteArray chunk = input.read(kHashChunkBytes);
            // An empty chunk is a failure only when the device reports an error. An empty file
            // skips the loop and gets the digest of zero bytes.
            if (chunk.isEmpty() && input.error() != QFileDevice::NoError)
                return std::nullopt;
            hash.addData(chunk);
        }
        return QString::fromLatin1(hash.result().toHex());
    });
    if (!digest)
        throw std::runtime_error("cannot read " + file.toStdString());
    co_return *digest;
}

QCoro::Task<std::optional<QString>>
VeskoAssetStorageHelper::saveToFinalLocation(QString file, QString digest, QString extension,
                                             ErrorCallback onUserSaveError)
{
    // The root is asked for before the work moves to the pool. A digest starting "ab12" with
    // extension "png" lands in "uploads/ab/12/" as "<digest>.png".
    const QString root = m_documentsRoot();
    const QString folder = root + QStringLiteral("/uploads/") + digest.left(2) +
                           QLatin1Char('/') + digest.mid(2, 2);
    const QString target = folder + QLatin1Char('/') + digest + QLatin1Char('.') + extension;
    const StoreOutcome outcome = co_await QtConcurrent::run(
        [file, folder, target] { return storeFileBlocking(file, folder, target); });
    if (outcome.index() == 0)
        co_return std::get<0>(outcome);
    const QString error = std::get<1>(outcome);
    qCWarning(m_logger).noquote() << "保存资源到 uploads 失败: " + file << error;
    if (onUserSaveError)
        onUserSaveError(error);
    // Runs after the callback, so the source is still on disk while the callback hears the error.
    if (QFileInfo::exists(file) && !QFile::remove(file))
        qCWarning(m_logger).noquote() << "删除失败源文件: " + file;
    co_return std::nullopt;
}

// The reference carries 12 of the digest's 64 digits, so it holds a prefix of the stored file's
// name and not the whole name.
QString VeskoAssetStorageHelper::buildVeskoAssetUrl(const QString& digest, const QString& extension)
{
    return kVeskoAssetScheme + digest.left(kReferenceDigits) + QLatin1Char('.') + extension;
}

} // namespace mirt::editor_tools
