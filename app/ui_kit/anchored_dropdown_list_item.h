#pragma once

#include <QMarginsF>
#include <QWidget>
#include <functional>

class QLabel;

namespace mirt::ui_kit {

// One row of an anchored list (dropdown lists and tag suggestions): leading view, gap, title
// and trailing view on a rounded surface that is tinted while selected, hovered, pressed or
// focused. Enter or Space on a focused row taps it.
class AnchoredDropdownListItem final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool selected = false;
        std::function<void()> onTap;
        // Runs on a press anywhere on the row, before the tap is known.
        std::function<void()> onPointerDown;
        QWidget* leading = nullptr;
        double leadingGap = 0;
        QWidget* title = nullptr;
        QWidget* trailing = nullptr;
        QMarginsF margin;
        QMarginsF insets;
        double borderRadius = 8;
    };

    explicit AnchoredDropdownListItem(Options options, QWidget* parent = nullptr);

    // The row of the dropdown list: the label on one line with an ellipsis, a check mark on
    // the selected row and an empty box of the same width on the others.
    [[nodiscard]] static AnchoredDropdownListItem*
    compactFormMenuLabelOnly(const QWidget* context, bool selected, std::function<void()> onTap,
                             const QString& label);

    [[nodiscard]] bool isSelected() const { return m_options.selected; }
    [[nodiscard]] QString labelText() const;

    void tap();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    Options m_options;
    bool m_hovered = false;
    bool m_pressed = false;
};

} // namespace mirt::ui_kit
