/*
 * Runs start-up as one coroutine over a table of replaceable steps: initialise the core, find and
 * lock the documents root, open the library, then build the state container and put the frame into
 * the engine view. The step table holds the work, while runStartup holds the order and the error
 * handling. A failure while loading the core is kept in function-local statics and becomes a
 * failed bootstrap state, with the frame still built; a root that cannot be locked ends in a
 * notice and no frame. The lock comes before the log file and the library because both work on the
 * root. After the frame is installed, an event filter on it waits for a real paint and reports
 * "ready" through the engine's messenger.
 */
#include "shell/startup.h"

#include "analytics/analytics_consent_provider.h"
#include "analytics/analytics_lifecycle_host.h"
#include "analytics/analytics_service_provider.h"
#include "analytics/pending_init_library_failure.h"
#include "commands/macos_menu_channel_sink.h"
#include "commands/user_command_shortcuts_repository.h"
#include "core_bridge/core_lib.h"
#include "editor/editor_time_zone.h"
#include "editor/highlight_style.h"
#include "editor/markdown_fonts.h"
#include "editor_tools/assets/note_editor_asset_tools_attachment.h"
#include "preview/preview_web_profile.h"
#include "preview/note_preview_screen.h"
#include "shell/note_preview_screen_builder.h"
#include "fonts/font_notifier.h"
#include "fonts/remote_fonts_controller.h"
#include "preview/installed_preview_font_services.h"
#include "preview/web_browser_screen.h"
#include "publish/preview/publish_preview_route_screen.h"
#include "settings/settings_route_pages.h"
#include "platform/frame_scheduler.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/method_channel.h"
#include "platform/platform_service_providers.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "shell/app_engine_view.h"
#include "shell/app_log_file.h"
#include "shell/app_logs_cleanup.h"
#include "shell/app_update_wiring.h"
#include "shell/core_dependent_holders.h"
#include "shell/core_library_bootstrap_state.h"
#include "shell/desktop_layout_notifier.h"
#include "shell/desktop_window_service.h"
#include "shell/documents_bootstrap.h"
#include "shell/documents_directory.h"
#include "shell/documents_root_lock.h"
#include "shell/editor_session_startup.h"
#include "shell/external_keyboard_service.h"
#include "shell/home_screen.h"
#include "shell/my_app.h"
#include "shell/note_detail_page_builder.h"
#include "shell/pdf_export_route_builder.h"
#include "shell/quick_actions_host.h"
#include "shell/recent_notes_startup.h"
#include "shell/publish_environment_wiring.h"
#include "shell/settings_environment_wiring.h"
#include "shell/share_intent_listener.h"
#include "shell/standalone_notice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <optional>
#include <stdexcept>

MIRT_LOGGING_CATEGORY(lcStartup, "mirt.shell.startup")

