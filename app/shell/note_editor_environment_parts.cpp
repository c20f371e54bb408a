/*
 * Makes two factory functions that an editor screen calls later to build its properties panel and
 * its touch accessory. Both hold the provider container through a QPointer and read its providers
 * only when they run, so making a factory does not touch the container. The widgets get further
 * callbacks, and those that can outlast what they use test a guard again at each call. A vanished
 * container or editor state therefore gives a null widget, an empty path or no action.
 */
#include "shell/note_editor_environment_parts.h"

#include "commands/note_editor_command_palette_delegate.h"
#include "commands/note_user_commands_panel.h"
#include "commands/user_script_command_list.h"
#include "commands/user_script_documents_root.h"
#include "core_bridge/core_lib.h"
#include "editor/editor_state_notifier.h"
#include "editor/note_editor_asset_tools.h"
#include "editor/note_editor_providers.h"
#include "editor_tools/touch/note_editor_touch_accessory.h"
#include "notes/opened_note_id_notifier.h"
#include "platform/localized_text.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "preview/note_editor_outline.h"
#include "properties/note_editor_properties_panel.h"
#include "spaces/space_list_notifier.h"

#include <memory>

namespace mirt::shell {

// The container is tested when the returned function runs, not here, so a factory made early can
// still yield null later.
std::function<QWidget*(editor::EditorStateNotifier&)>
NoteEditorEnvironmentParts::propertiesPanel(QPointer<platform::ProviderContainer> guard)
{
    return [guard](editor::EditorStateNotifier& editorState) -> QWidget* {
        if (!guard)
            return nullptr;
        // The panel takes the plain pointer, while the refresh callback below goes through the
        // guard because it may be called after the notifier is gone.
        spaces::SpaceListNotifier* spaceList = &guard->read(spaces::spaceListNotifierProvider);
        QPointer<spaces::SpaceListNotifier> spaceGuard(spaceList);
        // Designated initializers must follow the order in which the struct declares its fields.
        return new properties::NoteEditorPropertiesPanel(properties::NoteEditorPropertiesServices{
            .editor = &guard->read(editor::noteEditorProvider),
            .spaceList = spaceList,
            .refreshSpaces =
                [spaceGuard] {
                    // The result of the refresh is dropped, so the panel learns nothing about how
                    // it ended.
                    if (spaceGuard)
                        (void)spaceGuard->refresh();
                },
            .openedNoteId = &guard->read(notes::openedNoteIdProvider),
            .preferences = &guard->read(platform::preferencesStoreProvider),
            .buildOutline =
                [state = QPointer<editor::EditorStateNotifier>(&editorState)](
                    std::function<void()> onHeadingChosen, QWidget* parent) -> QWidget* {
                // The outline is built on demand, by which time the editor state that the factory
                // was called with may have been destroyed.
                if (!state)
                    return nullptr;
                return new preview::NoteEditorOutline(*state, std::move(onHeadingChosen), parent);
            },
        });
    };
}

std::function<QWidget*(editor::NoteEditorContent&, QWidget*)>
NoteEditorEnvironmentParts::touchAccessory(QPointer<platform::ProviderContainer> guard)
{
    // The accessory gets a function that makes its services, not a finished set, so each call
    // fills a new Services object.
    return editor_tools::NoteEditorTouchAccessory::factory([guard] {
        editor_tools::NoteEditorTouchAccessory::Services services;
        services.pictureDialog = [guard](QWidget* context, std::function<void(const QString&)> apply) {
            if (!guard)
                return;
            // The slot's function can be empty. Then no dialog opens and apply is dropped without
            // being called.
            const auto& slot = guard->read(editor::noteEditorAssetToolsSlotProvider);
            if (slot.showInsertImageDialog)
                slot.showInsertImageDialog(context, std::move(apply));
        };
        // The core runs the scripts; their text commands reach the open editor.
        services.scripts.runCommand = [](QString script, core_bridge::TextCommandCallback handler) {
            return core_bridge::coreApi().runCommand(std::move(script), std::move(handler));
        };
        services.buildCommandList = [guard](std::function<void(QWidget*, const QString&)> run,
                                            QWidget* parent) -> QWidget* {
            // The list starts without a parent because the panel, its later owner, takes it by
            // reference and so must be built after it.
            auto* list = new commands::UserScriptCommandList;
            // The folder is looked up when the loader asks for it. An empty string stands for a
            // missing container as well as for an unset path function.
            std::function<QString()> documentsRoot = [guard] {
                if (!guard)
                    return QString();
                const auto& root = guard->read(commands::userScriptDocumentsRootProvider);
                return root.path ? root.path() : QString();
            };
            list->load(commands::UserScriptCommandList::coreLoader(
                core_bridge::coreApi(), std::move(documentsRoot),
                commands::NoteEditorCommandPaletteDelegate::languageTag(
                    platform::ActiveLocalization::instance().kind())));
            // The run callback needs the panel's pointer, which exists only once the constructor
            // has returned. The shared holder is captured empty and filled on the line after. As
            // it holds a QPointer, it does not own the panel and turns null when the panel is
            // destroyed.
            auto at = std::make_shared<QPointer<QWidget>>();
            auto* panel = new commands::NoteUserCommandsPanel(
                *list, [run, at](const QString& script) { run(*at, script); }, parent);
            *at = panel;
            // From here the panel deletes the list. Child objects go in the base class destructor,
            // so the list outlives the panel's own members that refer to it.
            list->setParent(panel);
            return panel;
        };
        return services;
    });
}

} // namespace mirt::shell
