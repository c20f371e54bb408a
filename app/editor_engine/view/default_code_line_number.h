#pragma once

#include "editor_engine/model/change_notifier.h"
#include "editor_engine/view/code_text_style.h"

#include <QPointF>
#include <QWidget>
#include <optional>

namespace mirt::engine {

class CodeLineEditingController;
class CodeIndicatorNotifier;

// The engine's line-number gutter: numbers the lines of the field's last layout at their rows,
// marks the caret's line, and selects a whole line when its number is clicked. Folded lines
// consume their numbers. Its width is that of the widest number, at least `minNumberCount`
// digits, so it changes only when the digit count of the line count does.
class DefaultCodeLineNumber final : public QWidget {
public:
    static constexpr int kDefaultMinNumberCount = 3;
    static constexpr double kPressSlop = 18;

    DefaultCodeLineNumber(CodeLineEditingController* controller, CodeIndicatorNotifier* notifier,
                          QWidget* parent = nullptr);
    ~DefaultCodeLineNumber() override;

    void setTextStyle(const CodeTextStyle& style);
    void setFocusedTextStyle(const CodeTextStyle& style);
    void setMinNumberCount(int count);
    void setBackgroundColor(const std::optional<QColor>& color);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int digitCount() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] int paragraphIndexAt(double y) const;
    void onControllerChanged();

    CodeLineEditingController* m_controller;
    CodeIndicatorNotifier* m_notifier;
    CodeTextStyle m_textStyle;
    CodeTextStyle m_focusedTextStyle;
    int m_minNumberCount = kDefaultMinNumberCount;
    std::optional<QColor> m_backgroundColor;
    int m_lineCount = 0;
    std::optional<int> m_pressedLine;
    QPointF m_pressPosition;
    Listener m_controllerListener;
    Listener m_notifierListener;
};

} // namespace mirt::engine
