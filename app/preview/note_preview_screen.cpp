/*
 * Hosts a rendered note with its toolbar, outline drawer and action menu, either as a page of its
 * own or beside an editor. Beside an editor, changed text goes through onEditorStateChanged to
 * m_live, which applies it to the page and then lets m_sync run a pending scroll sync. The page
 * reports back through its bridge: headings go to m_outline, scroll positions to m_sync.
 * Coroutines that touch the screen after a wait hold a QPointer and test it first. m_closed also
 * stops work on a floating preview that is hidden but not yet destroyed.
 */
#include "preview/note_preview_screen.h"

#include "analytics/analytics_service.h"
#include "core_bridge/core_lib.h"
#include "editor/note_editor_notifier.h"
#include "editor/note_editor_providers.h"
#include "editor/pdf_export_file_name.h"
#include "editor/preview_sync/preview_sync_providers.h"
#include "platform/clock.h"
#include "platform/frame_scheduler.h"
#include "platform/localized_text.h"
#include "platform/platform_service_providers.h"
#include "platform/provider_container.h"
#include "platform/readable_error.h"
#include "preview/note_preview_live_updater.h"
#include "preview/note_preview_outline.h"
#include "preview/note_preview_scroll_sync.h"
#include "preview/preview_outline_messages.h"
#include "preview/preview_outline_notifier.h"
#include "preview/preview_progress_dialog.h"
#include "preview/preview_page_bridge.h"
#include "preview/preview_page_scripts.h"
#include "preview/preview_web_content.h"
#include "preview/preview_web_page.h"
#include "preview/preview_web_view.h"
#include "preview/share_site_settings.h"
#include "preview/web_view_pool.h"
#include "ui_kit/app_alert_dialog.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_popup_menu.h"
#include "ui_kit/app_popup_menu_item.h"
#include "ui_kit/app_snack_bar.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_workspace_toolbar.h"
#include "ui_kit/horizontal_edge_drawer_scaffold.h"
#include "ui_kit/modal_overlay.h"
#include "ui_kit/route_page_app_bar.h"
#include "ui_kit/web/web_view_popup_menu_dismiss_coordinator.h"
#include "ui_kit/scaled_font.h"
#include "ui_kit/theme_binding.h"
#include "vesko/wire/errors.h"

#include <QApplication>
#include <QPointer>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QJsonArray>
#include <QShortcut>
#include <QJsonDocument>
#include <QLabel>
#include <QLoggingCategory>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

Q_LOGGING_CATEGORY(lcNotePreview, "mirt.preview.screen")

