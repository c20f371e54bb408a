/*
 * Turns a staged file into an asset reference by hashing, storing and then building the text; the
 * digest comes first because it names the stored file.
 */
#include "editor_tools/assets/vesko_file_asset_pipeline.h"

#include "editor_tools/assets/vesko_asset_paths.h"

#include <QFileInfo>

namespace mirt::editor_tools {

VeskoFileAssetPipeline::VeskoFileAssetPipeline(VeskoAssetStorageHelper storage)
    : m_storage(std::move(storage))
{
}

QCoro::Task<std::optional<QString>> VeskoFileAssetPipeline::processTempFileToVeskoUrl(QString path)
{
    if (!QFileInfo(path).isFile())
        co_return std::nullopt;
    const QString digest = co_await VeskoAssetStorageHelper::calculateSha256(path);
    // One extension serves both the stored name and the reference, so the two agree.
    const QString extension = veskoLowercaseExtensionFromPath(path).value_or(QStringLiteral("bin"));
    const auto stored = co_await m_storage.saveToFinalLocation(path, digest, extension);
    if (!stored)
        co_return std::nullopt;
    co_return VeskoAssetStorageHelper::buildVeskoAssetUrl(digest, extension);
}

} // namespace mirt::editor_tools
