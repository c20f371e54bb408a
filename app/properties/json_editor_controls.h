#pragma once

#include "ui_kit/app_icons.h"

#include <QString>
#include <functional>

class QPushButton;
class QToolButton;
class QWidget;

namespace mirt::properties {

// The small buttons of the property editor, shared with the add-field picker and the source
// editor's mode toggle.
class JsonEditorControls final {
public:
    JsonEditorControls() = delete;

    [[nodiscard]] static double iconSize(const QWidget* context);
    [[nodiscard]] static double smallTextButtonVisualHeight(const QWidget* context);

    // A round icon button of one chevron column; disabled without onPressed.
    [[nodiscard]] static QToolButton* iconButton(QWidget* parent, ui_kit::AppIcon icon,
                                                 std::function<void()> onPressed, const QColor& color,
                                                 const QString& tooltip = {});
    // A compact text button (dense) or the theme's ordinary text button.
    [[nodiscard]] static QPushButton* labelTrailingTextButton(QWidget* parent, const QString& label,
                                                              std::function<void()> onPressed,
                                                              bool isDense = false);
    // The dense text button's style sheet; `textColor` empty keeps the theme's.
    [[nodiscard]] static QString smallTextButtonStyleSheet(const QWidget* context, const QColor& textColor = {});
};

} // namespace mirt::properties