namespace mirt::preview {

namespace {

// Returns a button without a parent; context serves only to look up the theme, so the caller must
// place the button in a layout or parent it. The language callback keeps the two tip pointers
// rather than copies, so they must point to text that outlives the button, such as string
// literals.
QToolButton* previewToolButton(const QWidget* context, const QString& glyphText,
                               std::optional<ui_kit::AppIcon> icon, const char* tipEn,
                               const char* tipZh, const QString& objectName)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(context);
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    platform::followLanguage(button, [button, tipEn, tipZh] {
        button->setToolTip(platform::localized(tipEn, tipZh));
        // Reads back the tooltip set on the line before, so the two calls must stay in this order
        // for the accessible name to follow the language.
        button->setAccessibleName(button->toolTip());
    });
    button->setFixedSize(32, 32);
    if (icon) {
        QIcon glyph;
        glyph.addPixmap(ui_kit::AppIcons::icon(*icon, theme.scheme.onSurface, 20).pixmap(20),
                        QIcon::Normal);
        // The disabled state gets its own pixmap, the same colour at 38% opacity, instead of the
        // one Qt would derive from the normal icon.
        QColor dimmed = theme.scheme.onSurface;
        dimmed.setAlphaF(0.38f);
        glyph.addPixmap(ui_kit::AppIcons::icon(*icon, dimmed, 20).pixmap(20), QIcon::Disabled);
        button->setIcon(glyph);
        button->setIconSize(QSize(20, 20));
    } else {
        button->setText(glyphText);
    }
    return button;
}

// Turns text into a quoted JavaScript string literal by letting the JSON writer do the escaping.
// The text is wrapped in a one-element array and the brackets are cut off again: a"b becomes
// ["a\"b"] and then "a\"b". The result brings its own quotes, so a script template must not add
// any.
QString jsString(const QString& text)
{
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

} // namespace

// m_clock and m_container are initialised from m_services, so the header must declare m_services
// ahead of both. The body then creates the live updater and the scroll sync first, the bar and
// buttons next, and the web content and drawer after them, and connects the editor's signals last,
// when the objects their handlers use exist.
NotePreviewScreen::NotePreviewScreen(notes::NotePreviewArgs args, Services services, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)), m_services(std::move(services)),
      m_clock(m_services.clock ? m_services.clock : &m_services.container.read(platform::clockProvider)),
      m_container(&m_services.container), m_outline(std::make_unique<PreviewOutlineNotifier>()),
      m_frames(new platform::FrameScheduler(this, this))
{
    setObjectName(QStringLiteral("NotePreviewScreen"));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent != nullptr ? parent : this);
    m_brightness = theme.brightness;
    // This is the baseline for onEditorStateChanged: a change signal that brings the same text
    // does not schedule an update.
    m_lastEditorText = m_args.isEditorAttached ? editorText() : m_args.content;

    QPointer<NotePreviewScreen> guard(this);
    m_popupMenuDismiss = new ui_kit::WebViewPopupMenuDismissCoordinator(
        [guard] {
            // The menu may already be gone when the coordinator asks for it to be closed, so both
            // the screen and the menu are tested before the cast.
            if (guard && guard->m_openMenu)
                if (auto* menu = qobject_cast<ui_kit::AppPopupMenu*>(guard->m_openMenu.data()))
                    menu->closeMenu();
        },
        this);

    platform::ProviderContainer* container = &m_services.container;
    // The callbacks that write to the page call controller() at the time of each update, so a page
    // that replaces an earlier one gets the next update without a new updater. afterApplied uses
    // m_sync, which is created just below, so nothing may schedule an update before that.
    m_live = std::make_unique<NotePreviewLiveUpdater>(NotePreviewLiveUpdater::Services{
        .clock = *m_clock,
        .isMounted = [this] { return !m_closed; },
        .currentText = [this] { return editorText(); },
        .buildFragment =
            [this] {
                // A core supplied through the services wins over the shared one, and it is asked
                // for at each build rather than kept.
                core_bridge::CoreLibApi& core = m_services.core ? m_services.core() : core_bridge::coreApi();
                return core.tryBuildMarkdownPreviewFragment();
            },
        .latestContentHash = m_services.latestContentHash,
        .applyHtml = [this](QString html, QString token) {
            return PreviewPageScripts::applyPreviewHtml(controller(), std::move(html), std::move(token));
        },
        .applyPatch = [this](QVariantMap patch) {
            return PreviewPageScripts::applyPreviewPatch(controller(), std::move(patch));
        },
        .clearHtml =
            [this]() -> QCoro::Task<void> {
                (void)co_await evaluate(QStringLiteral("window.clearPreviewHtml && window.clearPreviewHtml()"));
            },
        .showError =
            [this](QString message) -> QCoro::Task<void> {
                (void)co_await evaluate(QStringLiteral("window.showPreviewError && window.showPreviewError(%1)")
                                            .arg(jsString(message)));
            },
        .setSourceLength =
            [this](int length) -> QCoro::Task<void> {
                (void)co_await evaluate(QStringLiteral("window.__veskoSourceUtf16Len = %1").arg(length));
            },
        .afterApplied = [this] { (void)m_sync->runPending(); },
    });
    // The sync gets its view of the screen through callbacks, so visibility, page and text are
    // read when it asks and not frozen here. The provider callbacks capture the container pointer
    // alone and look the notifier up on each call. isLiveTimerRunning needs m_live, which
    // therefore has to be created first.
    m_sync = std::make_unique<NotePreviewScrollSync>(NotePreviewScrollSync::Services{
        .clock = *m_clock,
        .isSyncEnabled = [this] { return isScrollSyncEnabled(); },
        .isMounted = [this] { return !m_closed; },
        .hasPage = [this] { return controller() != nullptr; },
        .currentText = [this] { return editorText(); },
        .isLiveTimerRunning = [this] { return m_live->isTimerRunning(); },
        .viewportPayload = [container] { return &container->read(editor::editorViewportSyncPayloadProvider); },
        .u16Top = [container] { return &container->read(editor::editorPreviewSyncU16TopProvider); },
        .toEditor = [container] { return &container->read(editor::previewToEditorScrollNotifierProvider); },
        .droveEditorAt = [container] { return &container->read(editor::previewDroveEditorAtProvider); },
        .openedTick = [container] { return &container->read(editor::previewPanelOpenedTickProvider); },
        .evaluate = [this](QString script) { return evaluate(std::move(script)); },
        .runAsync = [this](QString body) { return runAsync(std::move(body)); },
        .waitFrames = [this](int count) { return waitFrames(count); },
    });
    // Beside an editor the editor leads from the start: whatever the view reports before the
    // first sync is not where the reader is.
    if (m_args.isEditorAttached)
        m_sync->setPending();

    // Toolbar (wide) or app bar (narrow).
    const auto title = [] { return platform::localized("Preview", "预览"); };
    m_more = previewToolButton(this, QStringLiteral("⋮"), std::nullopt, "More Actions", "更多操作",
                               QStringLiteral("NotePreviewMore"));
    connect(m_more, &QToolButton::clicked, this, &NotePreviewScreen::openMoreMenu);
    m_outlineButton = previewToolButton(this, QStringLiteral("☰"), std::nullopt, "Outline", "大纲",
                                        QStringLiteral("NotePreviewOutlineButton"));
    connect(m_outlineButton, &QToolButton::clicked, this, &NotePreviewScreen::openOutline);
    // A back arrow needs somewhere to go and a page of its own: a docked or floating preview gets
    // none, even when goBack is set. The same flag decides whether Escape is bound below.
    const bool showBack = m_services.goBack && !m_args.isEditorAttached && !m_args.isFloating;
    QWidget* bar = nullptr;
    const QWidget* windowContext = parent != nullptr ? parent->window() : nullptr;
    // The bar is chosen once, from the width of the parent's window at construction; a later
    // resize does not swap it. A window exactly kWideMinWidth wide gets the toolbar, and so does a
    // screen built without a parent.
    const bool wide = windowContext == nullptr || windowContext->width() >= kWideMinWidth;
    if (wide) {
        QToolButton* back = nullptr;
        if (showBack) {
            back = previewToolButton(this, {}, ui_kit::AppIcon::arrowBack, "Back", "返回",
                                     QStringLiteral("NotePreviewBack"));
            connect(back, &QToolButton::clicked, this, [this] { m_services.goBack(); });
        }
        // The floating sheet carries the title in its own header.
        auto* titleLabel = new QLabel;
        if (!m_args.isFloating)
            platform::followLanguage(titleLabel, [titleLabel, title] { titleLabel->setText(title()); });
        titleLabel->setObjectName(QStringLiteral("NotePreviewTitle"));
        titleLabel->setFont(theme.font(ui_kit::AppTextRole::titleMedium));
        bar = new ui_kit::DesktopWorkspaceToolbar(back, titleLabel, {m_outlineButton, m_more});
    } else {
        ui_kit::RoutePageAppBarOptions options;
        options.actions = {m_outlineButton, m_more};
        options.automaticallyImplyLeading = showBack;
        if (showBack)
            options.onBack = [this] { m_services.goBack(); };
        // The container colour may be unset in a scheme, in which case the plain surface colour is
        // used.
        options.backgroundColor = theme.scheme.surfaceContainerHigh.isValid()
                                      ? theme.scheme.surfaceContainerHigh
                                      : theme.scheme.surface;
        auto* appBar = ui_kit::buildRoutePageAppBar(this, QString(), std::move(options));
        platform::followLanguage(appBar, [appBar, title] { appBar->setTitle(title()); });
        bar = appBar;
    }
    if (showBack) {
        // A page of its own: Escape goes back like its arrow, once the outline beside it is shut.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr,
                                     Qt::WidgetWithChildrenShortcut);
        connect(escape, &QShortcut::activated, this, [this] {
            // A drawer that is still moving counts as open: at a progress of 0.3 Escape closes it
            // and goes no further, and a press after it has shut goes back.
            if (m_scaffold != nullptr && m_scaffold->progress() > 0)
                m_scaffold->closeRight();
            else if (m_services.goBack)
                m_services.goBack();
        });
    }

    // The preview, its Back-to-top button and the outline drawer.
    WebViewPool& pool = WebViewPool::instance();
    const int key = pool.getWebViewKey();
    pool.addUse();
    // The callbacks handed to the content go through guard, so one that arrives after the screen
    // is destroyed does nothing.
    PreviewWebContent::Options options;
    options.markdown = m_args.content;
    options.isEditorAttached = m_args.isEditorAttached;
    options.brightness = m_brightness;
    options.webViewKey = key;
    options.core = m_services.core;
    options.clock = m_clock;
    options.opener = &m_services.container.read(platform::addressOpenerProvider);
    options.onWebViewCreated = [guard](PreviewWebPage* page) {
        if (guard)
            guard->onWebViewCreated(page);
    };
    // onLivePageReady starts the live updates, so a page of its own leaves it unset and keeps to
    // the markdown given in the options.
    if (m_args.isEditorAttached)
        options.onLivePageReady = [guard](PreviewWebPage* page) {
            if (guard)
                guard->onLivePageReady(page);
        };
    options.setShowBackToTop = [guard](bool show) {
        // A repeated report of the same state stops here, so the button is shown, hidden and
        // placed just when the state changes.
        if (!guard || guard->m_showBackToTop == show)
            return;
        guard->m_showBackToTop = show;
        guard->m_backToTop->setVisible(show);
        guard->placeBackToTop();
    };
    options.showError = [guard](const QString& message) {
        if (guard)
            guard->showErrorToast(message);
    };
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    m_content = new PreviewWebContent(std::move(options));
    bodyColumn->addWidget(m_content);
    m_backToTop = previewToolButton(this, QStringLiteral("↑"), std::nullopt, "Back to top", "回到顶部",
                                    QStringLiteral("NotePreviewBackToTop"));
    // The button becomes a child of body but not of its layout, so it floats over the page. Its
    // position is therefore up to placeBackToTop, which has to run again whenever the size may
    // have changed.
    m_backToTop->setParent(body);
    // The style below rounds the corners by 20px, half of this size, which makes the button a
    // circle; the two numbers have to change together.
    m_backToTop->setFixedSize(40, 40);
    ui_kit::ThemeBinding::bind(m_backToTop, [button = m_backToTop](const ui_kit::AppTheme& now) {
        button->setStyleSheet(
            QStringLiteral("QToolButton{border-radius:20px;background:%1;color:%2;font-size:18px;}")
                .arg(now.scheme.surfaceContainerHigh.isValid() ? now.scheme.surfaceContainerHigh.name()
                                                               : now.scheme.surface.name(),
                     now.scheme.onSurface.name()));
    });
    m_backToTop->hide();
    connect(m_backToTop, &QToolButton::clicked, this, &NotePreviewScreen::backToTop);

    m_scaffold = new ui_kit::HorizontalEdgeDrawerScaffold(body);
    // The drawer's two callbacks stay separate: the outline runs the first at once to scroll the
    // page, and the second one event-loop turn later to shut the drawer.
    m_scaffold->setRightDrawer(new NotePreviewOutline(
        *m_outline, [guard](int index) {
            if (guard)
                guard->handleOutlineItemTap(index);
        },
        [guard] {
            if (guard)
                guard->m_scaffold->closeRight();
        }));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(m_scaffold, 1);

    // syncButtons touches the menu and outline buttons, so it is connected after both exist. It is
    // also called once by hand below, since no change signal has set the initial state.
    connect(m_outline.get(), &platform::NotifierBase::changed, this, &NotePreviewScreen::syncButtons);
    if (m_args.isEditorAttached) {
        connect(&m_services.container.read(editor::noteEditorProvider), &platform::NotifierBase::changed,
                this, &NotePreviewScreen::onEditorStateChanged);
        connect(&m_services.container.read(editor::editorViewportSyncPayloadProvider),
                &platform::NotifierBase::changed, this, [this] { m_sync->onViewportPayloadChanged(); });
        connect(&m_services.container.read(editor::editorPreviewSyncU16TopProvider),
                &platform::NotifierBase::changed, this, [this] { m_sync->onTopOffsetChanged(); });
        if (!m_args.isFloating && m_services.desktopLayoutChanges != nullptr) {
            // The current state is recorded before the signal is connected, so a preview that is
            // already open is not taken for one that has just opened.
            m_lastPreviewOpen = m_services.isDesktopPreviewOpen && m_services.isDesktopPreviewOpen();
            connect(m_services.desktopLayoutChanges, &platform::NotifierBase::changed, this,
                    &NotePreviewScreen::onDesktopLayoutChanged);
        }
    }
    syncButtons();
    // With a known note id the share is looked up straight away. Otherwise the screen waits for
    // the editor to report an id and starts the same lookup from adoptEditorNoteId.
    if (m_args.noteId)
        (void)loadShare();
    else if (m_services.editorNoteId && m_services.editorNoteChanges != nullptr)
        connect(m_services.editorNoteChanges, &platform::NotifierBase::changed, this,
                &NotePreviewScreen::adoptEditorNoteId);

    // Reported once, after the first frame.
    m_frames->addPostFrameCallback([guard] {
        if (guard)
            analytics::AnalyticsService::instance().trackEvent(QStringLiteral("preview_open"));
    });
    // An open page takes a theme switch at once, without being built again.
    ui_kit::ThemeBinding::bind(this, [this](const ui_kit::AppTheme& now) {
        // A theme change that keeps the brightness, such as new colours within the dark theme,
        // does not reach the page from here.
        if (now.brightness == m_brightness)
            return;
        m_brightness = now.brightness;
        m_content->setBrightness(m_brightness);
    });
}

