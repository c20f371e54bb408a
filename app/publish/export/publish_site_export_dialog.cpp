/*
 * Shows a modal that exports one publish site, follows the run through the core's event stream
 * and, after success, saves the result as a zip. open() builds the dialog and its overlay and
 * queues startExport(), which starts the site's preview before it listens for export events.
 * Events and errors change the phase and the other fields, and refresh() copies those to the
 * widgets. Closing goes through closeDialog() or the overlay's closed signal, and m_closed makes
 * the two emit closed() just once. Coroutines that touch the dialog after a wait hold a QPointer
 * to it, since it can be destroyed while they are suspended.
 */
#include "publish/export/publish_site_export_dialog.h"

#include "analytics/analytics_service_provider.h"
#include "core_bridge/core_lib.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/provider_container.h"
#include "publish/export/publish_export_file_name.h"
#include "publish/publish_environment.h"
#include "publish/sites/publish_site_list_notifier.h"
#include "ui_kit/app_alert_dialog.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/file_dialogs_provider.h"
#include "ui_kit/modal_completion.h"
#include "ui_kit/modal_layout.h"
#include "ui_kit/modal_overlay.h"
#include "ui_kit/provider_scope.h"
#include "ui_kit/toast.h"
#include "ui_kit/theme_binding.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

MIRT_LOGGING_CATEGORY(lcSiteExport, "mirt.publish.site_export")

namespace mirt::publish {

namespace {

constexpr int kExportDialogWidth = 440;
constexpr int kExportDialogMargin = 24;
constexpr double kExportBarrierOpacity = 0.4;

QString countsText(uint32_t downloaded, uint32_t pending, uint32_t discovered)
{
    return platform::localized("Downloaded %1 · Pending %2 · Discovered %3",
                               "已下载 %1 · 待处理 %2 · 已发现 %3")
        .arg(downloaded)
        .arg(pending)
        .arg(discovered);
}

// The dialog's surface, painted as a rounded card.
class ExportDialogCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills only the rounded path; the dialog around the card has a translucent background, so the
    // corners outside the path show what lies behind.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), ui_kit::ModalLayout::kCornerRadius,
                            ui_kit::ModalLayout::kCornerRadius);
        painter.fillPath(path, ui_kit::AppThemeNotifier::of(this).scheme.surfaceContainerHigh);
    }
};

// The label is created without a parent; the caller must add it to a layout, which then gives it
// one and with it an owner.
QLabel* iconLabel(ui_kit::AppIcon icon, const QColor& color)
{
    auto* label = new QLabel;
    ui_kit::ThemeBinding::setLabelIcon(label, ui_kit::AppIcons::icon(icon, color, 24), 24);
    return label;
}

} // namespace

