/*
 * Builds the deploy form and keeps its widgets in step with a few members: the chosen platform,
 * the remote project and its label, the fetched project list and the starting flag. A choice
 * changes those members and calls refresh(), as a change in the registry or the settings does;
 * refresh() pushes the state into the fields, rebuilds the platform block if needed and updates
 * the start button. Three coroutines fetch the projects, start a run and read the last deploy.
 * They hold a weak copy of m_alive across their waits and test it before touching the page again.
 */
#include "publish/deploy/deploy_main_page.h"

#include "core_bridge/core_lib_api.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/provider_container.h"
#include "publish/deploy/deploy_icons.h"
#include "publish/deploy/deploy_modal.h"
#include "publish/deploy/deploy_modal_environment.h"
#include "publish/deploy/deploy_requests.h"
#include "ui_kit/app_anchored_dropdown_field.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_remote_dropdown_field.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/toast.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

MIRT_LOGGING_CATEGORY(lcDeployMain, "mirt.publish.deploy_main")

namespace mirt::publish {

using platform::localized;

namespace {

// The label is made without a parent; the layout it is added to gives it one, and with that its
// owner.
QLabel* mainPageHeading(const QString& text, const ui_kit::AppTheme& theme)
{
    auto* label = new QLabel(text);
    QFont font = theme.font(ui_kit::AppTextRole::labelLarge);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurface.name()));
    return label;
}

QLabel* mainPageNote(const QString& text, const QFont& font, const QColor& color)
{
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

} // namespace

// Platforms without credentials stay in the list with a suffix, so they can still be chosen; the
// form then shows the hint and the settings button in place of the project field.
QList<ui_kit::AppAnchoredDropdownEntry<DeployPlatformKind>>
DeployMainPage::platformEntries(const DeploySettings& settings)
{
    const auto language = platform::ActiveLocalization::instance().kind();
    QList<ui_kit::AppAnchoredDropdownEntry<DeployPlatformKind>> entries;
    for (const DeployPlatformKind kind : kDeployPlatformKinds) {
        QString label = deployPlatformDisplayName(kind, language);
        if (!settings.isConfiguredFor(kind)) {
            label += QStringLiteral(" (") + localized("Not configured", "未配置") +
                     QStringLiteral(")");
        }
        entries.append({kind, label});
    }
    return entries;
}

