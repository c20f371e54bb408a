#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPointerEvent;

namespace mirt::ui_kit {

class PickerListFocusController;

// One row of a picker shown as a desktop overlay: leading icon, title and an optional trailing
// view on a rounded surface tinted for the highlighted and the selected row. With pointer
// focus enabled, mouse movement over the row reports to the focus controller (touch and pen
// do not), and onFocusChanged runs when that moved the highlight.
class DesktopOverlayPickerRow final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        PickerListFocusController* focusController = nullptr;
        int index = 0;
        int itemCount = 0;
        bool isSelected = false;
        bool isFocused = false;
        bool pointerFocusEnabled = false;
        std::function<void()> onFocusChanged;
        std::function<void()> onTap;
        QWidget* leading = nullptr;
        QWidget* title = nullptr;
        QWidget* trailing = nullptr;
    };

    static constexpr int kLeadingGap = 12;
    static constexpr double kRadius = 8;
    static constexpr double kPressOpacity = 0.08;

    explicit DesktopOverlayPickerRow(Options options, QWidget* parent = nullptr);

    // The owner's rebuild: new highlight and selection marks and list length.
    void setState(bool isSelected, bool isFocused, int itemCount);

    [[nodiscard]] int index() const { return m_options.index; }
    [[nodiscard]] bool isFocusedRow() const { return m_options.isFocused; }
    [[nodiscard]] bool isSelectedRow() const { return m_options.isSelected; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void reportPointer(const QPointerEvent& event, const QPointF& globalPosition);
    void restyleTitle();

    Options m_options;
    bool m_pressed = false;
};

} // namespace mirt::ui_kit