namespace mirt::shell {

namespace {

using platform::Logging;

// Built on first use and shared by the whole process; a null pointer means that no failure was
// kept. Callers assign through the returned reference, with no locking, so start-up has to stay on
// one thread.
std::exception_ptr& storedStartupFailure()
{
    static std::exception_ptr failure;
    return failure;
}

// Belongs to the exception above: the two are set together and reset together, so a stack is not
// paired with another failure.
QString& storedStartupStack()
{
    static QString stack;
    return stack;
}

void logWithStack(QtMsgType level, const QString& prefix, const std::exception_ptr& error,
                  const QString& stack)
{
    const QString text = Logging::formatFailure(prefix, Logging::describe(error), stack);
    // Just two levels are told apart: a warning stays a warning, and any other level passed in is
    // logged as critical.
    switch (level) {
    case QtWarningMsg:
        qCWarning(lcStartup).noquote() << text;
        break;
    default:
        qCCritical(lcStartup).noquote() << text;
        break;
    }
}

// Fires a task without waiting; its own failures are handled inside.
QCoro::Task<void> runDetached(std::function<QCoro::Task<void>()> step, std::function<void()> onDone,
                              std::function<void(std::exception_ptr, QString)> onError)
{
    // `step` is a by-value parameter and so lives in the coroutine frame. That matters for a
    // lambda that is itself a coroutine: its captures sit in the lambda object, which must stay
    // alive until the awaited task has finished.
    try {
        co_await step();
        // Runs inside the try block, so an exception thrown by `onDone` is passed to `onError` as
        // well.
        if (onDone) {
            onDone();
        }
    } catch (...) {
        // Called within the handler, where current_exception() still refers to the caught error.
        // The stack is taken here, after unwinding, so it shows this place and not the point of
        // the throw.
        if (onError) {
            onError(std::current_exception(), Logging::captureStackTrace());
        }
    }
}

// Raised inside start-up when the documents root cannot be taken.
struct DocumentsRootUnavailable {
    // Not `acquired`: runStartup throws this only after comparing the outcome with that value.
    DocumentsRootLock::Outcome why;
};

// A notice instead of the application. Another copy on the root keeps working undisturbed; a
// folder that cannot be written is named, so the user knows where to look.
void showDocumentsRootUnavailable(const QString& documentsRoot, DocumentsRootLock::Outcome why)
{
    using platform::localized;
    // No frame has set the language yet: the stored choice, else the system's.
    platform::ActiveLocalization::instance().setKind(StandaloneNotice::storedLanguage());
    QString title;
    QString text;
    // Any outcome but `notWritable` is told to the user as another running copy, so a new kind of
    // outcome needs its own branch here.
    if (why == DocumentsRootLock::Outcome::notWritable) {
        title = localized("Cannot write to the documents folder", "无法写入文档目录");
        text = localized(QStringLiteral("Mirt Note cannot create or write files in the documents "
                                        "folder %1. Check that the folder exists and that you "
                                        "are allowed to write to it, then start Mirt Note again."),
                         QStringLiteral("Mirt Note 无法在文档目录 %1 中创建或写入文件。"
                                        "请确认该目录存在且你有写入权限，然后重新启动 Mirt Note。"))
                   .arg(documentsRoot);
    } else {
        title = localized("Mirt Note is already running", "Mirt Note 已在运行");
        text = localized(QStringLiteral("Another Mirt Note window is using the documents folder "
                                        "%1. Switch to that window, or close it before starting "
                                        "again."),
                         QStringLiteral("另一个 Mirt Note 窗口正在使用文档目录 %1。请使用那个窗口，"
                                        "或先将其关闭再重新启动。"))
                   .arg(documentsRoot);
    }
    // show() does not end the process; the event loop runs on until the notice closes, then exits
    // with code 0, the code of a normal end.
    StandaloneNotice::show(title, text, localized("OK", "好的"), StandaloneNotice::storedTheme(),
                           [] { QCoreApplication::exit(0); });
}

// Starts the removal of old log files and reports its outcome when it is done.
void startStaleLogsCleanup(const QString& documentsRoot)
{
    scheduleStaleAppLogsCleanup(
        documentsRoot,
        [](AppLogsCleanupResult result) {
            // Nothing found to delete and nothing failed, so no line is written.
            if (result.deleted == 0 && result.failed == 0) {
                return;
            }
            // With 3 deleted and 1 failed the line reads "过期日志清理完成：删除 3 个，失败 1 个"; with no
            // failures the second half is left out.
            QString line = QStringLiteral("过期日志清理完成：删除 %1 个").arg(result.deleted);
            if (result.failed > 0) {
                line += QStringLiteral("，失败 %1 个").arg(result.failed);
            }
            qCDebug(lcStartup).noquote() << line;
        },
        [](std::exception_ptr error, QString stack) {
            logWithStack(QtWarningMsg, QStringLiteral("过期日志清理失败: "), error, stack);
        });
}

// The root cannot be taken: nothing of the core is touched, the window gives way to the
// notice, and the process ends when the notice is closed.
StartupOutcome standBack(AppEngineView* engine, const StartupSteps& steps,
                         const QString& documentsRoot, DocumentsRootLock::Outcome why)
{
    const bool notWritable = why == DocumentsRootLock::Outcome::notWritable;
    qCWarning(lcStartup).noquote()
        << (notWritable
                ? QStringLiteral("Documents folder cannot be created or written: ")
                : QStringLiteral("Documents folder is in use by another running window: ")) +
               documentsRoot;
    // The pointer is null when the view was destroyed during an earlier await. Otherwise the
    // top-level window is hidden first, so the notice does not appear beside an empty frame.
    if (engine != nullptr) {
        engine->window()->hide();
    }
    steps.documentsRootUnavailable(documentsRoot, why);
    // The returned container is null, which a caller has to check before using it. The reason
    // travels in this state alone; it is not put into the stored start-up failure.
    return StartupOutcome{
        CoreLibraryBootstrapState::failed(
            documentsRoot,
            std::make_exception_ptr(std::runtime_error(
                notWritable ? "the documents root cannot be created or written"
                            : "another running copy of the application uses this documents root")),
            {}),
        nullptr};
}

} // namespace

// An exception_ptr shares ownership, so the returned copy keeps the exception alive even after the
// stored one is reset.
std::exception_ptr startupFailure()
{
    return storedStartupFailure();
}

void resetStartupFailureForTesting()
{
    // Without this, a later run in the same process that does bring the core up would still find
    // the old failure and seed it as pending.
    storedStartupFailure() = nullptr;
    storedStartupStack().clear();
}

namespace {

// An empty function means no preparation; runStartup tests for that before calling. The function
// stays set for later runs until it is replaced.
std::function<void(platform::ProviderContainer&)>& containerPreparation()
{
    static std::function<void(platform::ProviderContainer&)> prepare;
    return prepare;
}

} // namespace

void setContainerPreparationForTesting(std::function<void(platform::ProviderContainer&)> prepare)
{
    containerPreparation() = std::move(prepare);
}

// These step lambdas capture nothing from here, so the table can be copied or moved, and
// singletons are looked up when a step runs, not when the table is made. runStartup calls the
// steps without testing them for empty, so a table built by hand must fill those that its path
// reaches.
StartupSteps StartupSteps::standard()
{
    StartupSteps steps;
    steps.coreLibInit = [] { return core_bridge::CoreLib::instance().init(); };
    steps.initTimeZone = [] { return editor::initTimeZone(); };
    steps.getAppDocumentsDirectory = [] { return shell::getAppDocumentsDirectory(); };
    steps.lockDocumentsRoot = [](QString root) { return DocumentsRootLock::acquire(root); };
    steps.documentsRootUnavailable = [](QString root, DocumentsRootLock::Outcome why) {
        showDocumentsRootUnavailable(root, why);
    };
    steps.installLogFile = [](QString root) { AppLogFile::install(root); };
    steps.bootstrapDocumentsFiles = [](QString documentsRoot) {
        return shell::bootstrapDocumentsFiles(std::move(documentsRoot), lcStartup());
    };
    // Both calls run synchronously. The co_return makes the lambda a coroutine, so an exception
    // from either reaches the caller through the awaited task.
    steps.loadMdStyles = [](QString documentsRoot) -> QCoro::Task<void> {
        editor::MarkdownFonts::install();
        editor::HighlightStyle::loadMdStyles(documentsRoot);
        co_return;
    };
    steps.initLibrary = [](QString root) { return core_bridge::coreApi().initLibrary(root); };
    steps.localApiStart = [] { return core_bridge::coreApi().localApiStart(); };
    steps.scheduleStaleAppLogsCleanup = [](QString documentsRoot) {
        startStaleLogsCleanup(documentsRoot);
    };
    steps.externalKeyboardInit = [] { return ExternalKeyboardService::instance().init(); };
    steps.desktopLayoutBootstrap = [](platform::ProviderContainer& container) {
        return DesktopLayoutNotifier::bootstrap(container.read(platform::preferencesStoreProvider));
    };
    steps.desktopWindowBootstrap = [] { return DesktopWindowService::instance().bootstrap(); };
    // The note editor: the last session before the first frame, its save at the window's exit.
    steps.restoreLastEditorSession = [](platform::ProviderContainer& container) {
        return restoreLastEditorSessionAtStartup(container);
    };
    steps.exitPersistence = [] { return persistEditorOnExit(); };
    steps.refreshRecentNotes = [](platform::ProviderContainer& container) {
        return refreshRecentNotesAtStartup(container);
    };
    // The font synchronisation runs beside the application; start-up does not wait for it. The
    // fonts on disk are read at once; the catalogue is fetched only once the privacy consent
    // is given, never before it is answered nor after a refusal.
    steps.startRemoteFonts = [](platform::ProviderContainer& container) {
        fonts::RemoteFontsController* controller =
            &container.read(fonts::remoteFontsControllerProvider);
        // The task below can outlive both objects. A QPointer becomes null when its object is
        // deleted, which is why the pointers are tested before use and again after an await.
        QPointer<fonts::RemoteFontsController> guard(controller);
        QPointer<analytics::AnalyticsConsent> consent(
            &container.read(analytics::analyticsConsentProvider));
        (void)runDetached(
            [guard, consent]() -> QCoro::Task<void> {
                if (!guard)
                    co_return;
                co_await guard->firstState();
                // A missing consent object and a negative answer both end the task here, before
                // runBootstrap() is reached.
                if (!consent || !co_await consent->waitForDecision())
                    co_return;
                // Tested once more because the wait for an answer lasts as long as the user leaves
                // the question open, and the controller may have gone meanwhile.
                if (guard)
                    co_await guard->runBootstrap();
            },
            {},
            [](std::exception_ptr error, QString stack) {
                logWithStack(QtWarningMsg, QStringLiteral("远程字库启动流程失败: "), error, stack);
            });
    };
    steps.seedPendingInitLibraryFailure = [](std::exception_ptr error, QString stack) {
        analytics::PendingInitLibraryFailure::seed(std::move(error), std::move(stack));
    };
    // The builders capture `container` by reference. That binds to the container itself, not to
    // this call, so they may run after the step has returned but not after the container is
    // destroyed.
    steps.buildFrame = [](platform::ProviderContainer& container) -> QWidget* {
        MyAppOptions options;
        // Usage analytics start after the frame's first paint and follow the router.
        options.hosts.insert(
            AppHostSlot::analyticsLifecycle, [&container](AppHostView::ChildBuilder buildChild) {
                auto* host = new AppHostView(MyApp::hostName(AppHostSlot::analyticsLifecycle),
                                             std::move(buildChild));
                AppRouter& router = container.read(routerProvider);
                analytics::AnalyticsRouteSource routes;
                // Evaluated at the time of the call, so the caller sees the route that is current
                // then, not the one from when the host was built.
                routes.current = [&router] {
                    return analytics::AnalyticsRouteSource::Current{router.location(),
                                                                    router.current().name};
                };
                routes.subscribe = [&router](QObject* context, std::function<void()> onChange) {
                    // `context` is the receiver of the connection, so Qt drops it when that object
                    // is destroyed; the returned handle allows an earlier disconnect.
                    return QObject::connect(&router, &AppRouter::stackChanged, context,
                                            [onChange] { onChange(); });
                };
                new analytics::AnalyticsLifecycleHost(
                    host, container.read(analytics::analyticsServiceProvider), std::move(routes));
                return host;
            });
        options.screens.home = [&container] { return new HomeScreen(container); };
        options.screens.noteDetail = [&container](const route_pages::NoteDetail& page) {
            return NoteDetailPageBuilder::build(container, page.noteId, page.openSource);
        };
        options.screens.updateNoteDetail = [](QWidget* widget, const route_pages::NoteDetail& page) {
            NoteDetailPageBuilder::update(widget, page.noteId, page.openSource);
        };
        options.screens.isNotePreviewArgs = NotePreviewScreenBuilder::isNotePreviewArgs;
        options.screens.notePreview = [&container](const route_pages::NotePreview& page) -> QWidget* {
            return NotePreviewScreenBuilder::build(container, page.args.value<notes::NotePreviewArgs>());
        };
        options.screens.isPdfExportArgs = PdfExportRouteBuilder::isPdfExportArgs;
        options.screens.pdfExport = [&container](const route_pages::PdfExport& page) {
            return PdfExportRouteBuilder::build(container, page.args);
        };
        options.screens.settings = [&container](const route_pages::Settings& page) {
            return settings::SettingsRoutePages::build(container, page.routeName);
        };
        options.screens.webBrowser = [&container](const route_pages::WebBrowser& page) {
            AppRouter* router = &container.read(routerProvider);
            return new preview::WebBrowserScreen(
                page.url.toString(), container.read(platform::addressOpenerProvider),
                container.read(platform::clockProvider), [router] {
                    // When this page is the only one on the stack there is nothing to go back to,
                    // and the request is ignored.
                    if (router->canPop())
                        router->pop();
                });
        };
        // The site preview as a page of its own.
        options.screens.publishPreview = [&container](const route_pages::PublishPreview& page) {
            AppRouter* router = &container.read(routerProvider);
            DesktopLayoutNotifier* layout = &container.read(desktopLayoutProvider);
            publish::PublishPreviewRouteScreen::Hooks hooks;
            // The hook selects the publish tab in the shared layout notifier and leaves the page
            // stack alone; closing the page is the separate hook below.
            hooks.showPublishTab = [layout] { layout->setListTab(DesktopListTab::publish); };
            hooks.closePage = [router] {
                if (router->canPop())
                    router->pop();
            };
            return new publish::PublishPreviewRouteScreen(container, int32_t(page.siteId),
                                                          std::move(hooks));
        };
        options.hosts.insert(AppHostSlot::quickActions, [](AppHostView::ChildBuilder buildChild) {
            return new QuickActionsHost(std::move(buildChild));
        });
        options.hosts.insert(AppHostSlot::shareIntentListener,
                             [&container](AppHostView::ChildBuilder buildChild) {
                                 return new ShareIntentListener(container, std::move(buildChild));
                             });
        return new MyApp(container, std::move(options));
    };
    return steps;
}

// `steps` is taken by value so that the table lives in the coroutine frame across the awaits; a
// reference to the caller's temporary would dangle after the first suspension.
QCoro::Task<StartupOutcome> runStartup(AppEngineView& engine, StartupSteps steps)
{
    // The view may be destroyed while a step is awaited, so the code below reaches it through this
    // pointer and not through `engine`.
    QPointer<AppEngineView> guard(&engine);
    QString documentsPath;
    // Turns true only after initLibrary has finished without throwing; it decides later whether
    // the state can be ready.
    bool coreReady = false;
    // Tells the second folder lookup whether the lock is already held. If the core initialisation
    // throws, the path is still empty and this stays false, so the root is looked up and locked
    // further below.
    bool rootLocked = false;
    std::optional<DocumentsRootLock::Outcome> rootUnavailable;

    // A failure that keeps the core from coming up; the first one of the loading group wins,
    // a failed core initialisation replaces it.
    auto storeFailure = [](std::exception_ptr error, QString stack, bool replace) {
        // With `replace` false, a failure left by an earlier run in the same process also stays,
        // which is why repeated runs need the reset function.
        if (replace || !storedStartupFailure()) {
            storedStartupFailure() = std::move(error);
            storedStartupStack() = std::move(stack);
        }
    };

    // An exception that no inner handler takes skips the rest of this group, including the opening
    // of the library.
    try {
        co_await steps.coreLibInit();

        // Started, not awaited: the first frame does not wait for a round trip to the core.
        (void)runDetached(
            steps.initTimeZone, [] { qCDebug(lcStartup) << "Time zone initialised"; },
            [](std::exception_ptr error, QString stack) {
                logWithStack(QtCriticalMsg, QStringLiteral("时区初始化失败: "), error, stack);
            });

        // Assigned before the lock is tried, so the notice can name the folder, and the path is
        // still known when a later step of the group fails.
        documentsPath = co_await steps.getAppDocumentsDirectory();
        qCDebug(lcStartup).noquote() << "文档目录路径: " + documentsPath;
        if (const auto taken = steps.lockDocumentsRoot(documentsPath);
            taken != DocumentsRootLock::Outcome::acquired) {
            // Thrown as a type of its own to leave the group at once, before a log file or the
            // library is opened on a root that this process does not hold.
            throw DocumentsRootUnavailable{taken};
        }
        rootLocked = true;
        // Has to follow the lock: otherwise a second copy would start its log in a folder that
        // another copy is using.
        steps.installLogFile(documentsPath);

        try {
            QCoro::Task<void> resources = steps.bootstrapDocumentsFiles(documentsPath);
            co_await std::move(resources);
        } catch (...) {
            // Logged but not stored, so start-up goes on and still tries to open the library.
            logWithStack(QtCriticalMsg, QStringLiteral("启动文件初始化失败: "),
                         std::current_exception(), Logging::captureStackTrace());
        }

        // Has no handler of its own, unlike the step before it. If it throws, the outer handler
        // stores the failure and initLibrary is not called.
        co_await steps.loadMdStyles(documentsPath);

        bool initialised = false;
        try {
            QCoro::Task<void> init = steps.initLibrary(documentsPath);
            co_await std::move(init);
            // Follows the await, so an init that throws, whether at the call or later in its task,
            // leaves both flags false.
            coreReady = true;
            initialised = true;
            qCDebug(lcStartup) << "Core library initialised";
        } catch (...) {
            // Captured once, so the log and the stored failure carry the same stack text.
            const QString stack = Logging::captureStackTrace();
            logWithStack(QtCriticalMsg, QStringLiteral("initLibrary 初始化失败: "),
                         std::current_exception(), stack);
            storeFailure(std::current_exception(), stack, true);
        }

        if (initialised) {
            try {
                const QString result = co_await steps.localApiStart();
                qCDebug(lcStartup).noquote() << "local_api started: " + result;
            } catch (...) {
                // The library is already open at this point. A failed local API is logged,
                // `coreReady` stays true and the application starts as ready.
                logWithStack(QtCriticalMsg, QStringLiteral("local_api_start failed: "),
                             std::current_exception(), Logging::captureStackTrace());
            }
            // Reached whether or not the local API started, but not when the library failed to
            // open.
            steps.scheduleStaleAppLogsCleanup(documentsPath);
        }
    } catch (const DocumentsRootUnavailable& unavailable) {
        // This handler stands before the general one, so a root that is in use or not writable is
        // not recorded as a core failure.
        rootUnavailable = unavailable.why;
    } catch (...) {
        const QString stack = Logging::captureStackTrace();
        // Errors from the folder lookup, the log file and the styles arrive here too, under the
        // same prefix; the described error tells them apart.
        logWithStack(QtCriticalMsg, QStringLiteral("CoreLib.init() 失败: "),
                     std::current_exception(), stack);
        storeFailure(std::current_exception(), stack, false);
    }

    if (rootUnavailable) {
        // No container exists yet on this path, and none of the later steps has run.
        co_return standBack(guard.data(), steps, documentsPath, *rootUnavailable);
    }

    // The system back action has no counterpart on a desktop.
    co_await steps.externalKeyboardInit();

    // As a child of the engine view the container is deleted with it. If the view is already gone,
    // the container has no parent.
    auto* container =
        new platform::ProviderContainer(guard ? static_cast<QObject*>(guard.data()) : nullptr);
    // Roots share the preferences; each keeps its own last editor session.
    useDocumentsRootEditorSession(*container);
    // Must stay ahead of the wiring below, which reads providers; an override that came after such
    // a read would be too late for it.
    if (containerPreparation())
        containerPreparation()(*container);
    // The native menu bar's mirror talks to the host over the engine's link.
    if (guard) {
        // The cast gives null when the messenger is of another type, and the sink is then created
        // with that null pointer.
        auto* appEnd = dynamic_cast<platform::LinkedBinaryMessenger*>(&guard->appMessenger());
        container->overrideWith(commands::macosMenuSinkProvider, [appEnd](platform::ProviderContainer&) {
            return std::make_unique<commands::MacosMenuChannelSink>(appEnd);
        });
    }
    // The user's key bindings live under the documents root.
    container->overrideWith(commands::userCommandShortcutsRepositoryProvider,
                            [](platform::ProviderContainer&) {
                                // The folder is passed as a function because it may not be known
                                // yet: when the first lookup failed, the second one runs further
                                // below.
                                return std::make_unique<commands::UserCommandShortcutsRepository>(
                                    [] { return appDocumentsDirectory(); });
                            });
    // The self-update: this copy's version and update settings, the banner and the dialog.
    AppUpdateWiring::install(*container);
    SettingsEnvironmentWiring::install(*container);
    // Pictures and files in the note editor: paste, drop, the insert-picture dialog, the gallery.
    editor_tools::NoteEditorAssetToolsAttachment::install(
        *container, editor_tools::VeskoAssetEnvironment{
                        .core = &core_bridge::coreApi(),
                        .documentsRoot = [] { return appDocumentsDirectory(); },
                        .clock = &container->read(platform::clockProvider),
                        .clipboard = {},
                        .pickFiles = {},
                    });
    // The preview's "vesko://" scheme serves pictures and fonts under the documents root the
    // core reported.
    preview::PreviewWebProfile::setSchemeEnvironment(
        {[scope = QPointer<platform::ProviderContainer>(container)] {
             // Evaluated on each call because the bootstrap state is seeded only further below.
             // The environment is set through a static function and can outlive the container, in
             // which case the path is empty.
             return scope ? scope->read(coreLibraryBootstrapProvider).state().documentsPath
                          : QString();
         },
         {},
         {}});
    PublishEnvironmentWiring::install(*container);
    // These awaits stand outside the handlers above, so a step that throws here ends the coroutine
    // before the frame is built. A replacement step has to deal with its own errors.
    co_await steps.desktopLayoutBootstrap(*container);
    co_await steps.desktopWindowBootstrap();

    // A second look gives a later retry a documents root even when the first one never ran.
    QString trimmedPath = documentsPath.trimmed();
    // Empty when the core initialisation or the lookup threw, and also when the path was blank: "
    // " trims to "" and leads to the second lookup.
    if (trimmedPath.isEmpty()) {
        try {
            trimmedPath = (co_await steps.getAppDocumentsDirectory()).trimmed();
        } catch (...) {
            // A second failure is not logged or stored; the empty path leads to a failed state
            // below.
            trimmedPath.clear();
        }
    }

    // A root found only now is locked now, before a retry may open the core on it.
    if (!rootLocked && !trimmedPath.isEmpty()) {
        if (const auto taken = steps.lockDocumentsRoot(trimmedPath);
            taken != DocumentsRootLock::Outcome::acquired) {
            // Unlike the earlier exit, the container already exists here, but the library has not
            // been opened on this root.
            co_return standBack(guard.data(), steps, trimmedPath, taken);
        }
        // The first installation was skipped together with the lock, so the log file starts here
        // instead.
        steps.installLogFile(trimmedPath);
    }

    CoreLibraryBootstrapState state;
    // Both conditions count: an open library with a blank path falls through to a failed state,
    // since the rest of the application needs the root.
    if (coreReady && !trimmedPath.isEmpty()) {
        state = CoreLibraryBootstrapState::ready(trimmedPath);
    } else if (storedStartupFailure()) {
        state = CoreLibraryBootstrapState::failed(trimmedPath, storedStartupFailure(),
                                                  storedStartupStack());
    } else {
        // Reached without a stored failure, for example when both lookups gave a blank path and
        // initLibrary still did not throw. An exception is made up here so that this failed state
        // carries one as well.
        const QString message = trimmedPath.isEmpty()
                                    ? QStringLiteral("无法获取应用文档目录，核心库无法初始化")
                                    : QStringLiteral("核心库未完成初始化");
        state = CoreLibraryBootstrapState::failed(
            trimmedPath, std::make_exception_ptr(std::logic_error(message.toStdString())),
            Logging::captureStackTrace());
    }

    // Seeded before the read that follows, so the provider starts from this result and the holders
    // connected next see the real outcome.
    seedCoreLibraryBootstrap(state);
    (void)container->read(coreLibraryBootstrapProvider);
    connectCoreDependentHolders(*container);
    // The preview shows the installed fonts and follows the interface font; the services live
    // with the container and step back when it goes.
    new preview::InstalledPreviewFontServices(
        container->read(fonts::fontProvider),
        [scope = QPointer<platform::ProviderContainer>(container)] {
            // The services keep this function, so it tests for a container that has gone and then
            // answers with an empty path.
            return scope ? scope->read(fonts::fontDocumentsRootProvider).path() : QString();
        },
        container);

    // Awaited before the frame is built, so the editor session and the recent notes are in place
    // when the widgets first read them.
    co_await steps.restoreLastEditorSession(*container);
    co_await steps.refreshRecentNotes(*container);
    // Returns at once; the font task goes on beside the frame.
    steps.startRemoteFonts(*container);

    if (storedStartupFailure()) {
        // Handed over before buildFrame creates the frame with its analytics host.
        steps.seedPendingInitLibraryFailure(storedStartupFailure(), storedStartupStack());
    }

    // If the view was destroyed during start-up, no frame is built, and the outcome still returns
    // the state and the container.
    if (guard) {
        // The window's close request goes through the life cycle, which saves the note first.
        QWidget* frame =
            new DesktopWindowLifecycle(steps.buildFrame(*container), steps.exitPersistence);
        guard->setRootView(frame);
        notifyLoadingCompleteAfterFirstFrame(frame, guard->appMessenger());
    }
    co_return StartupOutcome{state, container};
}

void startApplication(AppEngineView& engine)
{
    // Must come before runStartup: a QCoro task begins running at the call, so the first steps may
    // log long before the root and its log folder are known.
    AppLogFile::holdLinesUntilInstalled();
    (void)runStartup(engine, StartupSteps::standard());
}

namespace {

// Counts the frames of a root view that really painted, then sends "ready" after the
// frame that follows the first of them. Lives as long as the root view, sends once.
class LoadingCompleteNotice final : public QObject {
public:
    // Owned by `root` as its child, so nobody has to delete it. The messenger is held by reference
    // and must stay alive until "ready" has been sent.
    LoadingCompleteNotice(QWidget* root, platform::BinaryMessenger& messenger)
        : QObject(root), m_root(root), m_scheduler(root, this), m_messenger(messenger)
    {
        root->installEventFilter(this);
        // Asks for a paint, so that a window whose content does not change still gives the filter
        // something to measure.
        root->update();
    }

protected:
    // A paint is timed from its event to the next turn, when the whole frame has been drawn.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // One measurement at a time: further paint events before the timer fires are ignored, and
        // so are those after a frame has been accepted.
        if (watched == m_root && event->type() == QEvent::Paint && !m_armed && !m_measuring) {
            m_measuring = true;
            m_paintTimer.start();
            // `this` is the context object, so the call is dropped if the root view and this
            // notice are destroyed first.
            QTimer::singleShot(0, this, [this] {
                m_measuring = false;
                // Less than 1000 ns, one microsecond, between the paint event and this turn does
                // not count as a drawn frame. At 800 ns the filter stays and the next paint is
                // measured; at 250000 ns the notice goes on.
                if (m_armed || m_paintTimer.nsecsElapsed() < 1000) {
                    return;
                }
                m_armed = true;
                // The accepted frame ends the watching, so later paints no longer pass through
                // this filter.
                m_root->removeEventFilter(this);
                // Waits for one more frame, so "ready" follows the frame after the accepted one.
                m_scheduler.addPostFrameCallback([this] { send(); });
            });
        }
        // The paint event is observed and passed on; returning true here would keep the root from
        // painting.
        return QObject::eventFilter(watched, event);
    }

private:
    void send()
    {
        if (m_sent) {
            return;
        }
        m_sent = true;
        // The channel object is a temporary and the result of the call is not looked at, so a
        // missing answer has no effect here.
        platform::MethodChannel(QStringLiteral("loading_complete"), m_messenger)
            .invokeMethod(QStringLiteral("ready"));
    }

    QPointer<QWidget> m_root;
    platform::FrameScheduler m_scheduler;
    platform::BinaryMessenger& m_messenger;
    QElapsedTimer m_paintTimer;
    // True from a paint event until the zero timer that judges it has run.
    bool m_measuring = false;
    // Set once a paint has passed the time check, and not cleared again.
    bool m_armed = false;
    bool m_sent = false;
};

} // namespace

void notifyLoadingCompleteAfterFirstFrame(QWidget* root, platform::BinaryMessenger& messenger)
{
    // With a null root nothing is created and "ready" is not sent. Each call makes a notice of its
    // own, so calling twice for one root would send the message twice.
    if (root) {
        new LoadingCompleteNotice(root, messenger);
    }
}

} // namespace mirt::shell