// m_closed is set first, so that callbacks asking isMounted during the teardown are told no, and
// the live updater is cancelled before its members go. The floating flag is lowered only if
// announceFloating raised it.
NotePreviewScreen::~NotePreviewScreen()
{
    m_closed = true;
    *m_alive = false;
    m_live->cancel();
    if (m_args.isFloating && m_floatingAnnounced)
        setFloatingActiveLater(false);
    // openMoreMenu creates the menu without a parent, so it is disposed of here explicitly.
    // Deletion is deferred because the menu may be in the middle of handling an event.
    if (m_openMenu)
        m_openMenu->deleteLater();
    hideLoadingDialog();
}

// Without a container the last text seen stands in, so callers get usable text even when the
// editor's state can no longer be read.
QString NotePreviewScreen::editorText() const
{
    if (!m_container)
        return m_lastEditorText;
    return m_container->read(editor::noteEditorProvider).state().content;
}

// Looks for the page in three places, in this order: the one reported by a callback, the one the
// content holds, and the one in the shared pool. The result can still be null, which is why the
// tap and scroll handlers test it before they do anything.
PreviewWebPage* NotePreviewScreen::controller() const
{
    if (m_controller)
        return m_controller;
    if (m_content != nullptr && m_content->page() != nullptr)
        return m_content->page();
    return WebViewPool::instance().controller();
}

