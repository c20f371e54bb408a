/*
 * Sends a staged file to one of two pipelines, each with its own storage helper built from the
 * same root function and logger.
 */
#include "editor_tools/assets/vesko_asset_upload_coordinator.h"

#include "editor_tools/assets/vesko_asset_paths.h"

namespace mirt::editor_tools {

VeskoAssetUploadCoordinator::VeskoAssetUploadCoordinator(std::function<QString()> documentsRoot,
                                                         core_bridge::CoreLibApi& core,
                                                         const QLoggingCategory& (*logger)())
    : m_images(VeskoAssetStorageHelper(documentsRoot, logger), core, logger),
      m_files(VeskoAssetStorageHelper(documentsRoot, logger))
{
}

QCoro::Task<std::optional<QString>>
VeskoAssetUploadCoordinator::processTempFileToVeskoUrl(QString path)
{
    // No callbacks are passed on, so a failed resize or save reaches the caller as nullopt; an
    // exception from hashing passes through either branch.
    if (isVeskoImagePath(path))
        co_return co_await m_images.processTempFileToVeskoUrl(path);
    co_return co_await m_files.processTempFileToVeskoUrl(path);
}

} // namespace mirt::editor_tools
