#pragma once
// Picks the picture or the file pipeline for a staged copy by its extension.

#include "editor_tools/assets/vesko_file_asset_pipeline.h"
#include "editor_tools/assets/vesko_image_asset_pipeline.h"

namespace mirt::editor_tools {

class VeskoAssetUploadCoordinator final {
public:
    VeskoAssetUploadCoordinator(std::function<QString()> documentsRoot,
                                core_bridge::CoreLibApi& core,
                                const QLoggingCategory& (*logger)());

    QCoro::Task<std::optional<QString>> processTempFileToVeskoUrl(QString path);

    [[nodiscard]] VeskoImageAssetPipeline& imagePipeline() { return m_images; }

private:
    VeskoImageAssetPipeline m_images;
    VeskoFileAssetPipeline m_files;
};

} // namespace mirt::editor_tools
