/*
 * Takes one full-page picture of a note as the preview shows it and hands it to the user as a
 * file. One coroutine carries the work: it measures the live page, rebuilds the note's HTML from
 * text read at the start, has that HTML rendered off screen at the measured width, and passes the
 * picture's path on to the saving step. The screen can close while the coroutine waits, so it is
 * held through a guarded pointer and tested again between the stages. Errors thrown along the way,
 * by the saving step too, become a message in the handler at the end of run.
 */
#include "preview/note_preview_screenshot.h"

#include "core_bridge/core_lib.h"
#include "platform/file_dialogs.h"
#include "platform/frame_scheduler.h"
#include "platform/localized_text.h"
#include "platform/preferences_store.h"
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
#include "ui_kit/app_snack_bar.h"
#include "vesko/wire/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <exception>

Q_LOGGING_CATEGORY(lcNotePreviewScreenshot, "mirt.preview.screenshot.action")

namespace mirt::preview {

namespace {

// The preview's page size, or the failure to show.
PageSize measuredPreviewSize(const QVariant& result)
{
    // A null result gets its own message, apart from a value that did arrive but could not be
    // read.
    if (!result.isValid() || result.isNull())
        throw ScreenshotError(platform::localized(
            "The preview did not report its size",
            "NotePreviewScreen: 获取页面尺寸失败，JavaScript 返回值为 null"));
    // The measurement is expected as text; a value of another type is not converted and ends in
    // the second error.
    const std::optional<PageSize> size =
        result.typeId() == QMetaType::QString ? ScreenshotPageReadings::measurement(result) : std::nullopt;
    if (!size)
        throw ScreenshotError(platform::localized(
            "The preview's size could not be read",
            "NotePreviewScreen: 解析页面尺寸失败，无法获取页面尺寸"));
    return *size;
}

} // namespace

// `services` is taken by value so that it lives in the coroutine across the waits, while `screen`
// is used up to the first wait and reached through `guard` after it.
QCoro::Task<void> NotePreviewScreenshot::run(NotePreviewScreen& screen, Services services)
{
    QPointer<NotePreviewScreen> guard(&screen);
    // The window outlives a closed screen and is where the user learns what became of the shot.
    QPointer<QWidget> host = screen.window();
    // True both for a destroyed screen and for one that is closed but still alive; the pointer is
    // tested first so that isClosed is not called on null.
    const auto closed = [&guard] { return !guard || guard->isClosed(); };
    const auto tellCancelled = [&host] {
        if (host)
            ui_kit::AppSnackBar::show(host, platform::localized("Screenshot cancelled", "已取消截图"));
    };
    QPointer<PreviewWebPage> page = screen.controller();
    if (!page) {
        screen.showErrorToast(platform::localized("WebView not initialized", "WebView 未初始化"));
        co_return;
    }
    // Title, text and brightness are read together before the first wait, so the picture and its
    // suggested name belong to the same moment even if the note is edited meanwhile.
    const QString title = screen.currentTitle();
    const QString markdown = screen.currentMarkdown();
    const ui_kit::AppBrightness brightness = screen.brightness();
    try {
        const PageSize size = measuredPreviewSize(
            co_await PreviewPageScripts::evaluate(page.data(), QString::fromLatin1(ScreenshotPageReadings::kMeasureScript)));
        // A page that is too tall ends here, before the font piece and the HTML are built.
        if (const std::optional<QString> refusal = ScreenshotTilePlan::heightRefusal(size.height))
            throw ScreenshotError(*refusal);

        PreviewFontServices& fonts = PreviewFontServices::instance();
        // One font id is used both for the page's head and for the capture, so the two agree even
        // if the setting changes during the waits.
        const std::optional<QString> fontId = fonts.currentFontId();
        const QString fontHead = co_await fonts.buildPreviewFontHeadPiece(fontId);
        core_bridge::CoreLibApi& core = services.core ? services.core() : core_bridge::coreApi();
        const QString html =
            co_await PreviewPageBuilder::tarbekMarkdownToHtml(core, markdown, brightness, fontHead, true);
        if (closed()) {
            tellCancelled();
            co_return;
        }
        // The off-screen view renders on the screen of the window that shows the preview.
        if (!guard->isVisible() || guard->window()->windowHandle() == nullptr) {
            // The screen is still open here, but hidden or without a native window, so this is
            // told as a failure and not as a cancellation.
            guard->showErrorToast(
                platform::localized("Screenshot failed: Context unavailable", "截图失败：上下文不可用"));
            co_return;
        }
        co_await platform::afterFrame(guard.data());
        if (closed()) {
            tellCancelled();
            co_return;
        }

        WebViewScreenshot capture(WebViewScreenshot::Services{
            .clock = services.clock,
            .core = services.core,
            .documentsRoot = services.documentsRoot,
            .makeSurface = services.makeSurface,
            .readyScript = {},
        });
        // The fraction is cut off and at least one pixel is kept: 812.7 gives 812, and 0.4 gives 1
        // instead of 0.
        const int width = std::max(1, static_cast<int>(size.width));
        const QString path = co_await capture.captureFullPage(guard.data(), html, width, fontId);
        if (path.isEmpty())
            throw ScreenshotError(
                platform::localized("No file to save the screenshot to", "NotePreviewScreen: 截图路径为空"));
        // The last point at which closing the screen cancels the shot; after this the save dialog
        // is offered and its result counts.
        if (closed()) {
            tellCancelled();
            co_return;
        }

        const std::optional<QString> saved =
            co_await saveToUserChosenLocation(services.dialogs, services.preferences, path, title);
        // The file is saved even when the screen closed while the dialog was open.
        QWidget* context = guard ? static_cast<QWidget*>(guard.data()) : host.data();
        // No path means the user dismissed the dialog, which needs no message. With both screen
        // and window gone the notice has nowhere to appear.
        if (!saved || context == nullptr)
            co_return;
        // The error callback holds the window and not the screen, so it can still show a message
        // after the screen has closed.
        SavedFileNotice::show(
            context, std::nullopt, *saved,
            [host](const QString& text) {
                if (host)
                    ui_kit::AppSnackBar::show(host, text, ui_kit::AppSnackBar::Tint::error,
                                              std::chrono::seconds(3));
            },
            std::nullopt, services.reveal);
    } catch (const std::exception& error) {
        const QString text = platform::readableError(error);
        qCWarning(lcNotePreviewScreenshot).noquote() << "the screenshot failed:" << text;
        qCDebug(lcNotePreviewScreenshot).noquote() << QStringLiteral("NotePreviewScreen screenshot error: ") + text;
        // On a closed screen an error is told as a cancellation on the window; the real reason is
        // in the log lines above.
        if (closed())
            tellCancelled();
        else
            guard->showErrorToast(platform::localized("Screenshot failed: ", "截图失败: ") + text);
    }
}

// Reads the whole picture into memory and gives the bytes to the dialog together with a suggested
// name and a start folder. The strings are taken by value because the coroutine is suspended while
// the dialog is open.
QCoro::Task<std::optional<QString>>
NotePreviewScreenshot::saveToUserChosenLocation(platform::FileDialogs& dialogs,
                                                platform::PreferencesStore* preferences,
                                                QString picturePath, QString title)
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
    // Stays empty without a store or when the store cannot be read; the start folder is then
    // chosen without it.
    std::optional<QString> lastUsed;
    try {
        if (preferences != nullptr)
            lastUsed = preferences->getString(QString::fromLatin1(ScreenshotFileName::kLastFolderKey));
    } catch (const platform::PreferencesUnavailableError&) {
        // Without the preference the dialog opens in the pictures folder.
    }
    request.directory =
        ScreenshotFileName::initialFolder(lastUsed, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                          QDir::homePath());
    const std::optional<QString> chosen = co_await dialogs.saveFile(std::move(request));
    // An empty path counts as a dismissed dialog, so the remembered folder is left as it was.
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    // The folder is remembered, not the file: choosing /home/u/shots/a.png stores /home/u/shots.
    try {
        if (preferences != nullptr)
            preferences->setString(QString::fromLatin1(ScreenshotFileName::kLastFolderKey),
                                   QFileInfo(*chosen).absolutePath());
    } catch (const platform::PreferencesUnavailableError&) {
        // The picture is saved; only the folder is not remembered.
    }
    co_return chosen;
}

} // namespace mirt::preview
