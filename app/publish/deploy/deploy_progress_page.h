#pragma once

#include "core_bridge/deploy_records.h"
#include "platform/watch_handle.h"
#include "publish/deploy/deploy_progress_view.h"
#include "publish/deploy/publish_deploy_registry.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::publish {

// What a deploy does or did: the header, the step indicator, the figures of the current step
// or the result, and the deployed address with its actions. Live it follows a site's session
// and redraws on every change, so closing and reopening the modal shows the run where it is;
// with a history entry it shows that past run.
class DeployProgressPage final : public QWidget {
    Q_OBJECT
public:
    // Live; without a site id it shows nothing.
    DeployProgressPage(platform::ProviderContainer& container, std::optional<int32_t> siteId,
                       QWidget* parent = nullptr);
    DeployProgressPage(platform::ProviderContainer& container, core_bridge::DeployLogEntry entry,
                       QWidget* parent = nullptr);

    [[nodiscard]] bool isLive() const { return !m_entry.has_value(); }
    // What is drawn; none for a live page without a site.
    [[nodiscard]] const std::optional<DeployProgressView>& view() const { return m_view; }
    // The "View export log" button, when the view offers one.
    [[nodiscard]] QPushButton* exportLogButton() const { return m_exportLog; }
    // "Cancel", while a live run goes: stops it and goes back to the form.
    [[nodiscard]] QPushButton* cancelButton() const { return m_cancel; }

private:
    void cancelRun(QPushButton* button);
    void refresh();
    void rebuild();
    QWidget* buildSection(const DeployProgressView& view);
    QPushButton* buildExportLogButton(const QString& path, bool live);

    platform::ProviderContainer& m_container;
    std::optional<int32_t> m_siteId;
    std::optional<core_bridge::DeployLogEntry> m_entry;
    platform::WatchHandle<PublishDeployRegistry> m_registry;
    std::optional<DeployProgressView> m_view;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_content;
    QPointer<QPushButton> m_exportLog;
    QPointer<QPushButton> m_cancel;
};

} // namespace mirt::publish
