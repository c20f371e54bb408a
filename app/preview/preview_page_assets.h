#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace mirt::preview {

// The preview page's application assets ("assets/html-page-pieces/…", "assets/web-static/…"),
// compiled into the resources. The web channel's page client is offered as the web-static asset
// "qwebchannel.js", so that the page loads it like its other scripts.
class PreviewPageAssets final {
public:
    // The bytes of an asset path such as "assets/web-static/vesko-preview.css"; none when the
    // bundle has no such file.
    [[nodiscard]] static std::optional<QByteArray> read(const QString& assetPath);
    // A page piece's text; throws std::runtime_error naming the piece when it is missing.
    [[nodiscard]] static QString readPiece(const QString& assetPath);
};

} // namespace mirt::preview
