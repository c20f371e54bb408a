#include "preview/preview_page_assets.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

static void initPreviewPageResources()
{
    Q_INIT_RESOURCE(preview_page_assets);
    Q_INIT_RESOURCE(preview_page_vendor);
}

namespace mirt::preview {

namespace {

const QString kChannelClientAsset = QStringLiteral("assets/web-static/qwebchannel.js");

QString resourcePathOf(const QString& assetPath)
{
    // Shipped with Qt WebChannel rather than copied into our bundle.
    if (assetPath == kChannelClientAsset)
        return QStringLiteral(":/qtwebchannel/qwebchannel.js");
    return QStringLiteral(":/") + assetPath;
}

} // namespace

std::optional<QByteArray> PreviewPageAssets::read(const QString& assetPath)
{
    static const bool initialised = [] {
        initPreviewPageResources();
        return true;
    }();
    (void)initialised;
    if (assetPath.isEmpty() || assetPath.contains(QLatin1String("..")))
        return std::nullopt;
    const QString path = resourcePathOf(assetPath);
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QString PreviewPageAssets::readPiece(const QString& assetPath)
{
    const std::optional<QByteArray> bytes = read(assetPath);
    if (!bytes)
        throw std::runtime_error("missing page piece: " + assetPath.toStdString());
    return QString::fromUtf8(*bytes);
}

} // namespace mirt::preview
