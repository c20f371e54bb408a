/*
 * Turns clipboard content or dropped URLs into stored assets and inserts their Markdown into the
 * editor. Both entry points choose their input, then pass a work function to processAndInsert,
 * which runs it, handles the delayed overlay and inserts the paragraphs or shows an error toast.
 * The work functions stage copies in a batch folder and let the coordinator turn each copy into a
 * reference. Everything runs as coroutines, so the entry points hold a shared pointer to the
 * service until they finish.
 */
#include "editor_tools/assets/note_editor_asset_insert_service.h"

#include "editor_tools/assets/asset_processing_overlay.h"
#include "editor_tools/assets/vesko_asset_paths.h"
#include "editor_tools/assets/vesko_asset_staging.h"
#include "platform/clock.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "ui_kit/toast.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

namespace mirt::editor_tools {

namespace {

MIRT_LOGGING_CATEGORY(lcAssetInsert, "mirt.editor_tools.NoteEditorAssetInsertService")

QString pictureExtensionOfFormat(const QString& format)
{
    // Takes the part after the slash: "image/png" gives "png", while "image/jpeg" gives "jpg"
    // rather than "jpeg".
    const QString subtype = format.section(QLatin1Char('/'), 1);
    return subtype == QLatin1String("jpeg") ? QStringLiteral("jpg") : subtype;
}

} // namespace

const QStringList& NoteEditorAssetInsertService::clipboardPictureFormats()
{
    static const QStringList kFormats = {QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
                                         QStringLiteral("image/webp"), QStringLiteral("image/gif")};
    return kFormats;
}

std::shared_ptr<NoteEditorAssetInsertService>
NoteEditorAssetInsertService::create(VeskoAssetEnvironment environment, Callbacks callbacks)
{
    return std::shared_ptr<NoteEditorAssetInsertService>(
        new NoteEditorAssetInsertService(std::move(environment), std::move(callbacks)));
}

// The coordinator is built from m_environment, not from the moved-out parameter, so m_environment
// must stay declared before m_coordinator. The core pointer is dereferenced here and must not be
// null.
NoteEditorAssetInsertService::NoteEditorAssetInsertService(VeskoAssetEnvironment environment,
                                                           Callbacks callbacks)
    : m_environment(std::move(environment)), m_callbacks(std::move(callbacks)),
      m_coordinator(m_environment.documentsRoot, *m_environment.core, lcAssetInsert)
{
}

bool NoteEditorAssetInsertService::mounted() const
{
    // A missing callback counts as not mounted, so processAndInsert then does nothing.
    return m_callbacks.isMounted && m_callbacks.isMounted();
}

QCoro::Task<bool> NoteEditorAssetInsertService::handlePasteFromClipboard()
{
    // Keeps the service alive across the suspensions below, even if its owner lets go in the
    // meantime. This needs an instance already held by a shared_ptr, which create() provides.
    const auto self = shared_from_this();
    if (!m_callbacks.canInsert || !m_callbacks.canInsert())
        co_return false;
    try {
        const QMimeData* data = m_environment.clipboard ? m_environment.clipboard()
                                                        : QGuiApplication::clipboard()->mimeData();
        if (data == nullptr)
            co_return false;
        // Picture data is tried before file URLs, and the first format with bytes wins: a
        // clipboard offering both PNG and JPEG inserts one picture, from the PNG.
        for (const QString& format : clipboardPictureFormats()) {
            if (!data->hasFormat(format))
                continue;
            const QByteArray bytes = data->data(format);
            // A format can be announced without data; the next one is then tried.
            if (bytes.isEmpty())
                continue;
            const QString extension = pictureExtensionOfFormat(format);
            co_await processAndInsert([self, bytes, extension] {
                return self->processClipboardImage(bytes, extension);
            });
            co_return true;
        }
        QStringList paths;
        for (const QUrl& url : data->urls()) {
            // Folders and paths that no longer exist are dropped here, so a clipboard holding
            // nothing else falls back to the editor's own paste.
            if (url.scheme() == QLatin1String("file") && QFileInfo(url.toLocalFile()).isFile())
                paths << url.toLocalFile();
        }
        if (paths.isEmpty())
            co_return false;
        co_await processAndInsert([self, paths] { return self->processFilePaths(paths); });
        co_return true;
    } catch (...) {
        // A failure is logged and reported as not handled, which leaves the paste to the editor.
        qCWarning(lcAssetInsert).noquote()
            << "Pasting assets failed: " + platform::Logging::describe(std::current_exception());
        co_return false;
    }
}

QCoro::Task<void> NoteEditorAssetInsertService::handleDroppedItems(QList<QUrl> items)
{
    const auto self = shared_from_this();
    if (!m_callbacks.canInsert || !m_callbacks.canInsert() || items.isEmpty())
        co_return;
    QStringList paths;
    for (const QUrl& url : items) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        // Only folders and blank paths are left out; a path that does not exist passes here and is
        // skipped later, when stageFileInCache finds no file.
        if (path.isEmpty() || QFileInfo(path).isDir())
            continue;
        paths << path;
    }
    if (paths.isEmpty())
        co_return;
    try {
        co_await processAndInsert([self, paths] { return self->processFilePaths(paths); });
    } catch (...) {
        // The drop callback discards the task, so nobody would receive an exception that left this
        // coroutine; it ends in the log instead.
        qCWarning(lcAssetInsert).noquote()
            << "Dropping assets failed: " + platform::Logging::describe(std::current_exception());
    }
}

