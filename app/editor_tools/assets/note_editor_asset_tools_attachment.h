#pragma once
// The picture and file tools of one open editor: the paste and drop service and the drop
// frame over the editor.

#include "editor/note_editor_asset_tools.h"
#include "editor_tools/assets/vesko_asset_environment.h"

#include <QPointer>
#include <memory>

namespace mirt::editor_tools {

class NoteEditorAssetDropTarget;
class NoteEditorAssetInsertService;

class NoteEditorAssetToolsAttachment final : public editor::NoteEditorAssetTools {
public:
    NoteEditorAssetToolsAttachment(VeskoAssetEnvironment environment,
                                   editor::NoteEditorAssetHost host);
    ~NoteEditorAssetToolsAttachment() override;

    QCoro::Task<bool> handlePasteFromClipboard() override;

    [[nodiscard]] NoteEditorAssetInsertService& service() const { return *m_service; }
    [[nodiscard]] NoteEditorAssetDropTarget* dropTarget() const;

    // Fills the editor's slot: every editor opened afterwards gets the tools, the dialog and
    // the gallery insert over `environment`.
    static void install(platform::ProviderContainer& container, VeskoAssetEnvironment environment);

private:
    std::shared_ptr<NoteEditorAssetInsertService> m_service;
    // Owned by the editor widget too: gone with it when the editor closes first.
    QPointer<NoteEditorAssetDropTarget> m_dropTarget;
};

} // namespace mirt::editor_tools
