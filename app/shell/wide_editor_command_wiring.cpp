/*
 * Connects one editor's content to a command palette and to note commands, and sends their effects
 * to the router and to toasts. The constructor builds the palette first, then the note commands,
 * and registers both with the content's palette delegate as callbacks. Callbacks that navigate
 * look the router up through a guarded container pointer on each call, and skip the navigation
 * once the container is gone.
 */
#include "shell/wide_editor_command_wiring.h"

#include "commands/editor_command_manager.h"
#include "commands/editor_command_palette_launcher.h"
#include "commands/note_editor_command_palette_delegate.h"
#include "editor/note_editor_content.h"
#include "editor/note_editor_content_controller.h"
#include "editor/note_editor_note_commands_delegate.h"
#include "editor/note_editor_providers.h"
#include "platform/build_settings.h"
#include "platform/localized_text.h"
#include "platform/platform_service_providers.h"
#include "platform/provider_container.h"
#include "preview/pdf_export_args.h"
#include "shell/app_routes.h"
#include "ui_kit/toast.h"

#include <QPointer>
#include <QUrl>

namespace mirt::shell {

// `screen` becomes the QObject parent and so owns this object. The container and the content are
// only borrowed.
WideEditorCommandWiring::WideEditorCommandWiring(platform::ProviderContainer& container,
                                                 editor::NoteEditorContent& content,
                                                 QWidget* screen)
    : QObject(screen)
{
    // These pointers turn null when their objects are destroyed, so callbacks that run later can
    // test them first.
    QPointer<platform::ProviderContainer> guard(&container);
    QPointer<editor::NoteEditorContent> view(&content);
    commands::NoteEditorCommandPaletteDelegate& delegate =
        content.controller().commandPaletteDelegate();

    // The launcher is a child of this object and is deleted with it, which is why the member is a
    // plain pointer.
    m_palette = new commands::EditorCommandPaletteLauncher(
        {.context = screen,
         .container = &container,
         .prepareBeforeOpen = [&delegate] { return delegate.prepareBeforeOpen(); },
         .requestEditorFocus =
             [view] {
                 if (view)
                     view->requestEditorFocus();
             }},
        this);
    delegate.updatePaletteWiring(m_palette->toggleOperation());
    m_palette->attachToHost();

    // This plain pointer comes from the content's controller, so fullText tests `view` before
    // using it and gives an empty string once the content is gone.
    const commands::EditorCommandManager* manager = &content.controller().commandManager();
    // The note state and the clock are looked up once, here, and passed as plain pointers. The
    // actions and the router are looked up again on each call.
    m_noteCommands = std::make_unique<editor::NoteEditorNoteCommandsDelegate>(
        editor::NoteEditorNoteCommandsDelegate::Services{
            .context = [view]() -> QWidget* { return view; },
            .isMounted = [view] { return !view.isNull(); },
            .currentNoteId = [view]() { return view ? view->inputs().noteId : std::nullopt; },
            .noteState = &container.read(editor::noteEditorProvider),
            .actions = [guard]() -> editor::NoteEditorActions* {
                return guard ? &guard->read(editor::noteEditorActionsProvider) : nullptr;
            },
            .fullText = [manager, view] { return view ? manager->getFullContentText() : QString(); },
            .clock = &container.read(platform::clockProvider),
            .confirm = {},
            .goHome =
                [guard] {
                    if (guard)
                        guard->read(routerProvider).go(QStringLiteral("/"));
                },
            .pushPreview =
                [guard](notes::NotePreviewArgs args) {
                    // The arguments travel inside a QVariant, so the page behind the route has to
                    // take out exactly this type.
                    if (guard)
                        guard->read(routerProvider)
                            .push(QStringLiteral("/preview"), QVariant::fromValue(args));
                },
            .pushPdfExport =
                [guard](QString markdown, QString fileName) {
                    if (guard)
                        guard->read(routerProvider)
                            .push(QStringLiteral("/pdf-export"),
                                  QVariant::fromValue(preview::PdfExportArgs{
                                      .markdown = markdown, .fileName = fileName}));
                },
            .toast = [](QString message, bool isError) {
                ui_kit::showToast(message, isError ? ui_kit::ToastKind::error
                                                   : ui_kit::ToastKind::success);
            },
        });
    // The callbacks below use this pointer without a test, so they may run only while
    // m_noteCommands is alive.
    editor::NoteEditorNoteCommandsDelegate* notes = m_noteCommands.get();
    delegate.updateNoteCommandWiring(
        [notes](const QString& id) { (void)notes->handleDeleteCommand(id); },
        [notes](const QString& id) { (void)notes->handleRestoreCommand(id); },
        [notes] { notes->openPreview(); }, [notes] { notes->openPdfExport(); });
    // The help page opens in the in-app browser; a build without one says so.
    delegate.updateHelpWiring([guard](QWidget* context) {
        const QString address = platform::BuildSettings::documentationUrl();
        if (address.isEmpty()) {
            ui_kit::showToast(context,
                              platform::localized("This build has no help page to open",
                                                  "此版本没有可打开的帮助页面"),
                              ui_kit::ToastKind::info);
            return;
        }
        // The address becomes the value of the `url` parameter, so its own separators must be
        // encoded: "a?b&c" becomes "a%3Fb%26c", and the & cannot end the value early. The encoded
        // bytes are plain ASCII, which is why fromLatin1 is enough.
        if (guard)
            guard->read(routerProvider)
                .push(QStringLiteral("/webBrowser?url=") +
                      QString::fromLatin1(QUrl::toPercentEncoding(address)));
    });
}

// Defined here because deleting through the unique_ptr needs the complete delegate type, and the
// header only declares it.
WideEditorCommandWiring::~WideEditorCommandWiring() = default;

} // namespace mirt::shell
