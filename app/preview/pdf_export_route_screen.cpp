/*
 * Runs a PDF export as a screen with three phases: working, error and preview. The first show
 * schedules bootstrapAndRender(), which takes the stored settings and enters startRender(); Retry
 * and confirmed options enter it again. startRender() awaits the injected renderer and moves on
 * through setPhase(), which swaps the stacked view and adjusts the bar. Rendering and the options
 * dialog both suspend, so the code after them checks that the screen still exists, and a
 * generation counter drops the outcome of a superseded render.
 */
#include "preview/pdf_export_route_screen.h"

#include "analytics/analytics_service.h"
#include "editor/pdf_export_file_name.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/readable_error.h"
#include "preview/pdf_export_settings_notifier.h"
#include "preview/pdf_preview_screen.h"
#include "preview/pdf_state_error.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/route_page_app_bar.h"
#include "ui_kit/scaled_font.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

MIRT_LOGGING_CATEGORY(lcPdfExport, "mirt.preview.pdf_export")

namespace mirt::preview {

namespace {

using platform::localized;

QToolButton* routeAction(const QIcon& icon, const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(icon);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

PdfExportRouteScreen::PdfExportRouteScreen(PdfExportArgs args,
                                           PdfExportRouteDependencies dependencies,
                                           QWidget* parent)
    : QWidget(parent), m_args(std::move(args)), m_deps(std::move(dependencies)),
      m_settings(PdfExportSettings::defaults())
{
    // Lets the screen itself hold the keyboard focus, which showEvent() requests so that Escape
    // reaches keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    m_optionsButton = routeAction(ui_kit::AppIcons::icon(ui_kit::AppIcon::settings, theme.scheme.onSurface),
                                  localized("Options", "修改选项"), this);
    m_saveButton = routeAction(QIcon::fromTheme(QStringLiteral("document-save"),
                                                style()->standardIcon(QStyle::SP_DialogSaveButton)),
                               localized("Save", "保存"), this);
    m_printButton = routeAction(QIcon::fromTheme(QStringLiteral("document-print"),
                                                 style()->standardIcon(QStyle::SP_FileIcon)),
                                localized("Print", "打印"), this);
    connect(m_optionsButton, &QToolButton::clicked, this, [this] { openOptionsModal(); });
    // The preview is replaced on each render, so the handlers of Save and Print look it up at the
    // click instead of capturing it, and do nothing while there is none.
    connect(m_saveButton, &QToolButton::clicked, this, [this] {
        if (m_preview) m_preview->handleSave();
    });
    connect(m_printButton, &QToolButton::clicked, this, [this] {
        if (m_preview) m_preview->handlePrint();
    });

    ui_kit::RoutePageAppBarOptions barOptions;
    barOptions.actions = {m_optionsButton, m_saveButton, m_printButton};
    barOptions.onBack = [this] {
        if (m_deps.goBack) m_deps.goBack();
    };
    m_appBar = ui_kit::buildRoutePageAppBar(this, localized("Export PDF", "导出 PDF"), barOptions);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_appBar);
    auto* bodyHost = new QWidget(this);
    m_body = new QStackedLayout(bodyHost);
    column->addWidget(bodyHost, 1);

    m_workingView = new QWidget(bodyHost);
    auto* working = new QVBoxLayout(m_workingView);
    working->addStretch();
    auto* ring = new ui_kit::AppProgressRing(36, 3, m_workingView);
    working->addWidget(ring, 0, Qt::AlignHCenter);
    auto* workingText = new QLabel(localized("Generating PDF...", "正在生成 PDF..."), m_workingView);
    workingText->setObjectName(QStringLiteral("pdfWorkingText"));
    workingText->setAlignment(Qt::AlignCenter);
    working->addWidget(workingText);
    working->addStretch();
    m_body->addWidget(m_workingView);