PublishSiteExportDialog::PublishSiteExportDialog(platform::ProviderContainer& container,
                                                 int32_t siteId, Services services, QWidget* parent)
    : QWidget(parent), m_container(container), m_siteId(siteId), m_services(std::move(services))
{
    setObjectName(QStringLiteral("PublishSiteExportDialog"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);

    auto* card = new ExportDialogCard(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 16, 16, 16);
    column->setSpacing(16);

    auto* titleRow = new QHBoxLayout;
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("PublishSiteExportTitle"));
    m_title->setFont(theme.font(ui_kit::AppTextRole::titleLarge));
    titleRow->addWidget(m_title, 1);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("PublishSiteExportClose"));
    close->setAutoRaise(true);
    close->setToolTip(platform::localized("Close", "关闭"));
    close->setAccessibleName(close->toolTip());
    close->setIcon(ui_kit::AppIcons::icon(ui_kit::AppIcon::close, theme.scheme.onSurface, 20));
    close->setIconSize(QSize(20, 20));
    close->setFixedSize(32, 32);
    // The returned task is dropped on purpose here and in the other handlers: a QCoro task starts
    // running when called and goes on after its handle is gone.
    connect(close, &QToolButton::clicked, this, [this] { (void)handleClose(); });
    titleRow->addWidget(close);
    column->addLayout(titleRow);

    // The pages must be added in the order of the Phase values, running, done, failed, because
    // refresh() selects the page with int(m_phase).
    m_content = new QStackedWidget;
    // Running: a bar, the counts and the failed pages.
    auto* running = new QWidget;
    auto* runningColumn = new QVBoxLayout(running);
    runningColumn->setContentsMargins(0, 0, 0, 0);
    runningColumn->setSpacing(0);
    auto* bar = new QProgressBar;
    // Equal minimum and maximum put the bar into Qt's busy mode, which shows activity without a
    // percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    bar->setStyleSheet(QStringLiteral("QProgressBar{border:0;background:%1;}"
                                      "QProgressBar::chunk{background:%2;}")
                           .arg(theme.scheme.surfaceContainerHighest.name(),
                                theme.scheme.primary.name()));
    runningColumn->addWidget(bar);
    runningColumn->addSpacing(16);
    m_runningText = new QLabel;
    m_runningText->setObjectName(QStringLiteral("PublishSiteExportCounts"));
    runningColumn->addWidget(m_runningText);
    m_failedPagesText = new QLabel;
    QPalette errorPalette = m_failedPagesText->palette();
    errorPalette.setColor(QPalette::WindowText, theme.scheme.error);
    m_failedPagesText->setPalette(errorPalette);
    runningColumn->addSpacing(8);
    runningColumn->addWidget(m_failedPagesText);
    runningColumn->addStretch(1);
    m_content->addWidget(running);
    // Done: a check and the final counts.
    auto* done = new QWidget;
    auto* doneRow = new QHBoxLayout(done);
    doneRow->setContentsMargins(0, 0, 0, 0);
    doneRow->setSpacing(12);
    doneRow->addWidget(iconLabel(ui_kit::AppIcon::checkCircle, theme.scheme.primary), 0, Qt::AlignTop);
    m_doneText = new QLabel;
    m_doneText->setObjectName(QStringLiteral("PublishSiteExportDoneText"));
    m_doneText->setWordWrap(true);
    doneRow->addWidget(m_doneText, 1);
    m_content->addWidget(done);
    // Failed: an error icon and the message.
    auto* failed = new QWidget;
    auto* failedRow = new QHBoxLayout(failed);
    failedRow->setContentsMargins(0, 0, 0, 0);
    failedRow->setSpacing(12);
    failedRow->addWidget(iconLabel(ui_kit::AppIcon::error, theme.scheme.error), 0, Qt::AlignTop);
    m_failedText = new QLabel;
    m_failedText->setObjectName(QStringLiteral("PublishSiteExportFailedText"));
    m_failedText->setWordWrap(true);
    m_failedText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    failedRow->addWidget(m_failedText, 1);
    m_content->addWidget(failed);
    column->addWidget(m_content);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    m_viewLog = new QPushButton(platform::localized("View log", "查看日志"));
    m_viewLog->setObjectName(QStringLiteral("PublishSiteExportViewLog"));
    m_viewLog->setProperty("variant", QStringLiteral("text"));
    connect(m_viewLog, &QPushButton::clicked, this, &PublishSiteExportDialog::openLogViewer);
    actions->addWidget(m_viewLog);
    m_cancel = new QPushButton(platform::localized("Cancel", "取消"));
    m_cancel->setObjectName(QStringLiteral("PublishSiteExportCancel"));
    m_cancel->setProperty("variant", QStringLiteral("text"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { (void)confirmCancel(); });
    actions->addWidget(m_cancel);
    m_saveAs = new QPushButton(platform::localized("Save As", "另存为"));
    m_saveAs->setObjectName(QStringLiteral("PublishSiteExportSaveAs"));
    m_saveAs->setProperty("variant", QStringLiteral("filled"));
    connect(m_saveAs, &QPushButton::clicked, this, [this] { (void)saveAs(); });
    // The spinner is a child of the button and lies over it without a layout, so refresh() has to
    // centre it by hand. It lets mouse events through to the button.
    auto* spinner = new ui_kit::AppProgressRing(18, 2, m_saveAs);
    spinner->setColor(theme.scheme.onPrimary);
    spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner->hide();
    m_saveSpinner = spinner;
    actions->addWidget(m_saveAs);
    column->addLayout(actions);

    // Must come last, since refresh() writes to nearly every widget created above.
    refresh();
}