// Decides whether editor and preview scroll together. A closed, hidden or stand-alone preview says
// no. A visible floating one says yes whatever the width, and a docked one says yes while the
// floating flag is up. Failing that, a docked preview needs both a window of at least
// kWideMinWidth and an open desktop preview panel.
bool NotePreviewScreen::isScrollSyncEnabled() const
{
    if (m_closed || !m_args.isEditorAttached || !isVisible())
        return false;
    if (m_args.isFloating)
        return true;
    if (m_container && m_container->read(editor::floatingEditorPreviewActiveProvider).state())
        return true;
    const int width = window() != nullptr ? window()->width() : this->width();
    return width >= kWideMinWidth && m_services.isDesktopPreviewOpen && m_services.isDesktopPreviewOpen();
}

// Takes over the new page and registers the handlers through which it reports headings and
// scrolling. A null page clears m_controller, after which controller() falls back to its other
// sources, and no handlers are registered.
void NotePreviewScreen::onWebViewCreated(PreviewWebPage* page)
{
    m_controller = page;
    if (page == nullptr)
        return;
    m_popupMenuDismiss->bindWebViewController(page);
    QPointer<NotePreviewScreen> guard(this);
    PreviewOutlineMessages::registerHandlers(
        *page->bridge(),
        {
            .updateItems =
                [guard](const std::optional<QList<PreviewOutlineItem>>& items) {
                    if (!guard)
                        return;
                    // A missing list and an empty one are different messages: no value clears the
                    // outline, while an empty list goes through updateItems like any other.
                    if (items)
                        guard->m_outline->updateItems(*items);
                    else
                        guard->m_outline->clear();
                },
            .updateActiveIndex =
                [guard](std::optional<int> index) {
                    if (guard)
                        guard->m_outline->updateActiveIndex(index);
                },
        });
    page->bridge()->addJavaScriptHandler(QStringLiteral("previewScrollKnot"), [guard](const QJsonValue& value) {
        // Testing guard alone is not enough: a floating preview that was put away is closed but
        // still exists, and its page can go on sending scroll reports.
        if (guard && !guard->m_closed)
            guard->m_sync->onScrollKnot(value);
    });
    page->bridge()->addJavaScriptHandler(QStringLiteral("previewScrollAnchor"), [guard](const QJsonValue& value) {
        if (guard && !guard->m_closed)
            guard->m_sync->onScrollAnchor(value);
    });
}

// The sync is marked pending before the text is scheduled, because m_live calls runPending once
// the text is applied and must find the request there. The text is stored first as well, so an
// editor signal carrying the same text does not schedule it twice.
void NotePreviewScreen::onLivePageReady(PreviewWebPage* page)
{
    if (m_closed)
        return;
    m_controller = page;
    m_popupMenuDismiss->bindWebViewController(page);
    m_sync->setPending();
    m_lastEditorText = editorText();
    m_live->schedule(m_lastEditorText);
}

