/*
 * Supplies the default font behaviour for the preview page and the access point through which
 * another implementation can take its place. The defaults leave the style element empty and ignore
 * the font id, while the two resolve methods turn a requested path into a file path under their
 * folder through fileInsideFolder. Callers go through instance(), which returns the registered
 * object or else a built-in fallback.
 */
#include "preview/preview_font_services.h"

#include "fonts/font_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QWebEnginePage>

Q_LOGGING_CATEGORY(lcPreviewFonts, "mirt.preview.fonts")

namespace mirt::preview {

namespace {
// Not owned: a registered object must stay alive until it is replaced or reset with nullptr.
PreviewFontServices* g_fontServices = nullptr;
} // namespace

QCoro::Task<QString> PreviewFontServices::buildPreviewFontHeadPiece(std::optional<QString>)
{
    co_return QStringLiteral("<style id=\"%1\"></style>").arg(QLatin1String(kStyleElementId));
}

QCoro::Task<void> PreviewFontServices::applyPreviewFontCssToWebView(QWebEnginePage* page,
                                                                    std::optional<QString>)
{
    // The platform's font needs no rules; the element is emptied so an earlier font goes.
    if (page == nullptr) {
        qCWarning(lcPreviewFonts) << "no page to apply the preview font to";
        co_return;
    }
    // The script runs asynchronously, and the task finishes without waiting for it.
    page->runJavaScript(styleElementScript(QString()));
    co_return;
}

std::optional<QString> PreviewFontServices::resolveUserFontFile(const QString& documentsRoot,
                                                                const QString& path)
{
    return fileInsideFolder(fonts::FontPaths::userFontsDir(documentsRoot), path);
}

std::optional<QString> PreviewFontServices::resolveWebFontFaceFile(const QString& documentsRoot,
                                                                   const QString& path)
{
    return fileInsideFolder(fonts::FontPaths::webFontFacesDir(documentsRoot), path);
}

std::optional<QString> PreviewFontServices::currentFontId()
{
    return std::nullopt;
}

QString PreviewFontServices::styleElementScript(const QString& css)
{
    // Wrapping the text in a JSON array gets it quoted and escaped as a script literal, and the
    // [0] in the script takes it out again: a"b becomes ["a\"b"].
    const QString cssLiteral = QString::fromUtf8(
        QJsonDocument::fromVariant(QVariantList{css}).toJson(QJsonDocument::Compact));
    // Both values go into a single arg() call, so a "%1" inside the CSS is not taken for a
    // placeholder.
    return QStringLiteral("(function (css) {\n"
                          "  var element = document.getElementById('%1');\n"
                          "  if (!element) {\n"
                          "    element = document.createElement('style');\n"
                          "    element.id = '%1';\n"
                          "    document.head.appendChild(element);\n"
                          "  }\n"
                          "  element.textContent = css;\n"
                          "})(%2[0]);")
        .arg(QLatin1String(kStyleElementId), cssLiteral);
}

// Leading slashes are dropped and subfolders are allowed, so "/a/b.ttf" names a/b.ttf under the
// folder, while "a//b" and "a/../b" are refused for their empty or dotted segments. The result may
// name a file that does not exist.
std::optional<QString> PreviewFontServices::fileInsideFolder(const QString& folder,
                                                             const QString& path)
{
    QString name = path;
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    if (name.isEmpty() || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return std::nullopt;
    const QStringList segments = name.split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return std::nullopt;
    }
    const QString folderPath = QDir::cleanPath(QDir(folder).absolutePath());
    const QString candidate = QDir::cleanPath(folderPath + QLatin1Char('/') + name);
    // The added slash matters: without it "/data/fonts2/x" would count as lying inside
    // "/data/fonts".
    if (!candidate.startsWith(folderPath + QLatin1Char('/')))
        return std::nullopt;
    // A link inside the folder must not lead out of it.
    const QString realFolder = QFileInfo(folderPath).canonicalFilePath();
    // canonicalFilePath() resolves links but is empty for a missing file, in which case the
    // comparison is skipped.
    const QString realFile = QFileInfo(candidate).canonicalFilePath();
    if (!realFile.isEmpty() && !realFolder.isEmpty() &&
        !realFile.startsWith(realFolder + QLatin1Char('/')))
        return std::nullopt;
    return candidate;
}

PreviewFontServices& PreviewFontServices::instance()
{
    // Created on the first call and kept for the life of the program, so the returned reference
    // stays valid even with nothing registered.
    static PreviewFontServices fallback;
    return g_fontServices != nullptr ? *g_fontServices : fallback;
}

void PreviewFontServices::setInstance(PreviewFontServices* services)
{
    g_fontServices = services;
}

} // namespace mirt::preview