PublishSiteExportDialog::~PublishSiteExportDialog()
{
    if (m_subscription)
        m_subscription->cancel();
}

// Uses the core supplied through the services when there is one, otherwise the process-wide core.
// It is looked up again on each call.
core_bridge::CoreLibApi& PublishSiteExportDialog::api() const
{
    return m_services.api ? m_services.api() : core_bridge::coreApi();
}

// Returns null when there is no context or no provider container above it. Otherwise it returns at
// once with the dialog on screen and the export still to start; the result of the run is not
// reported to the caller.
PublishSiteExportDialog* PublishSiteExportDialog::open(QWidget* context, int32_t siteId,
                                                       Services services)
{
    platform::ProviderContainer* container =
        context != nullptr ? ui_kit::ProviderScope::containerOf(context) : nullptr;
    if (container == nullptr)
        return nullptr;
    auto* dialog = new PublishSiteExportDialog(*container, siteId, std::move(services), context);
    auto* overlay = new ui_kit::ModalOverlay(context);
    overlay->setObjectName(QStringLiteral("PublishSiteExportLayer"));
    dialog->m_overlay = overlay;
    QColor barrier = ui_kit::AppThemeNotifier::of(context).scheme.scrim;
    // The fallback has to be chosen before the opacity is set, so that a theme without a valid
    // scrim colour still gets a 40% barrier.
    if (!barrier.isValid())
        barrier = Qt::black;
    barrier.setAlphaF(float(kExportBarrierOpacity));
    overlay->setBarrierColor(barrier);
    overlay->setSurface(dialog, [](const QRect& area, const QWidget& surface) {
        // An area 1000 wide gives the full 440, one 400 wide gives 400 - 48 = 352, and one
        // narrower than 48 gives 0 instead of a negative width. The height follows the content's
        // size hint but stops at the height of the area.
        const int width = std::min(kExportDialogWidth, std::max(0, area.width() - 2 * kExportDialogMargin));
        const int height = surface.sizeHint().height();
        QRect r(0, 0, width, std::min(height, area.height()));
        r.moveCenter(area.center());
        return r;
    });
    // The barrier does not close it; Escape asks first while the export runs.
    connect(overlay, &ui_kit::ModalOverlay::escapePressed, dialog,
            [dialog] { (void)dialog->handleClose(); });
    // Also runs when closeDialog() closed the overlay. In that case m_closed is already set and
    // only the pointer is cleared; when the overlay went away by another route, the clean-up and
    // the signal happen here.
    connect(overlay, &ui_kit::ModalOverlay::closed, dialog, [dialog] {
        dialog->m_overlay = nullptr;
        if (!dialog->m_closed) {
            dialog->m_closed = true;
            if (dialog->m_subscription)
                dialog->m_subscription->cancel();
            emit dialog->closed();
        }
    });
    overlay->open();
    dialog->QWidget::show();
    dialog->setFocus(Qt::PopupFocusReason);
    QPointer<PublishSiteExportDialog> guard(dialog);
    // Queued so that the export starts from the event loop after open() has returned. This lets
    // show() connect to closed() before an early failure or event can end the dialog.
    QMetaObject::invokeMethod(
        dialog,
        [guard] {
            if (guard)
                (void)guard->startExport();
        },
        Qt::QueuedConnection);
    return dialog;
}

// Opens the dialog and finishes when it has closed, whatever the outcome of the export. When
// open() returns null there is nothing to wait for and it finishes at once.
QCoro::Task<void> PublishSiteExportDialog::show(QWidget* context, int32_t siteId, Services services)
{
    PublishSiteExportDialog* dialog = open(context, siteId, std::move(services));
    if (dialog == nullptr)
        co_return;
    // The completion has no parent, so it outlives the dialog during the wait and is released by
    // the deleteLater() below.
    auto* completion = new ui_kit::ModalCompletion();
    connect(dialog, &PublishSiteExportDialog::closed, completion,
            [completion] { completion->finish(QVariant()); });
    (void)co_await completion->wait();
    completion->deleteLater();
}

