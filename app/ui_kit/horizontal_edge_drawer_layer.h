#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace mirt::ui_kit {

// What an edge drawer draws over its portal: the dimming scrim and the panel sliding in from
// the right edge. It only paints and places; the scaffold owning it handles the pointer.
class HorizontalEdgeDrawerLayer final : public QWidget {
    Q_OBJECT
public:
    explicit HorizontalEdgeDrawerLayer(QWidget* parent);

    // The panel: a focus scope around the drawer content, transparent over the painted surface.
    [[nodiscard]] QWidget* panel() const { return m_panel; }
    // Places the panel for `progress` (0 closed, 1 open) at `panelWidth`.
    void setProgress(double progress, double panelWidth);
    void setColors(const QColor& scrim, const QColor& surface, const QColor& shadow);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QWidget* m_panel;
    double m_progress = 0;
    double m_panelWidth = 0;
    QColor m_scrim = QColor(0, 0, 0);
    QColor m_surface = Qt::white;
    QColor m_shadow = QColor(0, 0, 0);
};

} // namespace mirt::ui_kit
