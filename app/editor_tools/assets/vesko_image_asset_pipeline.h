#pragma once
// A staged picture to an asset reference: resized by the core (not SVG), hashed, stored, and
// thumbnails requested in the background (not GIF or SVG).

#include "editor_tools/assets/vesko_asset_storage_helper.h"

#include <QLoggingCategory>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::core_bridge {
class CoreLibApi;
}

namespace mirt::editor_tools {

class VeskoImageAssetPipeline final {
public:
    using ErrorCallback = std::function<void(const QString&)>;

    VeskoImageAssetPipeline(VeskoAssetStorageHelper storage, core_bridge::CoreLibApi& core,
                            const QLoggingCategory& (*logger)());

    // Consumes the staged copy: moved into the store or deleted. None after a failure, which
    // the matching callback hears as text.
    QCoro::Task<std::optional<QString>> processTempFileToVeskoUrl(
        QString path, ErrorCallback onUserResizeError = {}, ErrorCallback onUserSaveError = {});

private:
    // The file to store: the staged SVG itself, else the core's resize answer.
    QCoro::Task<std::optional<QString>> validateImageSize(QString path, ErrorCallback onError);
    void generateThumbnailsInBackground(const QString& storedPath);

    VeskoAssetStorageHelper m_storage;
    core_bridge::CoreLibApi* m_core;
    const QLoggingCategory& (*m_logger)();
};

} // namespace mirt::editor_tools