// The editor's state holds more than the text, the title for one, so a signal that leaves the
// content as it was ends here without a new render.
void NotePreviewScreen::onEditorStateChanged()
{
    if (m_closed)
        return;
    const QString text = editorText();
    if (text == m_lastEditorText)
        return;
    m_lastEditorText = text;
    m_live->schedule(text);
}

// Acts on the step from closed to open alone. The new state is stored before the early return, so
// a close is remembered too: for open, closed, open, the last signal counts as an opening again.
void NotePreviewScreen::onDesktopLayoutChanged()
{
    const bool open = m_services.isDesktopPreviewOpen && m_services.isDesktopPreviewOpen();
    const bool opened = open && !m_lastPreviewOpen;
    m_lastPreviewOpen = open;
    if (!opened || m_closed)
        return;
    m_sync->setPending();
    QPointer<NotePreviewScreen> guard(this);
    // The tick waits for the next event-loop turn, so it does not change another provider while
    // the layout notifier is still delivering its signal.
    QTimer::singleShot(0, this, [guard] {
        if (guard && guard->m_container)
            guard->m_container->read(editor::previewPanelOpenedTickProvider).tick();
    });
    // The pending sync runs after a frame, when the newly opened panel has had a chance to be laid
    // out.
    m_frames->addPostFrameCallback([guard] {
        if (guard)
            (void)guard->m_sync->runPending();
    });
}

// Runs on each show event but does its work once, as m_floatingAnnounced stays set. It gives a
// floating preview the steps a docked one takes when its panel opens: mark a sync pending, tick,
// and run the sync after a frame. On top of that it raises the floating flag.
void NotePreviewScreen::announceFloating()
{
    if (m_closed || !m_args.isFloating || !m_args.isEditorAttached || m_floatingAnnounced)
        return;
    m_floatingAnnounced = true;
    m_sync->setPending();
    setFloatingActiveLater(true);
    QPointer<NotePreviewScreen> guard(this);
    QTimer::singleShot(0, this, [guard] {
        if (guard && guard->m_container)
            guard->m_container->read(editor::previewPanelOpenedTickProvider).tick();
    });
    m_frames->addPostFrameCallback([guard] {
        if (guard)
            (void)guard->m_sync->runPending();
    });
}

// The posted call is tied to the container and not to the screen, because the destructor uses it
// too: by the time the timer fires the screen is gone, yet the flag still has to be lowered.
void NotePreviewScreen::setFloatingActiveLater(bool active)
{
    QPointer<platform::ProviderContainer> container = m_container;
    QTimer::singleShot(0, container.data(), [container, active] {
        if (container)
            container->read(editor::floatingEditorPreviewActiveProvider).setActive(active);
    });
}

void NotePreviewScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    announceFloating();
    placeBackToTop();
    if (m_args.isEditorAttached || m_args.isFloating || !m_services.goBack)
        return;
    // A page of its own takes the keyboard from the page it covers, so that Escape and the
    // application's chords reach it before anything is clicked.
    QTimer::singleShot(0, this, [self = QPointer<NotePreviewScreen>(this)] {
        if (!self || !self->isVisible())
            return;
        const QWidget* focus = QApplication::focusWidget();
        // Focus is taken when nothing has it, when its holder is hidden, or when the holder is in
        // this window but outside this screen. A visible widget in another window, such as a
        // dialog, keeps it, and so does one inside the screen itself.
        if (focus == nullptr || !focus->isVisible() ||
            (focus->window() == self->window() && !self->isAncestorOf(focus)))
            self->setFocus(Qt::OtherFocusReason);
    });
}

void NotePreviewScreen::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A docked or stand-alone preview passes through unchanged, so it can be hidden and shown
    // again. The test of m_closed keeps a second hide from repeating the steps.
    if (m_args.isFloating && m_floatingAnnounced && !m_closed) {
        // A floating preview put away counts as closed.
        m_closed = true;
        m_live->cancel();
        setFloatingActiveLater(false);
    }
}

void NotePreviewScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The right edge zone is a quarter of the width: a screen 1200 wide gets 300. The scaffold is
    // tested because a resize can arrive before it has been created.
    if (m_scaffold != nullptr)
        m_scaffold->setRightEdgeWidth(width() / 4.0);
    placeBackToTop();
}

// Puts the button 16 pixels from the right and bottom edges of the widget it floats over. For a
// host of 800 by 600 and a button of 40 by 40 that is x = 800 - 40 - 16 = 744 and y = 600 - 40 -
// 16 = 544.
void NotePreviewScreen::placeBackToTop()
{
    if (m_backToTop == nullptr || m_backToTop->parentWidget() == nullptr)
        return;
    const QWidget* host = m_backToTop->parentWidget();
    m_backToTop->move(host->width() - m_backToTop->width() - 16,
                      host->height() - m_backToTop->height() - 16);
    // The button shares its parent with the web content, so it has to be lifted to the top to stay
    // visible and clickable.
    m_backToTop->raise();
}

// Call this after each change of m_capturing, which has no signal of its own. The outline button
// disappears when the page has no headings, while a running capture merely disables it.
void NotePreviewScreen::syncButtons()
{
    m_more->setEnabled(!m_capturing);
    m_outlineButton->setVisible(!m_outline->state().items.isEmpty());
    m_outlineButton->setEnabled(!m_capturing);
}

// Gives two actions without a note id, three with an id but no share, and six once a share exists.
// openMoreMenu makes the same choice in its own branches, so a new action has to be added in both
// places.
QList<NotePreviewScreen::MoreAction> NotePreviewScreen::moreActions() const
{
    QList<MoreAction> actions{MoreAction::exportPdf, MoreAction::screenshot};
    if (!m_args.noteId)
        return actions;
    if (!m_share)
        return actions << MoreAction::pavrinShare;
    return actions << MoreAction::pavrinView << MoreAction::pavrinCopyLink << MoreAction::pavrinUpdate
                   << MoreAction::pavrinDelete;
}

