#pragma once

#include "commands/active_editor_command_notifier.h"
#include "commands/command_chord_map.h"
#include "commands/command_handler.h"
#include "commands/command_palette_entry.h"
#include "commands/command_palette_registry_notifier.h"
#include "commands/note_editor_builtin_command_context.h"
#include "commands/user_script_command.h"
#include "core_bridge/markdown_records.h"
#include "platform/localized_text.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace mirt::platform {
class Clock;
class FrameScheduler;
class ProviderContainer;
} // namespace mirt::platform

namespace mirt::commands {

class CommandPaletteBus;
class EditorCommandManager;
class NoteEditorSearchIndicatorCommands;

// The open note editor's side of the command system: one frame after `init` it claims the
// active-editor slot, so that every request reaching the bus owner "note_editor" comes here,
// and runs the built-in editor commands on its command manager. `dispatchCommand` puts a
// command on the bus for the editor's toolbars and key router. Operations the editor does not
// wire (an empty function) decline their commands, so the request travels on.
class NoteEditorCommandPaletteDelegate final {
public:
    // Windows at least this wide show the preview as a panel beside the editor.
    static constexpr double kPreviewPanelMinWidth = 600;
    static inline const QString kUserCommandPrefix = QStringLiteral("editor.user_cmd.");

    // What the enabling flags read of the open note.
    struct NoteStatus {
        bool unsaved = false;
        // The note is in the trash.
        bool deleted = false;
    };

    struct Operations {
        // The editor's widget: dialogs, routes and the window width.
        std::function<QWidget*()> context;
        std::function<bool()> isMounted;
        // The syntax nodes around the caret; none when the editor has no view state.
        std::function<QList<core_bridge::AstTag>()> ancestorTags;
        // The opened note's id, trimmed; none when absent or blank.
        std::function<std::optional<QString>()> openedNoteId;
        // Null until the find tools provide them.
        NoteEditorSearchIndicatorCommands* searchIndicatorCommands = nullptr;
        // Started, not awaited; each reports its own failures.
        std::function<void(const QString& noteId)> deleteNote;
        std::function<void(const QString& noteId)> restoreNote;
        std::function<void()> saveNote;
        std::function<void()> openFindReplace;
        std::function<void()> openRecentNotes;
        std::function<void(QWidget* context)> insertImagesFromGallery;
        // Shows the insert-picture dialog; the picture template it yields goes to `apply`.
        std::function<void(QWidget* context, std::function<void(const QString&)> apply)>
            showInsertImageDialog;
        std::function<void(QWidget* context)> showFontSizeDialog;
        std::function<void(QWidget* context)> openHelp;
        // Wide windows: opens or closes the preview panel for that window width.
        std::function<void(double windowWidth)> requestPreviewPanel;
        // Narrow windows: the preview route.
        std::function<void()> openPreview;
        std::function<void()> openPdfExport;
        std::function<void()> toggleDrawer;
        // Removes this editor's palette sources; runs on dispose only while no newer editor
        // holds the slot.
        std::function<void()> unregisterPaletteSources;
        // The open note's save and trash state; none when no editor state can be read.
        std::function<std::optional<NoteStatus>()> noteStatus;
        // Lists the user's script commands for a language tag ("zh-CN", "en"); raises on
        // failure. Without it the editor offers no user commands.
        std::function<QCoro::Task<QList<UserScriptCommand>>(QString languageTag)>
            listUserCommands;
        // Runs one user script on the editor; its failures are reported by the runner.
        std::function<QCoro::Task<void>(QWidget* context, QString script)> runUserScript;
        // Times the "Working…" dialog of user scripts; the system clock when null.
        platform::Clock* clock = nullptr;
    };

    NoteEditorCommandPaletteDelegate(EditorCommandManager& commandManager, Operations operations);
    NoteEditorCommandPaletteDelegate(const NoteEditorCommandPaletteDelegate&) = delete;
    NoteEditorCommandPaletteDelegate& operator=(const NoteEditorCommandPaletteDelegate&) = delete;
    ~NoteEditorCommandPaletteDelegate();

    // Reads the bus, the palette registry and the slot holder from the container; claims the slot after the next
    // frame of `frames` when the editor is still mounted then.
    void init(platform::ProviderContainer& container, platform::FrameScheduler& frames);
    // Wires the palette toggle of the editor's screen (none: the editor has no palette).
    void updatePaletteWiring(std::function<void()> paletteToggle);
    // The note commands of the editor's host: delete, restore, the preview route, PDF export.
    void updateNoteCommandWiring(std::function<void(const QString&)> deleteNote,
                                 std::function<void(const QString&)> restoreNote,
                                 std::function<void()> openPreview,
                                 std::function<void()> openPdfExport);
    void updateHelpWiring(std::function<void(QWidget* context)> openHelp);
    // After the next frame, while mounted: `syncBuiltins` with the labels.
    void scheduleSyncBuiltins(const CommandChordMap& shortcutLabels = {});
    // Registers the 49 built-in entries with flags for the editor's state now.
    void syncBuiltins(const CommandChordMap& shortcutLabels = {});
    // The flags `syncBuiltins` registers with.
    [[nodiscard]] NoteEditorBuiltinCommandContext builtinContext() const;
    // Before the palette shows: current flags and the current user commands.
    QCoro::Task<void> prepareBeforeOpen();
    // Lists the user's script commands again and registers them under "note_editor.extended";
    // a failure leaves no user commands.
    QCoro::Task<void> refreshUserCommands();
    // The language tag sent with the listing: "zh-CN", "zh", "en-US" or "en".
    [[nodiscard]] static QString languageTag(std::optional<platform::LocalizationKind> kind);
    // Replaces this editor's lists under "note_editor.builtin" and "note_editor.extended";
    // nothing before `init` or after `dispose`.
    void registerBuiltinPaletteEntries(const QList<CommandPaletteEntry>& entries);
    void registerUserCommandPaletteEntries(const QList<CommandPaletteEntry>& entries);
    void toggleCommandPalette();
    // Puts the id on the bus; nothing before `init`.
    void dispatchCommand(const QString& commandId);
    // Leaves the slot: its release and then the conditional removal of the palette sources
    // run as two later event-loop tasks.
    void dispose();

    // The handler the slot holds.
    bool handleRequest(const CommandExecuteRequest& request);
    [[nodiscard]] std::optional<int> slotToken() const { return m_slotToken; }

private:
    [[nodiscard]] QWidget* contextWidget() const;
    [[nodiscard]] bool isMounted() const;
    [[nodiscard]] QList<core_bridge::AstTag> ancestorTags() const;
    [[nodiscard]] std::optional<QString> openedNoteId() const;
    bool runBuiltin(const QString& commandId);
    bool runUserCommand(const QString& commandId);
    bool runSearchCommand(const QString& commandId);
    bool runNoteCommand(const QString& commandId);

    EditorCommandManager& m_manager;
    Operations m_operations;
    std::function<void()> m_paletteToggle;
    CommandPaletteBus* m_bus = nullptr;
    platform::FrameScheduler* m_frames = nullptr;
    // "editor.user_cmd." ids to their scripts, from the last listing.
    QHash<QString, QString> m_scripts;
    QPointer<CommandPaletteRegistryNotifier> m_registry;
    QPointer<ActiveEditorCommandNotifier> m_slotHolder;
    std::optional<int> m_slotToken;
    bool m_disposed = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::commands
