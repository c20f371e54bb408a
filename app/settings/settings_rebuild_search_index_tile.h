#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

class QTimer;

namespace mirt::ui_kit {
class SettingsListTile;
}

namespace mirt::settings {

class SearchIndexRebuildStatusNotifier;

// The home list's row that rebuilds the core's full-text index. It follows a rebuild started
// anywhere by asking the core every 450 ms while it is shown, and has no busy flag of its own.
class SettingsRebuildSearchIndexTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPollMs = 450;

    SettingsRebuildSearchIndexTile(SearchIndexRebuildStatusNotifier& status, bool divider = true,
                                   QWidget* parent = nullptr);

    [[nodiscard]] ui_kit::SettingsListTile* tile() const { return m_tile; }
    [[nodiscard]] QTimer* pollTimer() const { return m_poll; }

    // The row's tap: asks first whether a rebuild runs, then rebuilds and reports the count.
    QCoro::Task<void> rebuild();

private:
    void applyStatus();

    SearchIndexRebuildStatusNotifier& m_status;
    ui_kit::SettingsListTile* m_tile = nullptr;
    QTimer* m_poll = nullptr;
};

} // namespace mirt::settings
