#pragma once

#include "core_bridge/publish_records.h"

#include <QPoint>
#include <QWidget>
#include <optional>

class QTimer;

namespace mirt::publish {

// What a row shows.
struct PublishSiteListTileModel {
    core_bridge::PublishSiteListItem site;
    QString spaceLabel;
    bool wide = true;
    bool selected = false;
    bool menuOpen = false;
    bool deployRunning = false;
};

// One publish site in the list: its title (with the deploy indicator while a deploy runs) and
// the space, theme and root tag below. A click previews it; a long press asks for its actions
// (at the row's centre on wide windows), and on wide windows so does a right click (at the
// pointer).
class PublishSiteListTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;

    explicit PublishSiteListTile(PublishSiteListTileModel model, QWidget* parent = nullptr);

    [[nodiscard]] const PublishSiteListTileModel& model() const { return m_model; }
    [[nodiscard]] QString subtitleText() const;
    // The long press, as its timer would run it.
    void longPress();

signals:
    void tapped();
    // A position on screen on wide windows; none on narrow ones.
    void actionsRequested(std::optional<QPoint> globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    PublishSiteListTileModel m_model;
    QTimer* m_longPress;
    bool m_pressed = false;
    bool m_longPressFired = false;
};

} // namespace mirt::publish