// Builds the menu anew each time it is opened, so its entries follow the current note id and
// share. Each entry carries its MoreAction as an int, which the triggered handler turns back into
// the enum for runMoreAction.
void NotePreviewScreen::openMoreMenu()
{
    if (m_capturing)
        return;
    auto* menu = new ui_kit::AppPopupMenu;
    menu->setObjectName(QStringLiteral("NotePreviewMoreMenu"));
    menu->addItem(ui_kit::buildIconTextMenuItem(this, ui_kit::AppIcon::note,
                                                platform::localized("PDF & Print", "PDF & 打印"),
                                                QVariant::fromValue(int(MoreAction::exportPdf))));
    menu->addItem(ui_kit::buildIconTextMenuItem(this, ui_kit::AppIcon::camera,
                                                platform::localized("Screenshot", "截图"),
                                                QVariant::fromValue(int(MoreAction::screenshot)),
                                                bool(m_services.captureScreenshot)));
    if (m_args.noteId) {
        const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
        auto* caption = new QLabel(shareSiteName());
        caption->setObjectName(QStringLiteral("NotePreviewShareCaption"));
        // The site name comes from settings, so it is shown as plain text; otherwise QLabel could
        // take markup in it for rich text.
        caption->setTextFormat(Qt::PlainText);
        caption->setFont(ui_kit::scaledFont(caption->font(), 0.85));
        QPalette palette = caption->palette();
        palette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant.isValid()
                                                   ? theme.scheme.onSurfaceVariant
                                                   : QColor(Qt::gray));
        caption->setPalette(palette);
        caption->setContentsMargins(12, 4, 12, 0);
        menu->addItem(ui_kit::appPopupMenuItem(this, caption));
        const auto entry = [this, menu](ui_kit::AppIcon icon, const QString& label, MoreAction action,
                                        std::optional<QColor> color = {}) {
            menu->addItem(ui_kit::buildIconTextMenuItem(this, icon, label, QVariant::fromValue(int(action)),
                                                        true, color));
        };
        if (!m_share) {
            entry(ui_kit::AppIcon::arrowForward, platform::localized("Create share", "创建分享"),
                  MoreAction::pavrinShare);
        } else {
            entry(ui_kit::AppIcon::openInBrowser, platform::localized("View share", "查看分享"),
                  MoreAction::pavrinView);
            entry(ui_kit::AppIcon::link, platform::localized("Copy share link", "复制分享链接"),
                  MoreAction::pavrinCopyLink);
            entry(ui_kit::AppIcon::refresh, platform::localized("Update share", "更新分享"),
                  MoreAction::pavrinUpdate);
            entry(ui_kit::AppIcon::deleteOutline, platform::localized("Delete share", "删除分享"),
                  MoreAction::pavrinDelete, theme.scheme.error);
        }
    }
    // The coordinator hears that the menu is closed before the action runs, so an action that
    // opens a dialog or leaves the screen starts with that settled. The closed signal below covers
    // a menu dismissed without a choice.
    connect(menu, &ui_kit::AppPopupMenu::triggered, this, [this](const QVariant& value) {
        m_popupMenuDismiss->onPopupMenuClosed();
        runMoreAction(MoreAction(value.toInt()));
    });
    connect(menu, &ui_kit::AppPopupMenu::closed, this, [this] { m_popupMenuDismiss->onPopupMenuClosed(); });
    // m_openMenu is set before the coordinator is told, since its dismiss callback finds the menu
    // through this member.
    m_openMenu = menu;
    m_popupMenuDismiss->onPopupMenuOpened();
    // The anchor is the button's lower right corner, and the menu's width is subtracted so that
    // the right edges line up: with the corner at x = 900 and a menu 220 wide, the menu starts at
    // 680.
    const QPoint anchor = m_more->mapToGlobal(QPoint(m_more->width(), m_more->height()));
    menu->popup(this, anchor - QPoint(menu->sizeHint().width(), 0));
}

// The coroutine actions are started and their tasks dropped. A QCoro task runs at once and goes on
// without an owner, so those methods have to catch their own errors and watch for the screen's
// end. Creating and updating a share are the same request.
void NotePreviewScreen::runMoreAction(MoreAction action)
{
    switch (action) {
    case MoreAction::exportPdf:
        exportPdf();
        break;
    case MoreAction::screenshot:
        (void)takeScreenshot();
        break;
    case MoreAction::pavrinShare:
    case MoreAction::pavrinUpdate:
        (void)shareNote();
        break;
    case MoreAction::pavrinView:
        viewShare();
        break;
    case MoreAction::pavrinCopyLink:
        copyShareLink();
        break;
    case MoreAction::pavrinDelete:
        (void)deleteShare();
        break;
    }
}

void NotePreviewScreen::exportPdf()
{
    if (!m_services.openPdfExport)
        return;
    // The text is taken at the moment of the request, so an export from beside an editor contains
    // edits the page may not show yet.
    const QString markdown = currentMarkdown();
    m_services.openPdfExport(
        PdfExportArgs{markdown, editor::pdfExportFileName(QDateTime::currentDateTime())});
}