DeployMainPage::DeployMainPage(platform::ProviderContainer& container, int32_t siteId,
                               QString title, QString theme, Actions actions, QWidget* parent)
    : QWidget(parent), m_container(container), m_siteId(siteId), m_title(std::move(title)),
      m_theme(std::move(theme)), m_actions(std::move(actions)),
      m_registry(container.watch(publishDeployRegistryProvider)),
      m_settings(container.watch(deploySettingsProvider))
{
    setObjectName(QStringLiteral("DeployMainPage"));
    const ui_kit::AppTheme appTheme = ui_kit::AppThemeNotifier::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    column->addWidget(mainPageHeading(localized("Platform", "部署平台"), appTheme));
    m_platformField = new ui_kit::AppAnchoredDropdownField<DeployPlatformKind>;
    m_platformField->setObjectName(QStringLiteral("DeployPlatformField"));
    m_platformField->setHintText(localized("Select a platform", "请选择平台"));
    m_platformField->setOnChanged([this](const DeployPlatformKind& kind) { selectPlatform(kind); });
    column->addWidget(m_platformField);

    auto* blockHolder = new QWidget;
    // This holder keeps the block's place between the platform field and the re-export row, so
    // rebuildPlatformBlock() can swap its content without touching the outer column.
    m_platformBlockLayout = new QVBoxLayout(blockHolder);
    m_platformBlockLayout->setContentsMargins(0, 8, 0, 0);
    m_platformBlockLayout->setSpacing(8);
    column->addWidget(blockHolder);

    column->addSpacing(8);
    column->addWidget(buildReExportRow());

    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QStringLiteral("background: %1;").arg(appTheme.scheme.outlineVariant.name()));
    column->addSpacing(8);
    column->addWidget(divider);
    m_siteLine = mainPageNote(localized("Site: ", "笔记: ") + m_title +
                                  localized(" · Theme: ", " · 主题: ") + m_theme,
                              appTheme.font(ui_kit::AppTextRole::bodySmall),
                              appTheme.scheme.onSurfaceVariant);
    m_siteLine->setObjectName(QStringLiteral("DeploySiteLine"));
    column->addWidget(m_siteLine);
    column->addSpacing(12);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    m_history = new QPushButton(localized("Deploy history", "部署历史"));
    m_history->setObjectName(QStringLiteral("DeployHistoryButton"));
    m_history->setProperty("variant", QStringLiteral("text"));
    m_history->setCursor(Qt::PointingHandCursor);
    m_history->setIcon(DeployIcons::icon(DeployIcons::Kind::history, appTheme.scheme.primary, 18));
    connect(m_history, &QPushButton::clicked, this, [this] {
        if (m_actions.openHistory)
            m_actions.openHistory();
    });
    bottom->addWidget(m_history);
    bottom->addStretch(1);
    m_start = new QPushButton(localized("Start deploy", "开始部署"));
    m_start->setObjectName(QStringLiteral("DeployStartButton"));
    m_start->setProperty("variant", QStringLiteral("filled"));
    m_start->setCursor(Qt::PointingHandCursor);
    // Measured while the label is still set: updateStartButton() clears the text during a run, and
    // without this minimum the button could shrink around the ring.
    m_start->setMinimumWidth(m_start->sizeHint().width());
    // A layout on the button itself centres the ring over the place where the text was.
    auto* spinnerLayout = new QHBoxLayout(m_start);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    m_startSpinner = new ui_kit::AppProgressRing(16, 2);
    m_startSpinner->setColor(appTheme.scheme.onSurfaceVariant);
    m_startSpinner->hide();
    spinnerLayout->addWidget(m_startSpinner, 0, Qt::AlignCenter);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_start, &QPushButton::clicked, this, [this] { (void)startDeploy(); });
    bottom->addWidget(m_start);
    column->addLayout(bottom);
    column->addStretch(1);

    connect(m_registry.get(), &platform::NotifierBase::changed, this, [this] { refresh(); });
    connect(m_settings.get(), &platform::NotifierBase::changed, this, [this] { refresh(); });
    // This has to come after the widgets are made, since refresh() uses the platform field, the
    // block layout, the start button and its ring without null checks.
    refresh();
    // After the first frame, as the page is shown.
    QTimer::singleShot(0, this, [this] { (void)loadLastDeployDefaults(); });
}

// The coroutines hold weak copies of m_alive, so their lock() fails once this member is destroyed
// with the page. Keeping a strong copy in one of them would defeat that test.
DeployMainPage::~DeployMainPage()
{
    *m_alive = false;
}