void PublishSiteExportDialog::closeDialog()
{
    if (m_closed)
        return;
    // Set before the signal and before the overlay closes, so that a second call returns early and
    // the overlay's handler does not emit closed() again.
    m_closed = true;
    // This ends the listening only. Asking the core to stop the export is a separate call, made in
    // confirmCancel().
    if (m_subscription)
        m_subscription->cancel();
    emit closed();
    if (m_overlay)
        m_overlay->close();
    else
        deleteLater();
}

// Waits for the site's preview to start and only then opens the export stream. An exception from
// either step ends in the catch block and turns the dialog to its failed page.
QCoro::Task<void> PublishSiteExportDialog::startExport()
{
    QPointer<PublishSiteExportDialog> guard(this);
    try {
        co_await m_container.read(publishSiteListProvider).startPreview(m_siteId);
        // The user may have closed the dialog while the preview was starting; in that case no
        // export is started at all.
        if (!guard || m_closed)
            co_return;
        auto stream = api().publishExportSiteStream(static_cast<uint32_t>(m_siteId));
        // Kept as a member so that closing or destroying the dialog can cancel the stream after
        // this coroutine has ended.
        m_subscription = stream;
        stream.listen(
            this, [guard](const core_bridge::ExportEvent& event) {
                if (guard && !guard->m_closed)
                    guard->onExportEvent(event);
            },
            [guard](const platform::StreamError& error) {
                if (!guard || guard->m_closed)
                    return;
                const QString text = error.text();
                qCWarning(lcSiteExport).noquote()
                    << QStringLiteral("Site export event stream failed: ") + text;
                guard->markExportFailed(text, error.exception);
            });
    } catch (...) {
        const auto failure = std::current_exception();
        platform::Logging::logFailure(lcSiteExport(),
                                      QStringLiteral("Starting the site export failed"), failure);
        if (guard)
            markExportFailed(platform::Logging::describe(failure), failure);
    }
}

// Handles failures that arrive as exceptions or stream errors rather than as a failed event. The
// failure is tracked before m_closed is tested, so one that arrives after closing is still counted
// although the page no longer changes. It leaves the dialog open with the message on show.
void PublishSiteExportDialog::markExportFailed(const QString& text, const std::exception_ptr& error)
{
    m_container.read(analytics::analyticsServiceProvider)
        .trackFailure(QString::fromLatin1(kFailEvent), {}, error, text);
    if (m_closed)
        return;
    m_phase = Phase::failed;
    m_message = text;
    refresh();
}

void PublishSiteExportDialog::onExportEvent(const core_bridge::ExportEvent& event)
{
    // The handlers are matched by position: done, failed, progress, then session start. Each one
    // stores its values before it calls refresh(), which reads them from the fields.
    event.when(
        [this](const core_bridge::PublishExportReport& report, const QString& logPath) {
            m_phase = Phase::done;
            m_logPath = logPath;
            m_outputText = report.output;
            // The report's page count replaces the last progress count, while m_discovered keeps
            // its value. After progress of 8 downloaded, 2 pending and 10 discovered, a report of
            // 10 pages reads "Downloaded 10 · Pending 0 · Discovered 10".
            m_downloaded = report.pages;
            refresh();
            // The export can finish before a confirmed cancel takes effect. The user has already
            // chosen to leave, so the dialog closes instead of offering Save As.
            if (m_cancelRequested)
                closeDialog();
        },
        [this](const QString& message, const QString& logPath, uint32_t failedCount) {
            m_container.read(analytics::analyticsServiceProvider)
                .trackFailure(QString::fromLatin1(kFailEvent), {}, nullptr, message);
            m_phase = Phase::failed;
            m_message = message;
            m_logPath = logPath;
            m_failedCount = failedCount;
            refresh();
            // This is where a confirmed cancel normally ends: the run settles as failed and the
            // dialog goes away. Without a cancel it stays open so that the message and the log can
            // be read.
            if (m_cancelRequested || m_closeWhenSettled)
                closeDialog();
        },
        [this](uint32_t downloaded, uint32_t pending, uint32_t discovered, uint32_t failedCount) {
            m_downloaded = downloaded;
            m_pending = pending;
            m_discovered = discovered;
            m_failedCount = failedCount;
            refresh();
        },
        [this](const QString& sessionTag, const QString& logPath) {
            // Both values are stored as soon as the session reports them: the path lets View log
            // work while the export is running, and the tag later becomes part of the suggested
            // file name.
            m_sessionTag = sessionTag;
            m_logPath = logPath;
            refresh();
        });
}