// Runs the work between starting and clearing up the overlay timer. The work is taken by value so
// that its captures live in this coroutine while it is suspended.
QCoro::Task<void> NoteEditorAssetInsertService::processAndInsert(Work work)
{
    QWidget* context = m_callbacks.contextProvider ? m_callbacks.contextProvider() : nullptr;
    if (!mounted() || context == nullptr)
        co_return;
    QPointer<QWidget> window(context->window());
    // The flag and the overlay pointer are shared with the timer callback, which may run while the
    // work is suspended. Work done within 300 ms never shows an overlay.
    auto finished = std::make_shared<bool>(false);
    auto overlay = std::make_shared<QPointer<AssetProcessingOverlay>>();
    std::unique_ptr<platform::SingleShotTimer> timer;
    if (m_environment.clock != nullptr) {
        timer = m_environment.clock->startSingleShot(kOverlayDelay, [this, window, finished,
                                                                    overlay] {
            if (*finished || !window || !mounted())
                return;
            *overlay = new AssetProcessingOverlay(
                window, platform::localized("Processing files...", "正在处理文件…"));
        });
    }
    // The exception is held back so that the timer and overlay are cleared on failure too, then
    // rethrown for the entry point to log.
    std::exception_ptr failure;
    try {
        const std::optional<QStringList> paragraphs = co_await work();
        if (paragraphs && !paragraphs->isEmpty()) {
            // The blank line between items makes each one a Markdown paragraph of its own.
            m_callbacks.insertMarkdown(paragraphs->join(QStringLiteral("\n\n")));
        } else if (mounted()) {
            ui_kit::showToast(context, platform::localized("Could not process any of the selected files",
                                                           "所选文件均未能处理"),
                              ui_kit::ToastKind::error);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    *finished = true;
    if (timer)
        timer->cancel();
    // The pointer is null when the overlay was never made or has already gone with its window.
    if (*overlay)
        delete overlay->data();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<std::optional<QStringList>>
NoteEditorAssetInsertService::processClipboardImage(QByteArray bytes, QString extension)
{
    // The folder is deleted with this object, so it must stay in scope until the coordinator has
    // finished with the staged file.
    const auto batch = VeskoAssetStaging::makeBatchFolder(m_environment.documentsRoot());
    if (!batch)
        co_return std::nullopt;
    const QString staged = VeskoAssetStaging::writeBytesToCacheFile(bytes, extension, batch->path());
    if (staged.isEmpty())
        co_return std::nullopt;
    const auto reference = co_await m_coordinator.processTempFileToVeskoUrl(staged);
    if (!reference)
        co_return std::nullopt;
    co_return QStringList{buildVeskoAssetMarkdownParagraph(*reference, staged)};
}

QCoro::Task<std::optional<QStringList>> NoteEditorAssetInsertService::processFilePaths(QStringList paths)
{
    if (paths.isEmpty())
        co_return std::nullopt;
    // Extra files are cut, not refused: of 12 paths the first 9 go on and a warning shows. The
    // message spells out the number, so it has to change together with kBatchLimit.
    if (paths.size() > kBatchLimit) {
        paths = paths.mid(0, kBatchLimit);
        QWidget* context = m_callbacks.contextProvider ? m_callbacks.contextProvider() : nullptr;
        if (mounted() && context != nullptr)
            ui_kit::showToast(context, platform::localized("Up to 9 files at a time", "一次最多处理 9 个文件"),
                              ui_kit::ToastKind::warning);
    }
    const auto batch = VeskoAssetStaging::makeBatchFolder(m_environment.documentsRoot());
    if (!batch)
        co_return std::nullopt;
    QStringList paragraphs;
    for (int i = 0; i < paths.size(); ++i) {
        // Caught per file, so that one failure does not cost the rest of the batch. The error
        // toast appears only when no file at all yields a paragraph.
        try {
            const auto staged = co_await VeskoAssetStaging::stageFileInCache(
                paths[i], QStringLiteral("drop_tmp_") + QString::number(i), batch->path());
            if (!staged)
                continue;
            const auto reference = co_await m_coordinator.processTempFileToVeskoUrl(*staged);
            if (reference)
                paragraphs << buildVeskoAssetMarkdownParagraph(*reference, *staged);
        } catch (...) {
            qCWarning(lcAssetInsert).noquote()
                << "Processing the file failed: " + paths[i]
                << platform::Logging::describe(std::current_exception());
        }
    }
    if (paragraphs.isEmpty())
        co_return std::nullopt;
    co_return paragraphs;
}

} // namespace mirt::editor_tools
