#pragma once

#include "core_bridge/deploy_records.h"
#include "platform/watch_handle.h"
#include "publish/deploy/publish_deploy_registry.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::publish {

class DeployHistoryTile;

// One site's past deploy runs, newest first. Loads after its first frame and again whenever
// the history changes (a run ended), so a run that ends while it is open shows up.
class DeployHistoryPage final : public QWidget {
    Q_OBJECT
public:
    using OpenEntry = std::function<void(const core_bridge::DeployLogEntry& entry)>;

    DeployHistoryPage(platform::ProviderContainer& container, int32_t siteId, OpenEntry onOpen,
                      QWidget* parent = nullptr);
    ~DeployHistoryPage() override;

    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] const std::optional<QString>& errorText() const { return m_error; }
    [[nodiscard]] const QList<core_bridge::DeployLogEntry>& entries() const { return m_entries; }
    [[nodiscard]] QList<DeployHistoryTile*> tiles() const;

    QCoro::Task<void> load();

private:
    void rebuild();
    void buildContent();

    platform::ProviderContainer& m_container;
    int32_t m_siteId;
    OpenEntry m_onOpen;
    platform::WatchHandle<PublishDeployRegistry> m_registry;
    int64_t m_seenRevision = 0;
    quint64 m_loadGeneration = 0;
    bool m_loading = true;
    std::optional<QString> m_error;
    QList<core_bridge::DeployLogEntry> m_entries;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_content;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::publish
