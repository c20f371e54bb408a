#pragma once

#include "core_bridge/deploy_records.h"

#include <QWidget>
#include <functional>

namespace mirt::platform {
class AddressOpener;
}

namespace mirt::publish {

// One past run in the deploy history: its mark, "project · platform · when", and the address,
// the interruption or the error below. The whole row opens the run.
class DeployHistoryTile final : public QWidget {
    Q_OBJECT
public:
    DeployHistoryTile(core_bridge::DeployLogEntry entry, int64_t nowMs,
                      platform::AddressOpener& opener, std::function<void()> onTap,
                      QWidget* parent = nullptr);

    [[nodiscard]] const core_bridge::DeployLogEntry& entry() const { return m_entry; }
    [[nodiscard]] QString firstLine() const;
    // Empty when the row has no second line.
    [[nodiscard]] QString detailText() const;

    // The detail of an entry: the address of a success, the interruption text, else the error.
    [[nodiscard]] static QString detailFor(const core_bridge::DeployLogEntry& entry);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    core_bridge::DeployLogEntry m_entry;
    std::function<void()> m_onTap;
    QString m_firstLine;
    QString m_detail;
    bool m_hovered = false;
};

} // namespace mirt::publish
