#pragma once
// A staged file that is not a picture to an asset reference: hashed and stored as it is.

#include "editor_tools/assets/vesko_asset_storage_helper.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::editor_tools {

class VeskoFileAssetPipeline final {
public:
    explicit VeskoFileAssetPipeline(VeskoAssetStorageHelper storage);

    // None when no file is at `path` (left alone) or the store step failed; a path without
    // an extension is stored as "bin".
    QCoro::Task<std::optional<QString>> processTempFileToVeskoUrl(QString path);

private:
    VeskoAssetStorageHelper m_storage;
};

} // namespace mirt::editor_tools