QString PublishSiteExportDialog::titleText() const
{
    switch (m_phase) {
    case Phase::running:
        return platform::localized("Exporting…", "正在导出");
    case Phase::done:
        return platform::localized("Export completed", "导出完成");
    case Phase::failed:
        return platform::localized("Export failed", "导出失败");
    }
    return {};
}

// Reads the text back from the label of the current page, so it is up to date only after refresh()
// has run for the latest change.
QString PublishSiteExportDialog::contentText() const
{
    switch (m_phase) {
    case Phase::running:
        return m_runningText->text();
    case Phase::done:
        return m_doneText->text();
    case Phase::failed:
        return m_failedText->text();
    }
    return {};
}

// Derives every changing part of the dialog from the fields, so any code that changes the phase,
// the counts, the log path or m_isSaving must call it afterwards. Calling it again without a
// change does no harm.
void PublishSiteExportDialog::refresh()
{
    m_title->setText(titleText());
    m_runningText->setText(countsText(m_downloaded, m_pending, m_discovered));
    m_failedPagesText->setVisible(m_failedCount > 0);
    m_failedPagesText->setText(QString::number(m_failedCount) +
                               platform::localized(" page(s) failed", " 页失败"));
    // The done counts always show nothing pending.
    m_doneText->setText(countsText(m_downloaded, 0, m_discovered));
    m_failedText->setText(m_message && !m_message->isEmpty()
                              ? *m_message
                              : platform::localized("Export failed", "导出失败"));
    m_content->setCurrentIndex(int(m_phase));
    // Needs both a log path and a viewer in the publish environment; with either one absent the
    // button stays visible but disabled.
    m_viewLog->setEnabled(!m_logPath.isEmpty() &&
                          bool(m_container.read(publishEnvironmentProvider).openExportLog));
    m_cancel->setVisible(m_phase == Phase::running);
    m_saveAs->setVisible(m_phase != Phase::running);
    // After a failure the button is visible but disabled. After success it needs a non-empty
    // output, and it is blocked during a save.
    m_saveAs->setEnabled(m_phase == Phase::done && !m_outputText.isEmpty() && !m_isSaving);
    m_saveAs->setText(m_isSaving ? QString() : platform::localized("Save As", "另存为"));
    m_saveSpinner->setVisible(m_isSaving);
    // Centres the 18-pixel ring by the button's present size: a button of 100 by 40 puts it at
    // (41, 11).
    if (m_isSaving)
        m_saveSpinner->move((m_saveAs->width() - 18) / 2, (m_saveAs->height() - 18) / 2);
    // The overlay takes the dialog's height from its size hint, which can change with the texts
    // and the visible rows set above.
    if (m_overlay)
        m_overlay->relayout();
}

void PublishSiteExportDialog::openLogViewer()
{
    const auto& open = m_container.read(publishEnvironmentProvider).openExportLog;
    if (m_logPath.isEmpty() || !open)
        return;
    // The second argument tells the viewer whether the export was still running at the time of the
    // click.
    open(this, m_phase == Phase::running, m_logPath, platform::localized("Export log", "导出日志"));
}

// Shared by the close button and Escape. During a run it only asks; even after a yes the dialog
// stays until onExportEvent() sees the run end. In the other phases it closes straight away.
QCoro::Task<void> PublishSiteExportDialog::handleClose()
{
    if (m_phase == Phase::running) {
        co_await confirmCancel();
        co_return;
    }
    closeDialog();
}

