#include "preview/note_preview_screenshot.h"

#include "core_bridge/core_lib.h"
#include "platform/file_dialogs.h"
#include "platform/frame_scheduler.h"
#include "platform/localized_text.h"
#include "platform/readable_error.h"
#include "preview/note_preview_screen.h"
#include "preview/preview_font_services.h"
#include "preview/preview_page_builder.h"
#include "preview/preview_page_scripts.h"
#include "preview/preview_web_page.h"
#include "preview/screenshot_error.h"
#include "preview/screenshot_file_name.h"
#include "preview/screenshot_page_readings.h"
#include "preview/screenshot_tile_plan.h"
#include "preview/web_view_screenshot.h"
#include "vesko/wire/errors.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcNotePreviewScreenshot, "mirt.preview.screenshot.action")

namespace mirt::preview {

namespace {

// The preview's page size, or the failure to show.
PageSize measuredPreviewSize(const QVariant& result)
{
    if (!result.isValid() || result.isNull())
        throw ScreenshotError(platform::localized(
            "The preview did not report its size",
            "NotePreviewScreen: 获取页面尺寸失败，JavaScript 返回值为 null"));
    const std::optional<PageSize> size =
        result.typeId() == QMetaType::QString ? ScreenshotPageReadings::measurement(result) : std::nullopt;
    if (!size)
        throw ScreenshotError(platform::localized(
            "The preview's size could not be read",
            "NotePreviewScreen: 解析页面尺寸失败，无法获取页面尺寸"));
    return *size;
}

} // namespace

QCoro::Task<void> NotePreviewScreenshot::run(NotePreviewScreen& screen, Services services)
{
    QPointer<NotePreviewScreen> guard(&screen);
    QPointer<PreviewWebPage> page = screen.controller();
    if (!page) {
        screen.showErrorToast(platform::localized("WebView not initialized", "WebView 未初始化"));
        co_return;
    }
    const QString title = screen.currentTitle();
    const QString markdown = screen.currentMarkdown();
    const ui_kit::AppBrightness brightness = screen.brightness();
    try {
        const PageSize size = measuredPreviewSize(
            co_await PreviewPageScripts::evaluate(page.data(), QString::fromLatin1(ScreenshotPageReadings::kMeasureScript)));
        if (const std::optional<QString> refusal = ScreenshotTilePlan::heightRefusal(size.height))
            throw ScreenshotError(*refusal);

        PreviewFontServices& fonts = PreviewFontServices::instance();
        const std::optional<QString> fontId = fonts.currentFontId();
        const QString fontHead = co_await fonts.buildPreviewFontHeadPiece(fontId);
        core_bridge::CoreLibApi& core = services.core ? services.core() : core_bridge::coreApi();
        const QString html =
            co_await PreviewPageBuilder::tarbekMarkdownToHtml(core, markdown, brightness, fontHead, true);
        if (!guard)
            co_return; // closed meanwhile: nothing to show the result on
        co_await platform::afterFrame(guard.data());
        if (!guard)
            co_return;

        WebViewScreenshot capture(WebViewScreenshot::Services{
            .clock = services.clock,
            .core = services.core,
            .documentsRoot = services.documentsRoot,
            .makeSurface = services.makeSurface,
            .readyScript = {},
        });
        const int width = std::max(1, static_cast<int>(size.width));
        const QString path = co_await capture.captureFullPage(guard.data(), html, width, fontId);
        if (path.isEmpty())
            throw ScreenshotError(
                platform::localized("No file to save the screenshot to", "NotePreviewScreen: 截图路径为空"));
        if (!guard)
            co_return;

        const std::optional<QString> saved = co_await saveToUserChosenLocation(services.dialogs, path, title);
        if (!saved || !guard)
            co_return;
        SavedFileNotice::show(
            guard.data(), std::nullopt, *saved,
            [guard](const QString& text) {
                if (guard)
                    guard->showErrorToast(text);
            },
            std::nullopt, services.reveal);
    } catch (const std::exception& error) {
        const QString text = platform::readableError(error);
        qCWarning(lcNotePreviewScreenshot).noquote() << "the screenshot failed:" << text;
        qCDebug(lcNotePreviewScreenshot).noquote() << QStringLiteral("NotePreviewScreen screenshot error: ") + text;
        if (guard)
            guard->showErrorToast(platform::localized("Screenshot failed: ", "截图失败: ") + text);
    }
}

QCoro::Task<std::optional<QString>>
NotePreviewScreenshot::saveToUserChosenLocation(platform::FileDialogs& dialogs, QString picturePath,
                                                QString title)
{
    QFile file(picturePath);
    if (!file.open(QIODevice::ReadOnly))
        throw ScreenshotError(file.errorString());
    platform::SaveFileRequest request;
    request.bytes = file.readAll();
    file.close();
    request.title = platform::localized("Choose export destination", "选择导出保存位置");
    request.suggestedName = ScreenshotFileName::suggested(title, picturePath);
    request.extensions = {ScreenshotFileName::extension(picturePath)};
    const std::optional<QString> chosen = co_await dialogs.saveFile(std::move(request));
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    co_return chosen;
}

} // namespace mirt::preview
