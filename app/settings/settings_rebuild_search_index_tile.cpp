/*
 * Shows the row that starts a search index rebuild and mirrors its progress. The state lives in
 * the shared status notifier: refreshFromCore() is called after the first frame, on each timer
 * tick and around a rebuild, and the notifier's change signal leads to applyStatus(). rebuild()
 * therefore never changes the row's look itself; it only refreshes the status and shows toasts.
 */
#include "settings/settings_rebuild_search_index_tile.h"

#include "core_bridge/core_lib.h"
#include "platform/frame_scheduler.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "settings/search_index_rebuild_status_notifier.h"
#include "settings/settings_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/settings/settings_list_tile.h"
#include "ui_kit/settings/settings_list_tile_busy_indicator.h"
#include "ui_kit/settings/settings_list_tile_leading_icon.h"
#include "ui_kit/settings/settings_list_tile_trailing_placeholder.h"
#include "ui_kit/toast.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

MIRT_LOGGING_CATEGORY(lcRebuildSearchIndexTile, "mirt.settings.search_index")

namespace mirt::settings {

SettingsRebuildSearchIndexTile::SettingsRebuildSearchIndexTile(
    SearchIndexRebuildStatusNotifier& status, bool divider, QWidget* parent)
    : QWidget(parent), m_status(status)
{
    setObjectName(QStringLiteral("SettingsRebuildSearchIndexTile"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    ui_kit::SettingsListTileOptions options;
    options.leadingIcon = new ui_kit::SettingsListTileLeadingIcon(SettingsIcons::searchIndex());
    options.title = platform::localized("Rebuild search index", "重建搜索索引");
    options.trailing = new ui_kit::SettingsListTileTrailingPlaceholder;
    options.divider = divider;
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, and rebuild() reports its own outcome.
    options.onTap = [this] { (void)rebuild(); };
    m_tile = new ui_kit::SettingsListTile(std::move(options), this);
    column->addWidget(m_tile);

    connect(&m_status, &platform::NotifierBase::changed, this,
            &SettingsRebuildSearchIndexTile::applyStatus);
    // The signal tells only of later changes, so the current state is applied once by hand; a
    // rebuild already known to be running shows at once.
    applyStatus();

    // The first question waits for the first frame; later ones follow the clock. Both stop
    // with the row, which owns them.
    auto* frames = new platform::FrameScheduler(this, this);
    // The guard turns null when the row is destroyed, so a callback that still arrives does
    // nothing.
    QPointer<SettingsRebuildSearchIndexTile> guard(this);
    frames->addPostFrameCallback([guard] {
        if (guard)
            (void)guard->m_status.refreshFromCore();
    });
    m_poll = new QTimer(this);
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, [this] { (void)m_status.refreshFromCore(); });
    m_poll->start();
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed,
            this, [this] {
                m_tile->setTitle(platform::localized("Rebuild search index", "重建搜索索引"));
                // The subtitle depends on the state as well as the language, so applyStatus()
                // picks it again.
                applyStatus();
            });
}

// Sets every state-dependent part in both branches, so it can be called repeatedly and from either
// state.
void SettingsRebuildSearchIndexTile::applyStatus()
{
    const bool running = m_status.state().inProgress;
    const ui_kit::AppColorScheme scheme = ui_kit::AppThemeNotifier::of(this).scheme;
    if (running) {
        m_tile->setSubtitle(platform::localized("Rebuilding search index…", "正在重建搜索索引…"));
        m_tile->setSubtitleColor(scheme.primary);
        QColor dimmed = scheme.onSurface;
        dimmed.setAlphaF(float(ui_kit::SettingsListTile::kDisabledOpacity));
        m_tile->leadingIcon()->setColor(dimmed);
        // The trailing widget is replaced only if it is of the other kind, so repeated calls while
        // running keep the same indicator.
        if (qobject_cast<ui_kit::SettingsListTileBusyIndicator*>(m_tile->trailing()) == nullptr)
            m_tile->setTrailing(new ui_kit::SettingsListTileBusyIndicator(this));
    } else {
        m_tile->setSubtitle(platform::localized(
            "Full rebuild from local notes for full-text search", "从本地笔记全量重建全文索引"));
        // std::nullopt removes the colours set while a rebuild was running.
        m_tile->setSubtitleColor(std::nullopt);
        m_tile->leadingIcon()->setColor(std::nullopt);
        if (qobject_cast<ui_kit::SettingsListTileTrailingPlaceholder*>(m_tile->trailing()) ==
            nullptr)
            m_tile->setTrailing(new ui_kit::SettingsListTileTrailingPlaceholder(this));
    }
    // While a rebuild runs the row is disabled; its texts then dim themselves.
    m_tile->setTileEnabled(!running);
}

QCoro::Task<void> SettingsRebuildSearchIndexTile::rebuild()
{
    // The row may be destroyed during any co_await below. The guard is therefore tested after each
    // one before members or `this` are used again.
    QPointer<SettingsRebuildSearchIndexTile> guard(this);
    SearchIndexRebuildStatusNotifier* status = &m_status;
    // The known state can lag behind the core by a poll interval, so the core is asked first;
    // otherwise a rebuild just started elsewhere could be missed.
    co_await status->refreshFromCore();
    if (!guard)
        co_return;
    if (status->state().inProgress) {
        ui_kit::showToast(this,
                          platform::localized("Search index is rebuilding, please wait",
                                              "正在重建搜索索引，请稍候"),
                          ui_kit::ToastKind::info);
        co_return;
    }
    try {
        const uint32_t count = co_await core_bridge::coreApi().rebuildSearchIndex();
        if (!guard)
            co_return;
        // Refreshing before the toast lets the row follow the core's new state without waiting for
        // the next tick.
        co_await status->refreshFromCore();
        if (!guard)
            co_return;
        ui_kit::showToast(this,
                          platform::localized("Search index rebuilt (%1 notes)",
                                              "搜索索引已重建（%1 条笔记）")
                              .arg(count),
                          ui_kit::ToastKind::success);
    } catch (...) {
        // The failure is logged even if the row is gone by now; only the toast needs a living row.
        const std::exception_ptr failure = std::current_exception();
        platform::Logging::logFailure(lcRebuildSearchIndexTile(),
                                      QStringLiteral("Search index rebuild failed: "), failure);
        if (guard)
            ui_kit::showToast(guard,
                              platform::localized("Failed to rebuild search index: ",
                                                  "重建搜索索引失败：") +
                                  platform::Logging::describe(failure),
                              ui_kit::ToastKind::error);
    }
}

} // namespace mirt::settings
