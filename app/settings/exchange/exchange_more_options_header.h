#pragma once

#include <QWidget>

class QLabel;

namespace mirt::settings {

// The header of the exchange pages' "More options" section: the title, a "Configured" badge
// while any option is set, "Collapse" or "Expand" and an arrow, with a divider under it. A
// click anywhere on it, Enter or Space toggles the section.
class ExchangeMoreOptionsHeader final : public QWidget {
    Q_OBJECT
public:
    explicit ExchangeMoreOptionsHeader(QWidget* parent = nullptr);

    void setExpanded(bool expanded);
    void setConfigured(bool configured);
    [[nodiscard]] bool isExpanded() const { return m_expanded; }
    [[nodiscard]] QLabel* badge() const { return m_badge; }
    [[nodiscard]] QLabel* actionLabel() const { return m_action; }

signals:
    void toggleRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_expanded = false;
    QLabel* m_badge = nullptr;
    QLabel* m_action = nullptr;
    QLabel* m_arrow = nullptr;
};

} // namespace mirt::settings