QCoro::Task<void> PublishSiteExportDialog::confirmCancel()
{
    // Escape, the close button and Cancel can all lead here, so these flags keep a second question
    // from opening over the first and a second cancel from being sent.
    if (m_phase != Phase::running || m_confirmingCancel || m_cancelRequested)
        co_return;
    QPointer<PublishSiteExportDialog> guard(this);
    m_confirmingCancel = true;
    const QString answer = co_await ui_kit::AppAlertDialog::ask(
        this, platform::localized("Cancel export?", "取消导出？"),
        platform::localized("Export is still in progress. Cancel anyway?",
                            "导出尚未完成，确定要取消吗？"),
        {{QStringLiteral("no"), platform::localized("Cancel", "取消")},
         {QStringLiteral("yes"), platform::localized("Cancel export", "确定取消"),
          ui_kit::AppAlertActionStyle::filled}});
    if (!guard)
        co_return;
    m_confirmingCancel = false;
    // The export goes on while the question is open. If it has finished or failed by the time of
    // the answer, there is nothing left to cancel and the result stays on show.
    if (answer != QLatin1String("yes") || m_closed || m_phase != Phase::running)
        co_return;
    // Both flags are set before the wait below because the run's final event may arrive during it,
    // and onExportEvent() closes the dialog only if it finds them set.
    m_closeWhenSettled = true;
    m_cancelRequested = true;
    m_cancel->setEnabled(false);
    try {
        co_await api().publishExportCancel(static_cast<uint32_t>(m_siteId));
    } catch (...) {
        const auto failure = std::current_exception();
        platform::Logging::logFailure(lcSiteExport(),
                                      QStringLiteral("Cancelling the site export failed"), failure);
        if (!guard)
            co_return;
        m_cancelRequested = false;
        m_cancel->setEnabled(true);
        markExportFailed(platform::Logging::describe(failure), failure);
    }
}

// Takes the title from the site list as it stands now. A site that is not in the list leaves the
// title empty, so site 7 gets a name starting with "publish-site-7-".
QString PublishSiteExportDialog::suggestZipFileName() const
{
    std::optional<QString> title;
    for (const auto& item : m_container.read(publishSiteListProvider).state().items) {
        if (item.id == m_siteId) {
            title = item.title;
            break;
        }
    }
    const QDateTime now = m_services.now ? m_services.now() : QDateTime::currentDateTime();
    return PublishExportFileName::suggest(title, m_siteId, m_sessionTag, now);
}

// Fetches the zip from the core as one block of bytes and passes it to the save dialog, which does
// the writing. Success, cancellation and failure are each told by a toast and leave the phase at
// done, so the user can save again.
QCoro::Task<void> PublishSiteExportDialog::saveAs()
{
    if (m_phase != Phase::done || m_outputText.isEmpty() || m_isSaving)
        co_return;
    QPointer<PublishSiteExportDialog> guard(this);
    const QString name = suggestZipFileName();
    // Set before the first wait, so another click during the fetch or the file dialog returns at
    // the test above.
    m_isSaving = true;
    refresh();
    try {
        QByteArray bytes = co_await api().publishExportDistZipBytes(static_cast<uint32_t>(m_siteId));
        if (!guard)
            co_return;
        platform::SaveFileRequest request;
        request.bytes = std::move(bytes);
        request.title = platform::localized("Choose export destination", "选择导出保存位置");
        request.suggestedName = name;
        request.extensions = {QStringLiteral("zip")};
        const auto path =
            co_await m_container.read(ui_kit::fileDialogsProvider).saveFile(std::move(request));
        if (!guard)
            co_return;
        // Named after the file the user chose, which may differ from the suggestion.
        if (path && !path->isEmpty())
            ui_kit::showToast(this,
                              QFileInfo(*path).fileName() +
                                  platform::localized(" saved successfully", " 保存成功"),
                              ui_kit::ToastKind::success);
        else
            ui_kit::showToast(this, platform::localized("Save cancelled", "已取消保存"),
                              ui_kit::ToastKind::info);
    } catch (...) {
        const auto failure = std::current_exception();
        platform::Logging::logFailure(lcSiteExport(),
                                      QStringLiteral("Saving the site export failed"), failure);
        if (guard)
            ui_kit::showToast(this,
                              platform::localized("Save failed: ", "保存失败: ") +
                                  platform::Logging::describe(failure),
                              ui_kit::ToastKind::error);
    }
    // Reached after success, a cancelled save and an exception alike, so the button comes back in
    // each case. The early returns above skip it only when the dialog no longer exists.
    if (guard) {
        m_isSaving = false;
        refresh();
    }
}

} // namespace mirt::publish