// m_capturing keeps a second capture from starting and disables both buttons until this one ends.
// Once the capture has been awaited the screen may be gone, so members may be touched again only
// after guard has been tested.
QCoro::Task<void> NotePreviewScreen::takeScreenshot()
{
    if (m_capturing || !m_services.captureScreenshot)
        co_return;
    QPointer<NotePreviewScreen> guard(this);
    m_capturing = true;
    syncButtons();
    showLoadingDialog(platform::localized("Generating screenshot...", "正在生成截图..."));
    try {
        co_await m_services.captureScreenshot(*this);
    } catch (const std::exception& error) {
        qCWarning(lcNotePreview) << "screenshot failed:" << error.what();
        if (guard)
            guard->showErrorToast(platform::localized("Screenshot failed: ", "截图失败: ") +
                                  QString::fromUtf8(error.what()));
    }
    // A closed screen took its dialog along.
    if (!guard)
        co_return;
    hideLoadingDialog();
    m_capturing = false;
    syncButtons();
}

QString NotePreviewScreen::currentMarkdown() const
{
    return m_args.isEditorAttached ? editorText() : m_args.content;
}

// Beside an editor the title comes from the editor's live state, so a rename made after the
// preview was opened is picked up.
QString NotePreviewScreen::currentTitle() const
{
    if (m_args.isEditorAttached && m_container)
        return m_container->read(editor::noteEditorProvider).state().title;
    return m_args.title;
}

void NotePreviewScreen::openOutline()
{
    if (!m_capturing)
        m_scaffold->openRight();
}

void NotePreviewScreen::handleOutlineItemTap(int index)
{
    if (controller() == nullptr)
        return;
    // The mark is set before the script runs, so it is in place by the time the page reports the
    // scrolling that the script causes.
    m_sync->markDroveEditor();
    // The coroutine below is a lambda without captures, and what it needs is passed as parameters.
    // Parameters are copied into the coroutine's frame, whereas captures would live in the lambda
    // object, which is destroyed at the end of this statement while the script may still be
    // running.
    QPointer<NotePreviewScreen> guard(this);
    (void)[](QPointer<NotePreviewScreen> screen, int index) -> QCoro::Task<void> {
        if (!screen)
            co_return;
        try {
            (void)co_await screen->evaluate(
                QStringLiteral("window.scrollToHeading && window.scrollToHeading(%1);").arg(index));
            // The tapped heading is marked active as soon as the script returns, without waiting
            // for the page to report it.
            if (screen)
                screen->m_outline->updateActiveIndex(index);
        } catch (const std::exception& error) {
            qCWarning(lcNotePreview) << "scrolling to the heading failed:" << error.what();
        }
    }(guard, index);
}

void NotePreviewScreen::backToTop()
{
    if (controller() == nullptr)
        return;
    m_sync->markDroveEditor();
    const bool synced = m_args.isEditorAttached && isScrollSyncEnabled();
    if (synced && m_container)
        m_container->read(editor::previewToEditorScrollNotifierProvider).requestEdge(editor::PreviewSyncEdge::top);
    const QString script =
        synced ? QStringLiteral("window.syncPreviewScrollEdge && window.syncPreviewScrollEdge('top')")
               : QStringLiteral("(window.veskoWithPreviewProgrammaticScroll || function (f) { f(); })"
                                "(function () { window.scrollTo({top: 0, behavior: 'auto'}); })");
    (void)[](QPointer<NotePreviewScreen> screen, QString script) -> QCoro::Task<void> {
        if (!screen)
            co_return;
        try {
            (void)co_await screen->evaluate(script);
        } catch (...) {
            // The button stays; the next press tries again.
        }
    }(QPointer<NotePreviewScreen>(this), script);
}

void NotePreviewScreen::showErrorToast(const QString& text)
{
    if (m_closed)
        return;
    ui_kit::AppSnackBar::show(window(), text, ui_kit::AppSnackBar::Tint::error, std::chrono::seconds(3));
}

core_bridge::CoreLibApi& NotePreviewScreen::coreApi() const
{
    return m_services.core ? m_services.core() : core_bridge::coreApi();
}

QString NotePreviewScreen::shareSiteName() const
{
    return ShareSiteSettings::siteName(m_services.documentsRoot ? m_services.documentsRoot() : QString());
}

void NotePreviewScreen::setShare(std::optional<core_bridge::ShareResult> share)
{
    m_share = std::move(share);
    emit shareChanged();
}

// Waits for the first usable id from the editor; an empty or blank one, such as two spaces, is
// ignored and the wait goes on. After that the signal is disconnected, so this screen stays with
// the note it adopted.
void NotePreviewScreen::adoptEditorNoteId()
{
    if (m_args.noteId || m_closed || !m_services.editorNoteId)
        return;
    const std::optional<QString> id = m_services.editorNoteId();
    if (!id || id->trimmed().isEmpty())
        return;
    m_args.noteId = id;
    if (m_services.editorNoteChanges != nullptr)
        disconnect(m_services.editorNoteChanges, &platform::NotifierBase::changed, this,
                   &NotePreviewScreen::adoptEditorNoteId);
    (void)loadShare();
}

// Requires m_args.noteId to be set, which both callers check. A failed lookup is just logged:
// m_share stays as it was, and with no share the menu offers to create one.
QCoro::Task<void> NotePreviewScreen::loadShare()
{
    QPointer<NotePreviewScreen> guard(this);
    // The id is copied into the coroutine's frame, so it outlasts the screen if that is destroyed
    // during the request.
    const QString noteId = *m_args.noteId;
    try {
        std::optional<core_bridge::ShareResult> found = co_await coreApi().pavrinShareGet(noteId);
        if (guard && !guard->m_closed)
            guard->setShare(std::move(found));
    } catch (const std::exception& error) {
        qCWarning(lcNotePreview) << "looking up the note's share failed:" << error.what();
    }
}

