#pragma once

#include "settings/settings_environment.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::ui_kit {
class SettingsListTile;
}

namespace mirt::settings {

class SettingsUpdateController;

// The home list's row that runs a manual update check and shows the installed version. A
// found update is shown by the update dialog and banner; this row only reports the other
// outcomes.
class SettingsCheckForUpdatesTile final : public QWidget {
    Q_OBJECT
public:
    SettingsCheckForUpdatesTile(SettingsUpdateController* controller,
                                std::function<std::optional<SettingsVersionInfo>()> packageInfo,
                                bool divider = true, QWidget* parent = nullptr);

    // "v" + version + " (" + build number + ")".
    [[nodiscard]] static QString formatSettingsVersionSubtitle(const QString& version,
                                                               const QString& buildNumber);

    [[nodiscard]] ui_kit::SettingsListTile* tile() const { return m_tile; }
    [[nodiscard]] std::optional<QString> versionSubtitle() const { return m_version; }

    // The row's tap.
    QCoro::Task<void> checkForUpdates();

private:
    void applyState();

    QPointer<SettingsUpdateController> m_controller;
    ui_kit::SettingsListTile* m_tile = nullptr;
    std::optional<QString> m_version;
    // What the trailing part shows now: 0 placeholder, 1 copy, 2 busy.
    int m_trailingKind = -1;
};

} // namespace mirt::settings
