/*
 * Binds the paste and drop service to one editor and registers these tools in the editor's slot.
 * The constructor builds the service from the host's callbacks and, when there is an editor
 * widget, a drop target that forwards its URLs to the service. Pastes go straight to the service.
 * install() fills the slot with functions that each carry a copy of the environment, so the
 * objects it points to must outlive the slot's use.
 */
#include "editor_tools/assets/note_editor_asset_tools_attachment.h"

#include "editor_tools/assets/gallery_image_insert.h"
#include "editor_tools/assets/insert_image_dialog.h"
#include "editor_tools/assets/note_editor_asset_drop_target.h"
#include "editor_tools/assets/note_editor_asset_insert_service.h"
#include "platform/provider_container.h"

#include <QPointer>
#include <QWidget>

namespace mirt::editor_tools {

NoteEditorAssetToolsAttachment::NoteEditorAssetToolsAttachment(VeskoAssetEnvironment environment,
                                                               editor::NoteEditorAssetHost host)
{
    // Once the editor is gone the context provider returns null, and processAndInsert stops before
    // starting any work.
    QPointer<QWidget> editorWidget(host.editor);
    m_service = NoteEditorAssetInsertService::create(
        std::move(environment),
        NoteEditorAssetInsertService::Callbacks{
            .canInsert = host.canInsert,
            .contextProvider = [editorWidget]() -> QWidget* { return editorWidget.data(); },
            .isMounted = host.isMounted,
            .insertMarkdown = host.insertMarkdown,
        });
    if (host.editor != nullptr) {
        // The drop callback must not keep the service alive by itself; a drop already running
        // holds its own shared pointer.
        const std::weak_ptr<NoteEditorAssetInsertService> service = m_service;
        m_dropTarget = new NoteEditorAssetDropTarget(
            host.editor, host.canInsert, [service](QList<QUrl> urls) {
                if (const auto live = service.lock())
                    (void)live->handleDroppedItems(std::move(urls));
            });
    }
}

NoteEditorAssetToolsAttachment::~NoteEditorAssetToolsAttachment()
{
    // Null when the editor widget has already deleted its child, and deleting null does nothing.
    delete m_dropTarget.data();
}

NoteEditorAssetDropTarget* NoteEditorAssetToolsAttachment::dropTarget() const
{
    return m_dropTarget.data();
}

QCoro::Task<bool> NoteEditorAssetToolsAttachment::handlePasteFromClipboard()
{
    // The local copy keeps the service while the paste is suspended, even if this attachment is
    // destroyed meanwhile.
    const auto service = m_service;
    co_return co_await service->handlePasteFromClipboard();
}

void NoteEditorAssetToolsAttachment::install(platform::ProviderContainer& container,
                                             VeskoAssetEnvironment environment)
{
    auto& slot = container.read(editor::noteEditorAssetToolsSlotProvider);
    slot.attach = [environment](editor::NoteEditorAssetHost host) {
        return std::make_shared<NoteEditorAssetToolsAttachment>(environment, std::move(host));
    };
    // The stored function may be called after the container has gone; the guard then makes the
    // call do nothing.
    QPointer<platform::ProviderContainer> guard(&container);
    slot.showInsertImageDialog = [environment, guard](QWidget* context,
                                                      editor::NoteEditorAssetToolsSlot::Apply apply) {
        if (guard)
            (void)showInsertImageMarkdownDialog(*guard, context, environment, std::move(apply));
    };
    slot.insertImagesFromGallery = [environment](QWidget* context,
                                                 editor::NoteEditorAssetToolsSlot::Apply apply) {
        (void)GalleryImageInsert::insertMultipleMarkdownImagesFromGallery(context, environment,
                                                                          std::move(apply));
    };
}

} // namespace mirt::editor_tools