QWidget* DeployMainPage::buildReExportRow()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    m_reExportRow = new QWidget;
    m_reExportRow->setObjectName(QStringLiteral("DeployReExportRow"));
    m_reExportRow->setCursor(Qt::PointingHandCursor);
    // QLabel leaves mouse events unhandled by default, so a click on either text travels up to the
    // row and reaches this filter. A click the box handles itself comes back through toggled
    // instead, and the choice flips once.
    m_reExportRow->installEventFilter(this);
    auto* row = new QHBoxLayout(m_reExportRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_reExportBox = new QCheckBox;
    m_reExportBox->setObjectName(QStringLiteral("DeployReExportBox"));
    m_reExportBox->setAccessibleName(localized("Re-export site", "重新导出站点"));
    connect(m_reExportBox, &QCheckBox::toggled, this, [this](bool on) { setReExport(on); });
    row->addWidget(m_reExportBox, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(mainPageNote(localized("Re-export site", "重新导出站点"),
                                  theme.font(ui_kit::AppTextRole::bodyMedium),
                                  theme.scheme.onSurface));
    texts->addWidget(mainPageNote(localized("Run a full site export before deploying",
                                            "部署前重新导出全部页面"),
                                  theme.font(ui_kit::AppTextRole::bodySmall),
                                  theme.scheme.onSurfaceVariant));
    row->addLayout(texts, 1);
    return m_reExportRow;
}

bool DeployMainPage::eventFilter(QObject* watched, QEvent* event)
{
    // A press anywhere on the row toggles, as the box itself does.
    if (watched == m_reExportRow && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            setReExport(!m_reExport);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Both ways in meet here: the box reports its new state, the row asks for the opposite of
// m_reExport. From the box the check below finds nothing to do; from the row the box must follow.
void DeployMainPage::setReExport(bool reExport)
{
    m_reExport = reExport;
    if (m_reExportBox->isChecked() != reExport) {
        // Without the blocker, setChecked() would emit toggled and call this method again.
        const QSignalBlocker blocker(m_reExportBox);
        m_reExportBox->setChecked(reExport);
    }
}

// False while no platform is chosen, so callers needn't test m_platform first.
bool DeployMainPage::isConfigured() const
{
    return m_platform && m_settings && m_settings->current().isConfiguredFor(*m_platform);
}

// Returns nothing when the list hasn't been fetched yet or doesn't hold the id; callers need their
// own fallback.
std::optional<QString> DeployMainPage::entryLabel(const QString& id) const
{
    for (const RemoteEntry& entry : m_remoteEntries) {
        if (entry.value == id)
            return entry.label;
    }
    return std::nullopt;
}

// Safe to call repeatedly: it copies the members into the widgets and changes none of the choices.
// The block is rebuilt before the remote field is filled, because the rebuild may replace or
// remove that field.
void DeployMainPage::refresh()
{
    if (m_settings) {
        m_platformField->setEntries(platformEntries(m_settings->current()));
    }
    m_platformField->setValue(m_platform);
    rebuildPlatformBlock();
    if (m_remoteField) {
        // A field that survived the rebuild still shows older data, so it gets the list and value
        // here. The label goes along with the id, so a preset project has its name before the list
        // is fetched.
        m_remoteField->setCachedEntries(m_remoteEntries);
        m_remoteField->setValue(m_remoteId, m_remoteLabel);
    }
    updateStartButton();
}

void DeployMainPage::rebuildPlatformBlock()
{
    // The remote field is made afresh for each platform so no list of another one shows.
    const QString key = m_platform ? deployPlatformWireValue(*m_platform) +
                                         (isConfigured() ? QStringLiteral("+") : QStringLiteral("-"))
                                   : QString();
    // The key is the platform's wire value plus "+" or "-" for its credentials, so saving a token
    // turns "-" into "+" and swaps the hint for the project field. An unchanged key keeps the
    // block, and with it an open list or a running load. An empty key means no platform, where
    // having no block is right.
    if (key == m_platformBlockKey && (m_platformBlock || key.isEmpty())) {
        return;
    }
    m_platformBlockKey = key;
    if (m_platformBlock) {
        // Deletion waits for the event loop, so the old block is hidden first; otherwise it would
        // stand beside the new one until then.
        m_platformBlock->hide();
        m_platformBlock->deleteLater();
    }
    // The old widgets still exist until their deferred deletion, so the QPointers wouldn't be null
    // yet. They are cleared by hand to keep the accessors to what the form now shows.
    m_remoteField = nullptr;
    m_notConfigured = nullptr;
    m_openSettings = nullptr;
    if (!m_platform) {
        return;
    }
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (isConfigured()) {
        column->addWidget(mainPageHeading(localized("Project name", "项目名称"), theme));
        auto* field = new ui_kit::AppRemoteDropdownField<QString>;
        field->setObjectName(QStringLiteral("DeployRemoteField"));
        field->setHintText(localized("Select a project", "请选择项目"));
        field->setTooltipText(localized("Select a project", "请选择项目"));
        field->setLoadingText(localized("Loading…", "加载中…"));
        field->setCachedEntries(m_remoteEntries);
        field->setValue(m_remoteId, m_remoteLabel);
        // The captures belong to the closure, not to the coroutine's frame. Both are read before
        // the first suspension, and fetchRemoteSiteEntries() takes its own weak copy for the wait.
        std::weak_ptr<bool> alive = m_alive;
        field->setLoadEntries([this, alive]() -> QCoro::Task<QList<RemoteEntry>> {
            if (!alive.lock())
                co_return QList<RemoteEntry>{};
            co_return co_await fetchRemoteSiteEntries();
        });
        field->setOnChanged([this](const QString& id) { selectRemoteSite(id); });
        column->addWidget(field);
        m_remoteField = field;
    } else {
        auto* hint = mainPageNote(localized("Configure platform credentials in Settings first.",
                                            "请先在设置中配置平台凭证。"),
                                  theme.font(ui_kit::AppTextRole::bodyMedium),
                                  theme.scheme.onSurfaceVariant);
        hint->setObjectName(QStringLiteral("DeployNotConfiguredHint"));
        column->addWidget(hint);
        auto* open = new QPushButton(localized("Open settings", "前往设置"));
        open->setObjectName(QStringLiteral("DeployOpenSettings"));
        open->setCursor(Qt::PointingHandCursor);
        open->setIcon(ui_kit::AppIcons::icon(ui_kit::AppIcon::settings, theme.scheme.primary, 18));
        connect(open, &QPushButton::clicked, this, [this] {
            if (m_actions.openSettings)
                m_actions.openSettings();
        });
        column->addWidget(open, 0, Qt::AlignLeft);
        m_notConfigured = hint;
        m_openSettings = open;
    }
    m_platformBlock = block;
    m_platformBlockLayout->addWidget(block);
    // The block is often added when the page is already on screen, and a child added that late
    // isn't shown by its parent's earlier show().
    block->show();
    // The project field and the hint with its button can differ in height, so the modal around the
    // page has to measure again.
    DeployModal::requestRelayout(this);
}

ui_kit::AppRemoteDropdownField<QString>* DeployMainPage::remoteField() const
{
    return m_remoteField;
}

QLabel* DeployMainPage::notConfiguredHint() const
{
    return m_notConfigured;
}

bool DeployMainPage::isStartEnabled() const
{
    return m_start->isEnabled();
}

// Asks for the ring's own hidden flag. isVisible() would also be false whenever the page itself
// isn't shown.
bool DeployMainPage::isStartSpinning() const
{
    return !m_startSpinner->isHidden();
}

// The ring shows in two cases: the registry says this site's run is going, perhaps from before the
// page opened, or m_starting covers the wait for startDeploy()'s answer. While it turns, the
// button is disabled and its text empty, even with a platform and project chosen.
void DeployMainPage::updateStartButton()
{
    const bool running = m_registry && m_registry->state().sessionFor(m_siteId).phase ==
                                           DeploySessionPhase::running;
    const bool spinning = running || m_starting;
    m_start->setEnabled(isConfigured() && m_remoteId.has_value() && !spinning);
    m_start->setText(spinning ? QString() : localized("Start deploy", "开始部署"));
    m_startSpinner->setVisible(spinning);
}

void DeployMainPage::selectPlatform(DeployPlatformKind kind)
{
    // Raising the generation makes a fetch still under way count as stale, so its list can't land
    // under the new platform. Project, label and list go as well, since they belong to the old
    // one.
    ++m_fetchGeneration;
    m_platform = kind;
    m_remoteId.reset();
    m_remoteLabel.reset();
    m_remoteEntries.clear();
    refresh();
}

void DeployMainPage::selectRemoteSite(const QString& id)
{
    m_remoteId = id;
    // Looked up now, while the list that offered the id is at hand; the label may stay empty and
    // startDeploy() copes with that.
    m_remoteLabel = entryLabel(id);
    refresh();
}

// Works on copies of the platform, settings and generation taken before the wait, then compares
// them with the page afterwards. A stale answer yields an empty list without a toast or a change
// to the form.
QCoro::Task<QList<DeployMainPage::RemoteEntry>> DeployMainPage::fetchRemoteSiteEntries()
{
    if (!m_platform) {
        co_return QList<RemoteEntry>{};
    }
    std::weak_ptr<bool> alive = m_alive;
    const quint64 generation = m_fetchGeneration;
    const DeployPlatformKind kind = *m_platform;
    const DeploySettings settings = m_settings ? m_settings->current() : DeploySettings{};
    QPointer<QWidget> window(this->window());
    core_bridge::CoreLibApi& api = m_container.read(deployModalEnvironmentProvider).core();
    const auto stale = [&] {
        // The alive test must come first, as the other two read members. The generation catches
        // what the platform alone misses: switching from A to B and back to A leaves m_platform
        // equal but the counter two higher.
        return !alive.lock() || generation != m_fetchGeneration || m_platform != kind;
    };
    QList<RemoteEntry> entries;
    try {
        const auto sites = co_await fetchRemoteDeploySites(api, kind, settings);
        if (stale()) {
            co_return QList<RemoteEntry>{};
        }
        for (const core_bridge::RemoteSite& site : *sites) {
            entries.append({site.id, site.name});
        }
    } catch (...) {
        // A failure of an outdated request is of no interest to the user any more, so it ends
        // quietly.
        if (stale()) {
            co_return QList<RemoteEntry>{};
        }
        const QString text = platform::Logging::describe(std::current_exception());
        qCWarning(lcDeployMain).noquote() << "Loading the remote projects failed:" << text;
        ui_kit::showToast(this, text, ui_kit::ToastKind::error);
        // Passed on after the toast, so the caller can tell a failed load from an empty list.
        throw;
    }
    // Stored before refresh(), which hands m_remoteEntries to the field; the start button and the
    // label lookup then see the same list.
    m_remoteEntries = entries;
    refresh();
    if (entries.isEmpty()) {
        ui_kit::showToast(this, localized("No remote sites found", "未找到远程站点"),
                          ui_kit::ToastKind::info);
    }
    co_return entries;
}

QCoro::Task<void> DeployMainPage::startDeploy()
{
    // The disabled button already prevents this, but the method is public and can be called
    // directly. m_starting also turns away a second call made during the wait.
    if (!m_platform || !m_remoteId || m_starting) {
        co_return;
    }
    std::weak_ptr<bool> alive = m_alive;
    const DeployPlatformKind kind = *m_platform;
    const QString remoteId = *m_remoteId;
    QString label = m_remoteLabel.value_or(QString());
    // The name falls back in steps: the stored label, the label in the fetched list, then the id.
    // A preset with id "p1", no name and no fetched list is therefore started as "p1".
    if (label.isEmpty()) {
        label = entryLabel(remoteId).value_or(remoteId);
    }
    const DeploySettings settings = m_settings ? m_settings->current() : DeploySettings{};
    PublishDeployRegistry& registry = m_container.read(publishDeployRegistryProvider);
    // Set before the wait, so the ring shows and a second start is refused from this moment on.
    m_starting = true;
    updateStartButton();
    const DeployStartResult result =
        co_await registry.startDeploy(kind, m_siteId, m_reExport, remoteId, label, settings);
    // The page may have been closed during the wait. The run doesn't depend on it, so just the
    // updates to the form are skipped.
    if (!alive.lock()) {
        co_return;
    }
    m_starting = false;
    updateStartButton();
    switch (result) {
    case DeployStartResult::started:
    // The session holds the failure; the progress page shows it as "Deploy failed".
    case DeployStartResult::failedToStart:
        if (m_actions.started)
            m_actions.started();
        break;
    case DeployStartResult::alreadyRunning:
        // The user stays on the form here; no progress page is opened for the refused start.
        ui_kit::showToast(this,
                          localized("A deploy is already in progress for this site.",
                                    "该站点已有部署任务进行中。"),
                          ui_kit::ToastKind::warning);
        break;
    }
}

QCoro::Task<void> DeployMainPage::loadLastDeployDefaults()
{
    std::weak_ptr<bool> alive = m_alive;
    core_bridge::CoreLibApi& api = m_container.read(deployModalEnvironmentProvider).core();
    try {
        const auto list = co_await api.deployLogList(m_siteId);
        // With no history the form keeps its empty choices. The page test comes first because the
        // rest of the block writes members.
        if (!alive.lock() || list->empty()) {
            co_return;
        }
        // The first element is taken as the newest, which relies on the list coming newest first.
        const core_bridge::DeployLogEntry& newest = list->front();
        // The platform is about to change without selectPlatform(), so fetches under way must be
        // made stale here too.
        ++m_fetchGeneration;
        // A platform name that can't be parsed leaves no platform chosen, and the start button
        // stays disabled.
        m_platform = tryParseDeployPlatform(newest.platform);
        const QString remoteId = newest.remoteSiteId.trimmed();
        // Ids and names are trimmed, so a value of mere spaces counts as missing. A missing id
        // leaves the project unset by this entry; a missing name becomes no label instead of an
        // empty one.
        if (!remoteId.isEmpty()) {
            m_remoteId = remoteId;
            const QString label = newest.remoteSiteName.trimmed();
            m_remoteLabel = label.isEmpty() ? std::nullopt : std::optional<QString>(label);
        }
        refresh();
    } catch (...) {
        // The preset is a convenience, so a failure is logged and the form remains usable. Nothing
        // here touches the page, which may be gone by now.
        platform::Logging::logFailure(lcDeployMain(),
                                      QStringLiteral("Reading the last deploy's choices failed: "),
                                      std::current_exception());
    }
}

} // namespace mirt::publish
