#pragma once

#include "platform/watch_handle.h"
#include "publish/deploy/deploy_platform_kind.h"
#include "publish/deploy/deploy_settings_notifier.h"
#include "publish/deploy/publish_deploy_registry.h"
#include "ui_kit/app_anchored_dropdown_entry.h"
#include "ui_kit/app_remote_dropdown_field.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QVBoxLayout;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::ui_kit {
class AppProgressRing;
template <typename T> class AppAnchoredDropdownField;
} // namespace mirt::ui_kit

namespace mirt::publish {

// The deploy form: platform, remote project (fetched each time its list opens), re-export and
// the start button, preset from the site's newest history entry. Its state is its own and is
// rebuilt from the history the next time it opens.
class DeployMainPage final : public QWidget {
    Q_OBJECT
public:
    using RemoteEntry = ui_kit::AppAnchoredDropdownEntry<QString>;

    struct Actions {
        // The run was started: show its progress.
        std::function<void()> started;
        std::function<void()> openHistory;
        std::function<void()> openSettings;
    };

    DeployMainPage(platform::ProviderContainer& container, int32_t siteId, QString title,
                   QString theme, Actions actions, QWidget* parent = nullptr);
    ~DeployMainPage() override;

    // The user's choices, as the fields hand them on.
    void selectPlatform(DeployPlatformKind kind);
    void selectRemoteSite(const QString& id);
    void setReExport(bool reExport);
    // The remote project list for the chosen platform; empty for a late answer or none chosen.
    QCoro::Task<QList<RemoteEntry>> fetchRemoteSiteEntries();
    // Starts the run with the chosen platform and project; nothing without both.
    QCoro::Task<void> startDeploy();
    // Presets the form from the newest history entry.
    QCoro::Task<void> loadLastDeployDefaults();

    [[nodiscard]] const std::optional<DeployPlatformKind>& chosenPlatform() const
    {
        return m_platform;
    }
    [[nodiscard]] const std::optional<QString>& chosenRemoteId() const { return m_remoteId; }
    [[nodiscard]] const std::optional<QString>& chosenRemoteLabel() const { return m_remoteLabel; }
    [[nodiscard]] const QList<RemoteEntry>& remoteEntries() const { return m_remoteEntries; }
    [[nodiscard]] bool reExport() const { return m_reExport; }
    [[nodiscard]] bool isStartEnabled() const;
    [[nodiscard]] bool isStartSpinning() const;

    [[nodiscard]] ui_kit::AppAnchoredDropdownField<DeployPlatformKind>* platformField() const
    {
        return m_platformField;
    }
    // Null unless a configured platform is chosen.
    [[nodiscard]] ui_kit::AppRemoteDropdownField<QString>* remoteField() const;
    // Null unless a platform without credentials is chosen.
    [[nodiscard]] QLabel* notConfiguredHint() const;
    [[nodiscard]] QPushButton* openSettingsButton() const { return m_openSettings; }
    [[nodiscard]] QPushButton* startButton() const { return m_start; }
    [[nodiscard]] QPushButton* historyButton() const { return m_history; }
    [[nodiscard]] QCheckBox* reExportBox() const { return m_reExportBox; }
    [[nodiscard]] QLabel* siteLine() const { return m_siteLine; }

    // The platform list's labels: the display name, " (Not configured)" without a token.
    [[nodiscard]] static QList<ui_kit::AppAnchoredDropdownEntry<DeployPlatformKind>>
    platformEntries(const DeploySettings& settings);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildReExportRow();
    void refresh();
    void rebuildPlatformBlock();
    void updateStartButton();
    [[nodiscard]] bool isConfigured() const;
    [[nodiscard]] std::optional<QString> entryLabel(const QString& id) const;

    platform::ProviderContainer& m_container;
    int32_t m_siteId;
    QString m_title;
    QString m_theme;
    Actions m_actions;
    platform::WatchHandle<PublishDeployRegistry> m_registry;
    platform::WatchHandle<DeploySettingsNotifier> m_settings;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    std::optional<DeployPlatformKind> m_platform;
    std::optional<QString> m_remoteId;
    std::optional<QString> m_remoteLabel;
    QList<RemoteEntry> m_remoteEntries;
    bool m_reExport = false;
    quint64 m_fetchGeneration = 0;
    bool m_starting = false;

    ui_kit::AppAnchoredDropdownField<DeployPlatformKind>* m_platformField = nullptr;
    QVBoxLayout* m_platformBlockLayout = nullptr;
    QPointer<QWidget> m_platformBlock;
    QString m_platformBlockKey;
    QPointer<ui_kit::AppRemoteDropdownField<QString>> m_remoteField;
    QPointer<QLabel> m_notConfigured;
    QPointer<QPushButton> m_openSettings;
    QWidget* m_reExportRow = nullptr;
    QCheckBox* m_reExportBox = nullptr;
    QLabel* m_siteLine = nullptr;
    QPushButton* m_history = nullptr;
    QPushButton* m_start = nullptr;
    ui_kit::AppProgressRing* m_startSpinner = nullptr;
};

} // namespace mirt::publish