    m_errorView = new QWidget(bodyHost);
    auto* error = new QVBoxLayout(m_errorView);
    error->addStretch();
    auto* icon = new QLabel(m_errorView);
    icon->setPixmap(ui_kit::AppIcons::icon(ui_kit::AppIcon::error, theme.scheme.error, 48).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    error->addWidget(icon);
    auto* heading = new QLabel(localized("Generation failed", "生成失败"), m_errorView);
    heading->setAlignment(Qt::AlignCenter);
    QFont headingFont = ui_kit::scaledFont(heading->font(), 1.3);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    error->addWidget(heading);
    m_errorText = new QLabel(m_errorView);
    m_errorText->setObjectName(QStringLiteral("pdfErrorText"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    error->addWidget(m_errorText);
    auto* retry = new QPushButton(ui_kit::AppIcons::icon(ui_kit::AppIcon::refresh, theme.scheme.onPrimary),
                                  localized("Retry", "重试"), m_errorView);
    retry->setObjectName(QStringLiteral("pdfRetry"));
    // The returned task is dropped on purpose-neutral terms: a QCoro coroutine starts at the call
    // and keeps running without an owner.
    connect(retry, &QPushButton::clicked, this, [this] { startRender(); });
    error->addWidget(retry, 0, Qt::AlignHCenter);
    error->addStretch();
    m_body->addWidget(m_errorView);

    // Comes last because setPhase() uses the bar, the buttons and the stacked views. Rendering
    // does not start here but after the first show.
    setPhase(Phase::working);
}

PdfExportRouteScreen::~PdfExportRouteScreen() = default;

PdfPreviewScreen* PdfExportRouteScreen::previewScreen() const
{
    return m_preview;
}

// An empty suggested name is replaced at the time of the call, so the time in it is that of the
// opening preview and not that of the screen's creation.
QString PdfExportRouteScreen::defaultFileName() const
{
    return m_args.fileName.isEmpty() ? editor::pdfExportFileName(QDateTime::currentDateTime())
                                     : m_args.fileName;
}

void PdfExportRouteScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setFocus();
    // A widget gets a show event each time it is shown again; the flag keeps a later one from
    // starting another render, while the focus is taken every time.
    if (!m_bootstrapped) {
        m_bootstrapped = true;
        // After the first frame: the working view is on screen before the core is asked.
        QTimer::singleShot(0, this, [this] { bootstrapAndRender(); });
    }
}

void PdfExportRouteScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // The callbacks are optional, so each is tested before use. Escape is accepted even when
        // there is nowhere to go back to, and so does not travel on to a parent widget.
        if (m_deps.canGoBack && m_deps.canGoBack() && m_deps.goBack) {
            m_deps.goBack();
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The stored settings are read once, here. Later renders use m_settings, which openOptionsModal()
// replaces; without a settings holder the defaults from the constructor stay in force.
QCoro::Task<void> PdfExportRouteScreen::bootstrapAndRender()
{
    if (m_deps.settings) {
        m_settings = m_deps.settings->settings();
    }
    co_await startRender();
}

// Switches the title, the buttons and the visible view together. The data must be in place before
// the call: m_errorMessage for the error phase and m_pdfPath for the preview phase.
void PdfExportRouteScreen::setPhase(Phase phase)
{
    m_phase = phase;
    m_appBar->setTitle(phase == Phase::preview ? localized("PDF Preview", "PDF 预览")
                                               : localized("Export PDF", "导出 PDF"));
    m_saveButton->setVisible(phase == Phase::preview);
    m_printButton->setVisible(phase == Phase::preview);
    switch (phase) {
    case Phase::working:
        // Going back to work discards the old preview. deleteLater() postpones its destruction to
        // the event loop, so code of the preview that is still on the stack can finish, and the
        // cleared pointer disarms Save and Print at once.
        if (m_preview) {
            m_body->removeWidget(m_preview);
            m_preview->deleteLater();
            m_preview = nullptr;
        }
        m_body->setCurrentWidget(m_workingView);
        break;
    case Phase::error:
        m_errorText->setText(m_errorMessage.value_or(QString()));
        m_body->setCurrentWidget(m_errorView);
        break;
    case Phase::preview:
        if (m_deps.dialogs && m_pdfPath) {
            // Relies on a working phase having come before, which removed the previous preview;
            // startRender() keeps this order.
            m_preview = new PdfPreviewScreen(*m_pdfPath, defaultFileName(), *m_deps.dialogs);
            m_body->addWidget(m_preview);
            m_body->setCurrentWidget(m_preview);
        }
        break;
    }
}

// One render from start to finish. Failures of any step below, from a refused page size to a
// missing output file, are thrown as exceptions and meet in the one handler at the end.
QCoro::Task<void> PdfExportRouteScreen::startRender()
{
    QPointer<PdfExportRouteScreen> self(this);
    // Identifies this run. If options are confirmed while run 1 is still waiting, run 2 raises the
    // counter to 2, and run 1 finds 2 instead of 1 on its return and leaves the screen alone.
    const int generation = ++m_renderGeneration;
    m_errorMessage.reset();
    setPhase(Phase::working);
    // A copy, because m_settings may be replaced during the wait; the page size reported
    // afterwards is then still the one rendered.
    const PdfExportSettings settings = m_settings;
    analytics::AnalyticsService* analytics = m_deps.analytics;
    try {
        // Stored settings may have been edited by hand: a page the options page would refuse
        // never reaches the core.
        if (const auto problem = settings.validateCustomPage()) {
            throw std::runtime_error(PdfExportSettings::customPageProblemMessage(*problem).toStdString());
        }
        const QString language = m_deps.languageTag ? m_deps.languageTag() : QStringLiteral("en");
        const std::optional<QString> font = m_deps.previewFontId ? m_deps.previewFontId() : std::nullopt;
        const QString root = m_deps.documentsPath ? m_deps.documentsPath() : QString();
        if (!m_deps.render) {
            throw std::runtime_error("the PDF renderer is not available");
        }
        const auto result = co_await m_deps.render(root, m_args.markdown,
                                                   settings.toBridgeOptions(language, font));
        // The order matters: the member may be read only once self has shown that the screen still
        // exists.
        if (!self || m_renderGeneration != generation) {
            co_return;
        }
        // A returned path is not taken as success by itself; without a file there, the run ends in
        // the error view instead of opening a preview.
        if (!QFileInfo::exists(result.path)) {
            throw PdfStateError(QStringLiteral("PDF not found: ") + result.path);
        }
        m_pdfPath = result.path;
        setPhase(Phase::preview);
        if (analytics) {
            analytics->trackEvent(QStringLiteral("pdf_preview_open"),
                                  {{QStringLiteral("page_size"),
                                    pdfExportPagePresetText(settings.pagePreset())}});
        }
    } catch (const std::exception& error) {
        // The text is copied out and logged before the screen is checked, which uses no member, so
        // a failure is recorded even after the user has left.
        const QString text = QString::fromUtf8(error.what());
        qCWarning(lcPdfExport) << "PDF export failed:" << text;
        if (!self) {
            co_return;
        }
        // A superseded run still counts as a failure in analytics, but the generation test below
        // keeps it from replacing the view of the newer run.
        if (analytics) {
            analytics->trackFailure(QStringLiteral("pdf_export_fail"), {}, std::current_exception(),
                                    text);
        }
        if (m_renderGeneration == generation) {
            // Set before setPhase(), which copies it into the label. The user sees the readable
            // form, while the log keeps the raw text.
            m_errorMessage = platform::readableError(text);
            setPhase(Phase::error);
        }
    }
}

QCoro::Task<void> PdfExportRouteScreen::openOptionsModal()
{
    if (!m_deps.openOptions) {
        co_return;
    }
    // The user may leave while the dialog is open, so the screen can be gone when the wait ends. A
    // cancelled dialog gives none, and the current preview or running render carries on.
    QPointer<PdfExportRouteScreen> self(this);
    const std::optional<PdfExportSettings> result = co_await m_deps.openOptions(this, m_settings);
    if (!self || !result) {
        co_return;
    }
    try {
        // Saving comes before adopting: if it throws, m_settings keeps its old value and no new
        // render starts. Without a holder the choice applies to this screen alone.
        if (m_deps.settings) {
            m_deps.settings->save(*result);
        }
    } catch (const std::exception&) {
        co_return; // the holder has logged it; the page keeps what it shows
    }
    if (!self) {
        co_return;
    }
    m_settings = *result;
    // Starts a new generation, so a render still running with the old settings can no longer
    // change the screen.
    co_await startRender();
}

} // namespace mirt::preview