// Serves both creating and updating a share. On success the dialog is closed, the share stored and
// its page opened, in that order; on failure the share known so far is kept and the error shown. A
// screen that closed during the request does none of this.
QCoro::Task<void> NotePreviewScreen::shareNote()
{
    if (!m_args.noteId || m_closed)
        co_return;
    QPointer<NotePreviewScreen> guard(this);
    showLoadingDialog(platform::localized("Sharing to Pavrin...", "正在分享到 Pavrin..."));
    const QString root = m_services.documentsRoot ? m_services.documentsRoot() : QString();
    const QString noteId = *m_args.noteId;
    QString failure;
    try {
        core_bridge::ShareResult made = co_await coreApi().pavrinSharePost(root, noteId);
        if (!guard || guard->m_closed)
            co_return;
        guard->hideLoadingDialog();
        // The result is copied rather than moved, because its address is still needed on the next
        // line.
        guard->setShare(made);
        guard->openWebBrowser(made.shareUrl);
        co_return;
    } catch (const std::exception& error) {
        qCWarning(lcNotePreview) << "sharing the note failed:" << error.what();
        failure = platform::readableError(error);
    }
    if (!guard || guard->m_closed)
        co_return;
    guard->hideLoadingDialog();
    guard->showErrorToast(platform::localized("Share failed: ", "分享失败: ") + failure);
}

void NotePreviewScreen::viewShare()
{
    if (m_share)
        openWebBrowser(m_share->shareUrl);
}

void NotePreviewScreen::copyShareLink()
{
    if (!m_share)
        return;
    QGuiApplication::clipboard()->setText(m_share->shareUrl);
    if (!m_closed)
        ui_kit::AppSnackBar::show(window(), platform::localized("URL copied", "链接已复制"));
}

// Waits twice, for the answer and for the request, and the screen can go away during either, so
// from the first wait on everything goes through guard. The local share is cleared only after the
// request has succeeded; a failure leaves the menu entries as they were.
QCoro::Task<void> NotePreviewScreen::deleteShare()
{
    if (!m_args.noteId || m_closed)
        co_return;
    QPointer<NotePreviewScreen> guard(this);
    const QString site = shareSiteName();
    const QString answer = co_await ui_kit::AppAlertDialog::ask(
        this, platform::localized("Delete Pavrin share?", "删除 Pavrin 分享？"),
        platform::localized(QStringLiteral("This note will no longer be shared on %1.").arg(site),
                            QStringLiteral("该笔记将不再在 %1 上分享。").arg(site)),
        {ui_kit::AppAlertAction{QStringLiteral("cancel"), platform::localized("Cancel", "取消")},
         ui_kit::AppAlertAction{QStringLiteral("delete"), platform::localized("Delete", "删除"),
                                ui_kit::AppAlertActionStyle::danger}});
    // Anything but the exact id of the delete button counts as a refusal, so a new or renamed
    // button id has to be matched here.
    if (!guard || guard->m_closed || answer != QLatin1String("delete"))
        co_return;
    const QString noteId = *guard->m_args.noteId;
    QString failure;
    try {
        co_await guard->coreApi().pavrinShareDelete(noteId);
        if (!guard || guard->m_closed)
            co_return;
        guard->setShare(std::nullopt);
        ui_kit::AppSnackBar::show(guard->window(), platform::localized("Share deleted", "已删除分享"));
        co_return;
    } catch (const std::exception& error) {
        qCWarning(lcNotePreview) << "deleting the note's share failed:" << error.what();
        failure = platform::readableError(error);
    }
    if (guard && !guard->m_closed)
        guard->showErrorToast(platform::localized("Delete share failed: ", "删除分享失败: ") + failure);
}

// A dialog that is already closing counts as none, so a new one can be opened while the old one is
// still going away.
ui_kit::ModalOverlay* NotePreviewScreen::loadingDialog() const
{
    return m_loadingDialog && !m_loadingDialog->isClosing() ? m_loadingDialog.data() : nullptr;
}

void NotePreviewScreen::showLoadingDialog(const QString& message)
{
    if (loadingDialog() != nullptr)
        return; // one at a time per screen
    m_loadingDialog = PreviewProgressDialog::open(this, message);
}

void NotePreviewScreen::hideLoadingDialog()
{
    // Only the dialog this screen opened: whatever else is on top stays.
    if (m_loadingDialog && !m_loadingDialog->isClosing())
        m_loadingDialog->close();
    // Forgetting the dialog makes a repeated call harmless, such as the one from the destructor
    // after a job has already hidden it.
    m_loadingDialog.clear();
}

void NotePreviewScreen::openWebBrowser(const QString& url)
{
    if (!m_closed && m_services.openWebBrowser)
        m_services.openWebBrowser(url);
}

// The script is taken by value because a coroutine's reference parameter could dangle once the
// caller has moved on. The page is looked up when the call starts, so a later replacement does not
// affect a script already sent.
QCoro::Task<QVariant> NotePreviewScreen::evaluate(QString script)
{
    co_return co_await PreviewPageScripts::evaluate(controller(), std::move(script));
}

QCoro::Task<void> NotePreviewScreen::runAsync(QString body, QVariantMap arguments)
{
    co_await PreviewPageScripts::runPreviewWebViewJsAsync(controller(), std::move(body), std::move(arguments));
}

// Waits for count frames one after the other and stops early if the screen is destroyed in
// between. The guard is tested before each use of m_frames, and a count of zero returns without
// waiting.
QCoro::Task<void> NotePreviewScreen::waitFrames(int count)
{
    QPointer<NotePreviewScreen> guard(this);
    for (int i = 0; i < count && guard; ++i)
        co_await guard->m_frames->nextFrame();
}

} // namespace mirt::preview
