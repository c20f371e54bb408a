#include "preview/preview_page_builder.h"

#include "core_bridge/core_lib_api.h"
#include "preview/preview_page_assets.h"

namespace mirt::preview {

namespace {

const QString kPieceFolder = QStringLiteral("assets/html-page-pieces/");
const QChar kLineBreak = QLatin1Char('\n');

// The piece reader of a call: the given one, else the application assets.
PreviewPageBuilder::PieceReader readerOr(const PreviewPageBuilder::PieceReader& given)
{
    if (given)
        return given;
    return [](const QString& assetPath) { return PreviewPageAssets::readPiece(assetPath); };
}

QString brightnessClass(ui_kit::AppBrightness brightness)
{
    return brightness == ui_kit::AppBrightness::dark ? QStringLiteral("dark")
                                                     : QStringLiteral("light");
}

// The document start through the style sheet link, shared by both pages.
QString pageStart(ui_kit::AppBrightness brightness)
{
    const QString theme = brightnessClass(brightness);
    return QStringLiteral("<!DOCTYPE html>\n<html class=\"%1\">\n<head>\n").arg(theme) +
           QStringLiteral("  <meta charset=\"UTF-8\">\n") +
           QStringLiteral("  <meta name=\"viewport\" content=\"width=device-width, "
                          "initial-scale=1.0, maximum-scale=1.0, user-scalable=no\">\n") +
           QStringLiteral("  <link rel=\"stylesheet\" href=\"%1\">\n")
               .arg(QLatin1String(PreviewPageBuilder::kStyleSheetUrl));
}

QString joinedLines(const QStringList& parts)
{
    QString text;
    for (const QString& part : parts)
        text += part + kLineBreak;
    return text;
}

} // namespace

QString PreviewPageBuilder::brightnessScript(ui_kit::AppBrightness brightness)
{
    return QStringLiteral("document.documentElement.className = '%1';")
        .arg(brightnessClass(brightness));
}

QString PreviewPageBuilder::fullPage(const QString& convertedHtml,
                                     ui_kit::AppBrightness brightness,
                                     const QString& fontHeadPiece, bool isScreenshot,
                                     const PieceReader& readPiece)
{
    const PieceReader read = readerOr(readPiece);
    auto piece = [&read](const char* name) { return read(kPieceFolder + QLatin1String(name)); };
    // The content policy (first in prism.html) comes before anything built from outside data.
    const QString head = joinedLines({piece("prism.html"), fontHeadPiece,
                                      piece("preview-math-code-runtime.html"),
                                      piece("katex.html"),
                                      isScreenshot ? piece("screenshot-fix.html") : QString(),
                                      piece("init.html")});
    const QString bodyClass = isScreenshot ? QStringLiteral("markdown-body ")
                                           : QStringLiteral("markdown-body fab-padding");
    const QString body =
        joinedLines({convertedHtml, isScreenshot ? piece("MirtNote-footer.html") : QString(),
                     isScreenshot ? QString() : piece("outline.html")});
    return pageStart(brightness) + head + QStringLiteral("</head>\n<body class=\"") + bodyClass +
           QStringLiteral("\">\n") + body + QStringLiteral("</body>\n</html>\n");
}

QString PreviewPageBuilder::liveShell(ui_kit::AppBrightness brightness,
                                      const QString& fontHeadPiece,
                                      const PieceReader& readPiece)
{
    const PieceReader read = readerOr(readPiece);
    auto piece = [&read](const char* name) { return read(kPieceFolder + QLatin1String(name)); };
    const QString head =
        joinedLines({piece("prism.html"), fontHeadPiece, piece("preview-math-code-runtime.html"),
                     piece("katex.html"), piece("init.html"),
                     piece("preview-incremental-shell.html")});
    return pageStart(brightness) + head +
           QStringLiteral("</head>\n<body>\n"
                          "<div id=\"preview-root\" class=\"markdown-body fab-padding\"></div>\n") +
           piece("outline.html") + QStringLiteral("\n</body>\n</html>\n");
}

QCoro::Task<QString> PreviewPageBuilder::tarbekMarkdownToHtml(core_bridge::CoreLibApi& core,
                                                              QString markdown,
                                                              ui_kit::AppBrightness brightness,
                                                              QString fontHeadPiece,
                                                              bool isScreenshot)
{
    const QString converted = co_await core.markdownToHtml(markdown);
    co_return fullPage(converted, brightness, fontHeadPiece, isScreenshot);
}

QCoro::Task<QString> PreviewPageBuilder::tarbekMarkdownPreviewShellHtml(
    ui_kit::AppBrightness brightness, QString fontHeadPiece)
{
    co_return liveShell(brightness, fontHeadPiece);
}

} // namespace mirt::preview
