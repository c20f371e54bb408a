/*
 * Assembles a note preview screen from the note's arguments and a set of callbacks into the shell.
 * Layout, router and sheet are looked up once during the build, then held by QPointer in the
 * callbacks, which do nothing or give an empty answer once their target is gone. The
 * editor-attached variant first copies the note being edited into arguments and then goes through
 * the same build. The attached and floating flags decide whether the screen follows the editor's
 * note id, has a back action and closes its sheet before opening a page.
 */
#include "shell/note_preview_screen_builder.h"

#include "editor/note_editor_notifier.h"
#include "editor/note_editor_providers.h"
#include "platform/provider_container.h"
#include "platform/platform_service_providers.h"
#include "platform/preferences_provider.h"
#include "preview/note_preview_screen.h"
#include "preview/note_preview_screenshot.h"
#include "shell/app_routes.h"
#include "shell/core_library_bootstrap_state.h"
#include "shell/desktop_layout_notifier.h"
#include "ui_kit/app_modal_layer_coordinator.h"
#include "ui_kit/file_dialogs_provider.h"

#include <QPointer>
#include <QUrl>

namespace mirt::shell {

preview::NotePreviewScreen*
NotePreviewScreenBuilder::build(platform::ProviderContainer& container, notes::NotePreviewArgs args,
                                std::function<std::optional<uint64_t>()> latestContentHash,
                                QWidget* parent)
{
    // Read once for two uses: the plain pointer is the screen's source of change signals, the
    // guarded one answers whether the desktop preview is open.
    DesktopLayoutNotifier& layout = container.read(desktopLayoutProvider);
    QPointer<DesktopLayoutNotifier> layoutGuard(&layout);
    // The plain pointer serves only this call. Callbacks that run later use the guard.
    AppRouter* router = &container.read(routerProvider);
    QPointer<AppRouter> routerGuard(router);
    // A page pushed from the floating preview would open under its sheet, which covers the
    // window above the router's pages: the sheet closes as the page comes.
    const auto closeSheet = [layer = QPointer<ui_kit::AppModalLayerCoordinator>(
                                 &container.read(ui_kit::appModalLayerCoordinatorProvider)),
                             floating = args.isFloating] {
        // The flag was copied into the closure because args is moved into the screen at the end of
        // build. For a preview that does not float this does nothing.
        if (floating && layer)
            (void)layer->dismiss(ui_kit::AppModalSurfaceId::previewSheet);
    };
    // Fields set to empty or null here are passed on unset. goBack and the editor fields may be
    // filled further down, before the services are moved into the screen.
    preview::NotePreviewScreen::Services services{
        .container = container,
        .clock = nullptr,
        .core = {},
        .latestContentHash = std::move(latestContentHash),
        .isDesktopPreviewOpen = [layoutGuard] { return layoutGuard && layoutGuard->state().isPreviewOpen; },
        .desktopLayoutChanges = &layout,
        .goBack = {},
        .openPdfExport =
            [routerGuard, closeSheet](const preview::PdfExportArgs& pdf) {
                closeSheet();
                if (routerGuard)
                    routerGuard->push(QStringLiteral("/pdf-export"), QVariant::fromValue(pdf));
            },
        .captureScreenshot =
            [scope = QPointer<platform::ProviderContainer>(&container)](
                preview::NotePreviewScreen& screen) -> QCoro::Task<void> {
            // The callback must return a task even when there is nothing to do. This inner
            // coroutine captures nothing and finishes at once, so no closure has to outlive it.
            if (!scope)
                return []() -> QCoro::Task<void> { co_return; }();
            return preview::NotePreviewScreenshot::run(
                screen, preview::NotePreviewScreenshot::Services{
                            .clock = scope->read(platform::clockProvider),
                            .core = {},
                            .dialogs = scope->read(ui_kit::fileDialogsProvider),
                            .documentsRoot =
                                [scope] {
                                    // The documents path is read when it is needed, so a path that
                                    // the bootstrap sets later is still picked up. The screen's
                                    // own documentsRoot below works the same way.
                                    return scope ? scope->read(coreLibraryBootstrapProvider).state().documentsPath
                                                 : QString();
                                },
                            .makeSurface = {},
                            .reveal = {},
                            .preferences = &scope->read(platform::preferencesStoreProvider),
                        });
        },
        .documentsRoot =
            [scope = QPointer<platform::ProviderContainer>(&container)] {
                return scope ? scope->read(coreLibraryBootstrapProvider).state().documentsPath : QString();
            },
        .openWebBrowser =
            [routerGuard, closeSheet](const QString& url) {
                // The address travels as one query value, so its own separators must be encoded:
                // "a?b&c" becomes "a%3Fb%26c". Without that, the part after "&" would be read as
                // another parameter of the route. The encoded text is plain ASCII, so the Latin-1
                // conversion loses nothing.
                closeSheet();
                if (routerGuard)
                    routerGuard->push(QStringLiteral("/webBrowser?url=") +
                                      QString::fromLatin1(QUrl::toPercentEncoding(url)));
            },
    };
    if (args.isEditorAttached) {
        // A new note's preview learns the id its first save gives it (sharing needs one).
        editor::NoteEditorNotifier& note = container.read(editor::noteEditorProvider);
        // The id is asked for at each call, not stored, because it can be absent now and appear
        // later.
        services.editorNoteId = [guard = QPointer<editor::NoteEditorNotifier>(&note)] {
            return guard ? guard->currentNoteId() : std::nullopt;
        };
        services.editorNoteChanges = &note;
    }
    // goBack stays empty for an attached or floating preview and for a page with nothing beneath
    // it.
    if (!args.isEditorAttached && !args.isFloating && router->canPop())
        services.goBack = [routerGuard] {
            // The page stack may have changed since the build, so canPop() is asked again before
            // popping.
            if (routerGuard && routerGuard->canPop())
                routerGuard->pop();
        };
    return new preview::NotePreviewScreen(std::move(args), std::move(services), parent);
}

preview::NotePreviewScreen* NotePreviewScreenBuilder::buildEditorAttached(
    platform::ProviderContainer& container, const std::optional<QString>& noteId, bool floating,
    std::function<std::optional<uint64_t>()> latestContentHash, QWidget* parent)
{
    // Title and content are copied as they stand now, while the id comes from the caller and not
    // from this state.
    const editor::NoteEditorState& state = container.read(editor::noteEditorProvider).state();
    notes::NotePreviewArgs args;
    args.title = state.title;
    args.content = state.content;
    args.noteId = noteId;
    args.isEditorAttached = true;
    args.isFloating = floating;
    return build(container, std::move(args), std::move(latestContentHash), parent);
}

bool NotePreviewScreenBuilder::isNotePreviewArgs(const QVariant& extra)
{
    // canConvert alone would also accept a type that merely converts to the arguments. The type
    // comparison limits it to a variant that holds exactly NotePreviewArgs, and an empty variant
    // fails.
    return extra.canConvert<notes::NotePreviewArgs>() &&
           extra.metaType() == QMetaType::fromType<notes::NotePreviewArgs>();
}

} // namespace mirt::shell
