#pragma once
// Several pictures from the file picker (at most 9) stored and inserted as one block of
// picture paragraphs; an overlay after 300 ms while they are processed.

#include "editor_tools/assets/vesko_asset_environment.h"

#include <QString>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace mirt::editor_tools {

class GalleryImageInsert final {
public:
    static constexpr int kMaxPictures = 9;
    static constexpr std::chrono::milliseconds kOverlayDelay{300};

    GalleryImageInsert() = delete;
    // `onInsert` receives the paragraphs joined by blank lines.
    static QCoro::Task<void>
    insertMultipleMarkdownImagesFromGallery(QWidget* context, VeskoAssetEnvironment environment,
                                            std::function<void(const QString&)> onInsert);
};

} // namespace mirt::editor_tools
