/*
 * Loads the deploy log of one site and shows it as a column of tiles, or a progress ring, an error
 * or an empty notice in their place. Each load changes the shared loading, error and entry fields
 * and then rebuilds the whole content widget from them. Loads start from a timer after
 * construction and from registry changes that raise a new log revision. As loads can overlap and
 * outlive the page, each one checks after its wait that the page exists and that no newer load has
 * begun.
 */
#include "publish/deploy/deploy_history_page.h"

#include "core_bridge/core_lib_api.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/platform_service_providers.h"
#include "platform/provider_container.h"
#include "publish/deploy/deploy_history_tile.h"
#include "publish/deploy/deploy_modal.h"
#include "publish/deploy/deploy_modal_environment.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_theme_notifier.h"

#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

MIRT_LOGGING_CATEGORY(lcDeployHistory, "mirt.publish.deploy_history")

namespace mirt::publish {

namespace {

// The label has no parent yet; the layout it is added to gives it one.
QLabel* historyCentredText(const QString& text, const QFont& font, const QColor& color)
{
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

} // namespace

DeployHistoryPage::DeployHistoryPage(platform::ProviderContainer& container, int32_t siteId,
                                     OpenEntry onOpen, QWidget* parent)
    : QWidget(parent), m_container(container), m_siteId(siteId), m_onOpen(std::move(onOpen)),
      m_registry(container.watch(publishDeployRegistryProvider))
{
    setObjectName(QStringLiteral("DeployHistoryPage"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Taken before connecting, so that only revisions later than the one present at construction
    // cause a reload.
    m_seenRevision = m_registry->state().logListRevision;
    connect(m_registry.get(), &platform::NotifierBase::changed, this, [this] {
        const int64_t revision = m_registry->state().logListRevision;
        // The registry also signals changes that leave the log alone; those must not reload the
        // list.
        if (revision != m_seenRevision) {
            m_seenRevision = revision;
            (void)load();
        }
    });
    // m_loading starts out true, so this first build shows the progress ring.
    rebuild();
    // After the first frame, as the page is laid out and shown.
    QTimer::singleShot(0, this, [this] { (void)load(); });
}

DeployHistoryPage::~DeployHistoryPage()
{
    *m_alive = false;
}

QList<DeployHistoryTile*> DeployHistoryPage::tiles() const
{
    // Searches only the current content, so tiles of a replaced one that still awaits deletion are
    // not returned.
    return m_content ? m_content->findChildren<DeployHistoryTile*>() : QList<DeployHistoryTile*>{};
}

QCoro::Task<void> DeployHistoryPage::load()
{
    // The coroutine keeps a weak pointer only; it expires with the page's members, and lock() then
    // fails.
    std::weak_ptr<bool> alive = m_alive;
    // Marks this load as the newest. If load 1 is still waiting when load 2 starts, load 1 finds 1
    // against 2 and leaves, and the ring stays until load 2 is done.
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    m_error.reset();
    rebuild();
    core_bridge::CoreLibApi& api = m_container.read(deployModalEnvironmentProvider).core();
    try {
        const auto list = co_await api.deployLogList(m_siteId);
        // The order matters: m_loadGeneration is a member and may be read only once the page is
        // known to exist.
        if (!alive.lock() || generation != m_loadGeneration) {
            co_return;
        }
        m_entries = QList<core_bridge::DeployLogEntry>(list->begin(), list->end());
    } catch (...) {
        // Describing and logging touch no member, so a failure is logged even if the page is gone
        // or a newer load has taken over.
        const QString text = platform::Logging::describe(std::current_exception());
        qCWarning(lcDeployHistory).noquote() << "Loading the deploy history failed:" << text;
        if (!alive.lock() || generation != m_loadGeneration) {
            co_return;
        }
        m_error = text;
    }
    m_loading = false;
    rebuild();
}

void DeployHistoryPage::rebuild()
{
    buildContent();
    // Layouts leave hidden widgets out of their size, so the content is shown before the modal is
    // asked to lay out again.
    m_content->show();
    DeployModal::requestRelayout(this);
}

void DeployHistoryPage::buildContent()
{
    if (m_content) {
        // Deletion is deferred because a rebuild may be reached from an event handler of a tile
        // inside; hiding takes the old content out of the layout until then.
        m_content->hide();
        m_content->deleteLater();
    }
    auto* content = new QWidget;
    m_content = content;
    m_layout->addWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const QFont body = theme.font(ui_kit::AppTextRole::bodyMedium);
    // The states are tested in this order because entries of an earlier load stay in m_entries
    // during a reload and after a failure.
    if (m_loading) {
        column->addStretch(1);
        column->addWidget(new ui_kit::AppProgressRing(24, 2.5), 0, Qt::AlignCenter);
        column->addStretch(1);
        return;
    }
    if (m_error) {
        auto* error = historyCentredText(*m_error, body, theme.scheme.error);
        error->setObjectName(QStringLiteral("DeployHistoryError"));
        column->addWidget(error);
        column->addStretch(1);
        return;
    }
    if (m_entries.isEmpty()) {
        auto* empty = historyCentredText(platform::localized("No deploy history yet", "暂无部署历史"),
                                         body, theme.scheme.onSurfaceVariant);
        empty->setObjectName(QStringLiteral("DeployHistoryEmpty"));
        column->addSpacing(24);
        column->addWidget(empty);
        column->addStretch(1);
        return;
    }
    // Read once, so that all tiles measure their age from the same moment.
    const int64_t now = m_container.read(platform::clockProvider).currentMSecsSinceEpoch();
    platform::AddressOpener& opener = m_container.read(platform::addressOpenerProvider);
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        // Dividers go between tiles: three entries get two.
        if (i > 0) {
            auto* divider = new QFrame;
            divider->setFixedHeight(1);
            divider->setStyleSheet(
                QStringLiteral("background: %1;").arg(theme.scheme.outlineVariant.name()));
            column->addWidget(divider);
        }
        // The callback holds its own copy, since a reload replaces m_entries.
        const core_bridge::DeployLogEntry entry = m_entries[i];
        std::weak_ptr<bool> alive = m_alive;
        column->addWidget(new DeployHistoryTile(entry, now, opener, [this, alive, entry] {
            if (alive.lock() && m_onOpen) {
                m_onOpen(entry);
            }
        }));
    }
    // Takes up the spare height, which keeps the tiles at the top.
    column->addStretch(1);
}

} // namespace mirt::publish
