/*
 * Takes a staged picture through resize, hash and store, then starts the thumbnails and answers
 * with the reference. The order matters: the digest must describe the resized bytes, and storing
 * moves the file away, so later steps use the stored path. Resize and store failures end in
 * nullopt, while an exception from hashing passes to the caller.
 */
#include "editor_tools/assets/vesko_image_asset_pipeline.h"

#include "core_bridge/core_lib_api.h"
#include "editor_tools/assets/vesko_asset_paths.h"
#include "platform/logging.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace mirt::editor_tools {

VeskoImageAssetPipeline::VeskoImageAssetPipeline(VeskoAssetStorageHelper storage,
                                                 core_bridge::CoreLibApi& core,
                                                 const QLoggingCategory& (*logger)())
    : m_storage(std::move(storage)), m_core(&core), m_logger(logger)
{
}

QCoro::Task<std::optional<QString>>
VeskoImageAssetPipeline::validateImageSize(QString path, ErrorCallback onError)
{
    // A picture that skips the resize must still exist; a missing one gives nullopt with no log
    // entry and no callback.
    if (shouldSkipVeskoImageResize(path))
        co_return QFileInfo::exists(path) ? std::optional<QString>(path) : std::nullopt;
    QString error;
    try {
        const QString kept = co_await m_core->resizeImage(path);
        // The answer counts as a path only if a file is there; otherwise it is reported as part of
        // the error text.
        if (QFileInfo::exists(kept))
            co_return kept;
        error = QStringLiteral("resizeImage failed: ") + kept;
    } catch (...) {
        error = platform::Logging::describe(std::current_exception());
    }
    qCWarning(m_logger).noquote() << "resizeImage 处理图片失败: " + path << error;
    if (onError)
        onError(error);
    if (QFileInfo::exists(path) && !QFile::remove(path))
        qCWarning(m_logger).noquote() << "删除临时图片失败: " + path;
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>>
VeskoImageAssetPipeline::processTempFileToVeskoUrl(QString path, ErrorCallback onUserResizeError,
                                                   ErrorCallback onUserSaveError)
{
    const auto kept = co_await validateImageSize(path, onUserResizeError);
    if (!kept)
        co_return std::nullopt;
    const QString digest = co_await VeskoAssetStorageHelper::calculateSha256(*kept);
    // Taken from the kept file, not the staged path, since the core may answer with a different
    // file.
    const QString extension = veskoImageExtensionOrDefault(*kept);
    const auto stored =
        co_await m_storage.saveToFinalLocation(*kept, digest, extension, onUserSaveError);
    if (!stored)
        co_return std::nullopt;
    if (!shouldSkipVeskoImageThumbnail(*stored))
        generateThumbnailsInBackground(*stored);
    co_return VeskoAssetStorageHelper::buildVeskoAssetUrl(digest, extension);
}

// The lambda captures nothing: its arguments are copied into the coroutine frame, whereas captures
// would die with the temporary lambda at the first suspension. The core is passed as a bare
// pointer and must outlive the task.
void VeskoImageAssetPipeline::generateThumbnailsInBackground(const QString& storedPath)
{
    // Not awaited: an insertion never waits for its thumbnails.
    [](core_bridge::CoreLibApi* core, QString root, QString stored,
       const QLoggingCategory& (*logger)()) -> QCoro::Task<void> {
        try {
            co_await core->generateImageThumbnails(root, stored);
        } catch (...) {
            // No one awaits this task, so a failure is logged here and the insertion still
            // succeeds.
            qCWarning(logger).noquote()
                << "生成缩略图失败: " + platform::Logging::describe(std::current_exception());
        }
    }(m_core, m_storage.documentsRoot(), storedPath, m_logger);
}

} // namespace mirt::editor_tools
