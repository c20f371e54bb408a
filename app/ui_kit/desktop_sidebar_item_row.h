#pragma once

#include <QPointer>
#include <QWidget>

namespace mirt::ui_kit {

// An icon and a label side by side, decided on the width available: from `minLabelWidth` on,
// the icon, the gap and the label taking the rest; narrower, the icon alone, clipped.
class DesktopSidebarItemRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinLabelWidth = 36;

    // Takes ownership of `icon` and `label`.
    DesktopSidebarItemRow(QWidget* icon, QWidget* label, double gap,
                          double minLabelWidth = kMinLabelWidth, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* icon() const { return m_icon; }
    [[nodiscard]] QWidget* label() const { return m_label; }
    [[nodiscard]] bool isLabelShown() const { return width() >= m_minLabelWidth; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QPointer<QWidget> m_icon;
    QPointer<QWidget> m_label;
    double m_gap;
    double m_minLabelWidth;
};

} // namespace mirt::ui_kit
