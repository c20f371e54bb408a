#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace mirt::gallery {

// One picture of the gallery: `build` fills a page of the window's size (and may open
// overlays over it); the page is grabbed once events have settled.
struct GalleryScene {
    QString name;
    std::function<void(QWidget* page)> build;
};

// Every scene, in the order they are rendered. New controls add one entry here.
[[nodiscard]] QList<GalleryScene> galleryScenes();

} // namespace mirt::gallery
