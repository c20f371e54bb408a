#pragma once
// The decisions of the "vesko://" scheme that need no web view: which paths may be asked for,
// the picture width to serve and the content types. Kept apart from the handler so that every
// refusal can be checked in a table.

#include <QString>
#include <QUrl>
#include <optional>

namespace mirt::preview {

class VeskoSchemeRules {
public:
    static constexpr int kMaxImageWidth = 4096;
    static constexpr int kFallbackImageWidth = 1200;

    // The picture path (e.g. "/0a1b2c3d4e5f.png") names a supported picture type.
    static bool isSupportedVeskoAssetPath(const QString& path);
    // "w" of the query, 1…4096; any other value counts as absent.
    static std::optional<int> extractWidthFromUrl(const QUrl& url);
    // The thumbnail width for a view of that logical width: 640, 1200 or 1600.
    static int selectWidthByLogicalScreenWidth(double logicalWidth);
    // GIF and SVG pictures are always served whole.
    static bool shouldSkipVeskoImageThumbnail(const QString& reference);
    // The asset path under "assets/web-static/" for a web-static request, decoded and
    // cleaned; empty when the path is not one (wrong host, "..", leaving the folder).
    static QString webStaticAssetPath(const QUrl& url);
    // Content types of the responses.
    static QString imageContentType(const QString& filePath);
    static QString fontMimeType(const QString& filePath);
    static QString webStaticContentType(const QString& assetPath);
};

} // namespace mirt::preview
