/*
 * Lets the user pick several pictures, stores them one after the other and hands the resulting
 * Markdown to a callback in one call. Each path is first staged into a batch folder and then
 * turned into a reference by the pipeline; a picture that fails either step without throwing is
 * left out. A timer puts up an overlay if the work is slow, and both the normal and the failing
 * path run through the same cleanup at the end.
 */
#include "editor_tools/assets/gallery_image_insert.h"

#include "editor_tools/assets/asset_processing_overlay.h"
#include "editor_tools/assets/insert_image_batch_item.h"
#include "editor_tools/assets/insert_image_dialog.h"
#include "editor_tools/assets/vesko_asset_staging.h"
#include "editor_tools/assets/vesko_image_asset_pipeline.h"
#include "platform/clock.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "ui_kit/toast.h"

#include <QPointer>
#include <QWidget>

namespace mirt::editor_tools {

namespace {

MIRT_LOGGING_CATEGORY(lcGalleryInsert, "mirt.editor_tools.GalleryImageInsert")

} // namespace

QCoro::Task<void>
GalleryImageInsert::insertMultipleMarkdownImagesFromGallery(QWidget* context,
                                                            VeskoAssetEnvironment environment,
                                                            std::function<void(const QString&)> onInsert)
{
    // The widget can be deleted while the coroutine is suspended, so it is held weakly and tested
    // again before it is used for a toast.
    QPointer<QWidget> guard(context);
    if (!guard)
        co_return;
    const QStringList picked = co_await pickLocalImagePaths(environment, true, guard, kMaxPictures);
    if (picked.isEmpty() || !guard)
        co_return;
    VeskoImageAssetPipeline pipeline(VeskoAssetStorageHelper(environment.documentsRoot, lcGalleryInsert),
                                     *environment.core, lcGalleryInsert);
    // The timer's callback shares these two with the coroutine: the flag tells it that the work is
    // over, and the pointer brings the overlay it creates back here for deletion.
    auto finished = std::make_shared<bool>(false);
    auto overlay = std::make_shared<QPointer<AssetProcessingOverlay>>();
    QPointer<QWidget> window(guard->window());
    std::unique_ptr<platform::SingleShotTimer> timer;
    // Without a clock the import runs the same way, just with no overlay.
    if (environment.clock != nullptr) {
        timer = environment.clock->startSingleShot(kOverlayDelay, [window, finished, overlay] {
            if (*finished || !window)
                return;
            *overlay = new AssetProcessingOverlay(
                window, platform::localized("Processing images...", "正在处理图片…"));
        });
    }
    try {
        const auto batch = VeskoAssetStaging::makeBatchFolder(environment.documentsRoot());
        if (!batch)
            throw std::runtime_error("cannot create the staging folder");
        QList<InsertImageBatchItem> items;
        for (int i = 0; i < picked.size(); ++i) {
            // The index keeps the names in one batch apart: the third picture gets
            // "upload_batch_tmp_2".
            const auto staged = co_await VeskoAssetStaging::stageFileInCache(
                picked[i], QStringLiteral("upload_batch_tmp_") + QString::number(i), batch->path());
            if (!staged)
                continue;
            if (const auto reference = co_await pipeline.processTempFileToVeskoUrl(*staged))
                items.append(InsertImageBatchItem{*reference});
        }
        // If the second of three pictures is skipped, the other two are still inserted, in the
        // order picked. The error toast appears only when not one is left.
        if (!items.isEmpty()) {
            QStringList paragraphs;
            for (const InsertImageBatchItem& item : items)
                paragraphs << item.toMarkdownParagraph();
            if (onInsert)
                onInsert(paragraphs.join(QStringLiteral("\n\n")));
        } else if (guard) {
            ui_kit::showToast(guard, platform::localized("Could not process any of the selected images",
                                                         "所选图片均未能处理"),
                              ui_kit::ToastKind::error);
        }
    } catch (...) {
        const QString text = platform::Logging::describe(std::current_exception());
        qCWarning(lcGalleryInsert).noquote() << "Inserting the image failed: " + text;
        if (guard)
            ui_kit::showToast(guard, platform::localized("Failed to save image: ", "保存图片失败: ") + text,
                              ui_kit::ToastKind::error);
    }
    *finished = true;
    // Runs after success and after a caught exception alike. The overlay pointer is null if the
    // timer never fired or if the window has already deleted its child.
    if (timer)
        timer->cancel();
    if (*overlay)
        delete overlay->data();
}

} // namespace mirt::editor_tools
