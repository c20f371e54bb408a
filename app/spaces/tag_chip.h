#pragma once

#include <QWidget>
#include <functional>

class QLabel;

namespace mirt::ui_kit {
class HorizontalScrollFade;
}

namespace mirt::spaces {

// One tag of the chip tag editor: the tag on one line in the small label style, at most 120
// pixels wide (a longer tag fades at the cut edge and scrolls sideways with the wheel), and,
// when enabled, a close mark. A click on the label starts editing, on the mark removes the
// tag; hovering darkens the chip, or only the circle behind the mark. A selected chip (the
// one a second Backspace removes) has the primary colour's outline and tint.
class TagChip final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 120;
    static constexpr double kFadeExtra = 8;

    struct Options {
        QString tag;
        bool enabled = true;
        int height = 28;
        std::function<void()> onLabelClicked;
        std::function<void()> onRemove;
    };

    explicit TagChip(Options options, QWidget* parent = nullptr);

    [[nodiscard]] const QString& tag() const { return m_options.tag; }
    // Chosen from the keyboard to go next (a Backspace in the empty field): drawn outlined.
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] ui_kit::HorizontalScrollFade* fade() const { return m_fade; }
    // Where the close mark is; empty when the chip has none.
    [[nodiscard]] QRect closeMarkRect() const;
    [[nodiscard]] QRect labelRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    enum class Part { none, label, closeMark };
    [[nodiscard]] Part partAt(const QPoint& position) const;
    void setHovered(Part part);

    Options m_options;
    QLabel* m_label = nullptr;
    ui_kit::HorizontalScrollFade* m_fade = nullptr;
    Part m_hovered = Part::none;
    Part m_pressed = Part::none;
    bool m_selected = false;
};

} // namespace mirt::spaces
