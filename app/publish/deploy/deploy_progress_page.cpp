/*
 * Draws one deploy as a column of widgets: header, step indicator, a section for the state and the
 * buttons that fit it. Both constructors end in refresh(), which turns the session or the history
 * entry into a DeployProgressView, compares it with the one on show and calls rebuild() when a
 * redraw is due. rebuild() replaces the whole content widget instead of updating its parts, so no
 * label or button carries state from one view to the next. A live page comes back to refresh()
 * through the registry's change signal, while a history page has no registry and draws once.
 */
#include "publish/deploy/deploy_progress_page.h"

#include "platform/address_opener.h"
#include "platform/localized_text.h"
#include "platform/platform_service_providers.h"
#include "platform/provider_container.h"
#include "publish/deploy/deploy_icons.h"
#include "publish/deploy/deploy_modal.h"
#include "publish/deploy/deploy_modal_environment.h"
#include "publish/deploy/deploy_progress_format.h"
#include "publish/deploy/deploy_url_icon_actions.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/modal_navigator.h"
#include "ui_kit/theme_binding.h"
#include "ui_kit/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace mirt::publish {

using platform::localized;

namespace {

constexpr int kProgressMarkSize = 28;
constexpr int kProgressSpinnerSize = 18;

QLabel* progressText(const QString& text, const QFont& font, const QColor& color)
{
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

// Joins the four step names into one rich-text line. The names and stepStates() are matched by
// index, so both must keep the order Export, Prepare, Upload, Deploy and the same length.
QString stepIndicatorHtml(const DeployProgressView& view, const ui_kit::AppTheme& theme)
{
    const QString names[] = {localized("Export", "导出"), localized("Prepare", "准备"),
                             localized("Upload", "上传"), localized("Deploy", "部署")};
    const auto states = view.stepStates();
    QStringList parts;
    for (std::size_t i = 0; i < states.size(); ++i) {
        const DeployStepState state = states[i];
        const QColor color = state.active ? theme.scheme.primary : theme.scheme.onSurfaceVariant;
        // Active is tested before completed, so a step that is both gets 600. During an upload,
        // Export and Prepare get 500, Upload 600 in the primary colour and Deploy 400; after a
        // finished run all four get 600.
        const int weight = state.active ? 600 : state.completed ? 500 : 400;
        parts << QStringLiteral("<span style=\"color:%1; font-weight:%2;\">%3</span>")
                     .arg(color.name())
                     .arg(weight)
                     .arg(names[i].toHtmlEscaped());
    }
    return parts.join(
        QStringLiteral("<span style=\"color:%1;\"> → </span>").arg(theme.scheme.outline.name()));
}

// With a percent the bar is filled that far; without one it shows Qt's busy animation.
QProgressBar* progressBar(const ui_kit::AppTheme& theme, std::optional<int64_t> percent)
{
    auto* bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("DeployProgressBar"));
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    if (percent) {
        bar->setRange(0, 100);
        // The clamp comes before the narrowing to int, so an outsized value cannot wrap: 130 draws
        // as 100 and -5 as 0.
        bar->setValue(int(std::clamp<int64_t>(*percent, 0, 100)));
    } else {
        // An empty range, minimum equal to maximum at 0, is what makes QProgressBar show itself as
        // busy.
        bar->setRange(0, 0);
    }
    bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: 2px; "
                                      "background: %1; } QProgressBar::chunk { border-radius: "
                                      "2px; background: %2; }")
                           .arg(theme.scheme.surfaceContainerHighest.name(),
                                theme.scheme.primary.name()));
    return bar;
}

QWidget* spinnerRow(const QString& text, const ui_kit::AppTheme& theme)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new ui_kit::AppProgressRing(kProgressSpinnerSize, 2));
    // The stretch of 1 gives the label the width the ring leaves over, which its word wrap then
    // works with.
    layout->addWidget(progressText(text, theme.font(ui_kit::AppTextRole::bodyMedium),
                                   theme.scheme.onSurface),
                      1);
    return row;
}

QWidget* markRow(DeployIcons::Kind mark, const QColor& markColor, const QString& text,
                 const ui_kit::AppTheme& theme)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* icon = new QLabel;
    ui_kit::ThemeBinding::setLabelIcon(icon, DeployIcons::icon(mark, markColor, kProgressMarkSize),
                                       kProgressMarkSize);
    layout->addWidget(icon);
    QFont font = theme.font(ui_kit::AppTextRole::titleSmall);
    font.setWeight(QFont::DemiBold);
    layout->addWidget(progressText(text, font, theme.scheme.onSurface), 1);
    return row;
}

} // namespace

// Live page. m_entry stays empty, which is what isLive() goes by. The registry is watched even
// without a site id, but refresh() then yields no view.
DeployProgressPage::DeployProgressPage(platform::ProviderContainer& container,
                                       std::optional<int32_t> siteId, QWidget* parent)
    : QWidget(parent), m_container(container), m_siteId(siteId),
      m_registry(container.watch(publishDeployRegistryProvider))
{
    setObjectName(QStringLiteral("DeployProgressPage"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The signal only reports later changes, so the refresh() after it is needed to draw the state
    // the session already has.
    connect(m_registry.get(), &platform::NotifierBase::changed, this, [this] { refresh(); });
    refresh();
}

// History page. m_registry stays empty, so nothing triggers a second refresh() and cancelRun()
// would return at its guard.
DeployProgressPage::DeployProgressPage(platform::ProviderContainer& container,
                                       core_bridge::DeployLogEntry entry, QWidget* parent)
    : QWidget(parent), m_container(container), m_entry(std::move(entry))
{
    setObjectName(QStringLiteral("DeployProgressPage"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    refresh();
}

// The entry takes precedence over the session. The language is read anew on each call, because the
// view holds texts that are already localized.
void DeployProgressPage::refresh()
{
    const auto language = platform::ActiveLocalization::instance().kind();
    std::optional<DeployProgressView> next;
    if (m_entry) {
        next = DeployProgressView::fromEntry(*m_entry, language);
    } else if (m_siteId && m_registry) {
        next = DeployProgressView::fromSession(m_registry->state().sessionFor(*m_siteId),
                                               language);
    }
    // Most registry changes concern other sites; only a changed view redraws.
    if (next == m_view && m_content) {
        // The content check in the condition matters on the first call: a live page without a site
        // compares no view with no view, and must still get its empty content widget.
        return;
    }
    m_view = std::move(next);
    rebuild();
}

// Replaces the content with one built from m_view, which refresh() has set just before. Without a
// view the page keeps an empty widget, so that later refreshes find content and can return early.
void DeployProgressPage::rebuild()
{
    if (m_content) {
        // Deletion is deferred because this can run inside the click handler of a button that
        // belongs to the old content. Hiding takes the old widget out of the layout's space until
        // it is gone.
        m_content->hide();
        m_content->deleteLater();
    }
    // The old buttons live on until the deferred deletion, so the QPointers would not be null yet.
    // Clearing them keeps exportLogButton() and cancelButton() from returning a button of the
    // previous view.
    m_exportLog = nullptr;
    m_cancel = nullptr;
    auto* content = new QWidget;
    m_content = content;
    m_layout->addWidget(content);
    if (!m_view) {
        return;
    }
    const DeployProgressView& view = *m_view;
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* header = progressText(view.header, theme.font(ui_kit::AppTextRole::titleMedium),
                                theme.scheme.onSurface);
    header->setObjectName(QStringLiteral("DeployProgressHeader"));
    column->addWidget(header);

    auto* steps = new QLabel(stepIndicatorHtml(view, theme));
    steps->setObjectName(QStringLiteral("DeployStepIndicator"));
    steps->setTextFormat(Qt::RichText);
    steps->setWordWrap(true);
    steps->setFont(theme.font(ui_kit::AppTextRole::bodyMedium));
    column->addWidget(steps);

    column->addWidget(buildSection(view));

    // A live run can be stopped from here; the form beneath takes over.
    if (isLive() && view.kind == DeployProgressKind::running) {
        // The isLive() test is needed because a history entry with a status such as "uploading"
        // also reads as running, yet has no session here to cancel.
        auto* cancel = new QPushButton(localized("Cancel", "取消"));
        cancel->setObjectName(QStringLiteral("DeployCancelButton"));
        cancel->setCursor(Qt::PointingHandCursor);
        // The page is the context object, so the connection ends with the page; the button is
        // captured for cancelRun() to disable.
        connect(cancel, &QPushButton::clicked, this, [this, cancel] { cancelRun(cancel); });
        m_cancel = cancel;
        column->addWidget(cancel, 0, Qt::AlignLeft);
    }

    if (view.kind == DeployProgressKind::running && view.step == DeployRunPhase::exporting &&
        view.exportLogPath && !view.exportLogPath->isEmpty()) {
        // The true marks the log as still being written to. Only a running session gets here,
        // since fromEntry() sets neither the exporting step nor a log path.
        if (QPushButton* button = buildExportLogButton(*view.exportLogPath, true)) {
            column->addWidget(button, 0, Qt::AlignLeft);
        }
    }
    // All three tests count: a finished session turns the actions on even when it has no address,
    // and an address may be present but empty.
    if (view.showAddressActions && view.deployUrl && !view.deployUrl->isEmpty()) {
        const DeployModalEnvironment& environment =
            m_container.read(deployModalEnvironmentProvider);
        // A linkActions callback in the environment replaces the built-in icons. It may return
        // null, and then no actions are added.
        QWidget* actions =
            environment.linkActions
                ? environment.linkActions(*view.deployUrl)
                : new DeployUrlIconActions(*view.deployUrl,
                                           m_container.read(platform::addressOpenerProvider));
        if (actions != nullptr) {
            column->addWidget(actions, 0, Qt::AlignLeft);
        }
    }
    column->addStretch(1);
    // A child added to a parent that is already on screen is not visible at once, so it is shown
    // explicitly before the modal is asked for a new layout.
    content->show();
    DeployModal::requestRelayout(this);
}

// Builds the part that depends on the view's kind, and for a running deploy also on its step. The
// returned widget has no parent until rebuild() adds it to the column.
QWidget* DeployProgressPage::buildSection(const DeployProgressView& view)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const auto language = platform::ActiveLocalization::instance().kind();
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("DeployProgressSection"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QFont body = theme.font(ui_kit::AppTextRole::bodyMedium);
    const QFont small = theme.font(ui_kit::AppTextRole::bodySmall);
    const QColor muted = theme.scheme.onSurfaceVariant;

    switch (view.kind) {
    case DeployProgressKind::running:
        if (view.step == DeployRunPhase::exporting) {
            // An export has page counts but no percent, so the bar runs busy.
            column->addWidget(progressBar(theme, std::nullopt));
            auto* counts = progressText(formatDeployExportCounts(language, view.exportDownloaded,
                                                                 view.exportPending,
                                                                 view.exportDiscovered),
                                        body, theme.scheme.onSurface);
            counts->setObjectName(QStringLiteral("DeployExportCounts"));
            column->addWidget(counts);
            // The line appears from the first failed page on; at 0 it is left out instead of
            // reading "0 page(s) failed".
            if (view.exportFailedCount > 0) {
                auto* failed = progressText(
                    localized(language, QStringLiteral("%1 page(s) failed"),
                              QStringLiteral("%1 页失败"))
                        .arg(view.exportFailedCount),
                    body, theme.scheme.error);
                failed->setObjectName(QStringLiteral("DeployExportFailed"));
                column->addWidget(failed);
            }
        } else if (view.step == DeployRunPhase::uploading) {
            column->addWidget(progressBar(theme, view.percent));
            auto* figures = progressText(formatDeployUploadFigures(language, view.bytesSent,
                                                                   view.totalBytes, view.percent),
                                         body, theme.scheme.onSurface);
            figures->setObjectName(QStringLiteral("DeployUploadFigures"));
            column->addWidget(figures);
        } else if (view.step == DeployRunPhase::deploying) {
            column->addWidget(spinnerRow(localized("Waiting for platform…", "等待平台部署…"), theme));
        } else {
            // Takes the preparing step and also a running view without a step, so the section is
            // never empty.
            column->addWidget(spinnerRow(localized("Preparing…", "准备中…"), theme));
        }
        // Sits outside the step branches, so a retry notice appears below the figures or spinner
        // of whichever step is running.
        if (view.retryText) {
            auto* retry = progressText(*view.retryText, body, theme.scheme.onSurfaceVariant);
            retry->setObjectName(QStringLiteral("DeployRetryNotice"));
            column->addWidget(retry);
        }
        break;
    case DeployProgressKind::done: {
        column->addWidget(markRow(DeployIcons::Kind::checkCircleFilled, theme.scheme.primary,
                                  localized("Deploy succeeded", "部署成功"), theme));
        // value_or(0) folds an absent duration and a duration of 0 into one case, in which the
        // line is left out. The dereference below is therefore only reached with a value. The
        // artifact size follows the same rule.
        if (view.durationMs.value_or(0) > 0) {
            column->addWidget(
                progressText(formatDeployDurationHuman(language, *view.durationMs), small, muted));
        }
        if (view.distBytes.value_or(0) > 0) {
            column->addWidget(progressText(localized("Artifact size: ", "产物大小: ") +
                                               formatDeployBytes(*view.distBytes),
                                           small, muted));
        }
        if (view.deployUrl) {
            auto* address = progressText(*view.deployUrl, body, theme.scheme.primary);
            address->setObjectName(QStringLiteral("DeployAddress"));
            // Lets the user select and copy the address with the mouse or the keyboard.
            address->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                             Qt::TextSelectableByKeyboard);
            column->addWidget(address);
        }
        break;
    }
    case DeployProgressKind::error:
        column->addWidget(markRow(DeployIcons::Kind::errorCircle, theme.scheme.error,
                                  localized("Deploy failed", "部署失败"), theme));
        if (view.errorMessage) {
            auto* message = progressText(*view.errorMessage, body, theme.scheme.error);
            message->setObjectName(QStringLiteral("DeployErrorText"));
            message->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(message);
        }
        if (view.exportLogPath && !view.exportLogPath->isEmpty()) {
            // The false opens the log as a finished one. A failed history entry carries no log
            // path, so the button comes up only for a live session.
            if (QPushButton* button = buildExportLogButton(*view.exportLogPath, false)) {
                column->addWidget(button, 0, Qt::AlignLeft);
            }
        }
        break;
    // This kind and cancelled come only from history entries; fromSession() never sets them.
    case DeployProgressKind::interrupted:
        column->addWidget(markRow(DeployIcons::Kind::pauseCircle, theme.scheme.outline,
                                  localized("Deploy interrupted", "部署已中断"), theme));
        column->addWidget(progressText(
            localized("The deploy was interrupted because the app restarted or the session "
                      "expired.",
                      "部署因应用重启或会话过期而中断，请重新部署。"),
            body, muted));
        break;
    case DeployProgressKind::cancelled:
        column->addWidget(markRow(DeployIcons::Kind::pauseCircle, theme.scheme.outline,
                                  deployCancelledText(), theme));
        break;
    }
    return section;
}

// Stops the site's run, reports it with a toast and pops the modal's current page. The order of
// the steps matters, because the cancel can redraw this page while the click is still being
// handled.
void DeployProgressPage::cancelRun(QPushButton* button)
{
    if (!m_siteId || !m_registry) {
        return;
    }
    // Blocks a second click during the cancel. The button must not be used after cancelDeploy(),
    // as a redraw schedules it for deletion.
    button->setEnabled(false);
    // Looked up before the cancel changes anything. The QPointer turns null if the navigator is
    // destroyed in the meantime, and the pop is then skipped.
    QPointer<ui_kit::ModalNavigator> navigator = ui_kit::ModalNavigator::of(this);
    // The session goes at once, so the page redraws before the core has stopped the run.
    m_registry->cancelDeploy(*m_siteId);
    ui_kit::showToast(this, deployCancelledText(), ui_kit::ToastKind::info);
    if (navigator) {
        navigator->pop();
    }
}

// Returns null when the environment has no log viewer, so callers must test the result before
// adding it. The button has no parent until the caller puts it in a layout.
QPushButton* DeployProgressPage::buildExportLogButton(const QString& path, bool live)
{
    const DeployModalEnvironment& environment = m_container.read(deployModalEnvironmentProvider);
    if (!environment.showExportLog) {
        return nullptr;
    }
    auto* button = new QPushButton(localized("View export log", "查看导出日志"));
    button->setObjectName(QStringLiteral("DeployViewExportLog"));
    button->setProperty("variant", QStringLiteral("text"));
    button->setProperty("liveLog", live);
    button->setCursor(Qt::PointingHandCursor);
    // The viewer is copied, and the path is captured by value, so a later click depends neither on
    // the environment reference nor on the view it was built from.
    const auto viewer = environment.showExportLog;
    connect(button, &QPushButton::clicked, this, [this, viewer, path, live] {
        viewer(this, live, path, localized("Export log", "导出日志"));
    });
    // One view builds at most one such button, either for the running export or for the error, so
    // a single pointer is enough.
    m_exportLog = button;
    return button;
}

} // namespace mirt::publish
