/*
 * Creates the property editor's small buttons, sized and coloured from the theme of the widget
 * passed in. Both button factories tie the enabled state to the handler: a button without one is
 * created disabled and left unconnected. Callers that need another state must set it after the
 * factory returns.
 */
#include "properties/json_editor_controls.h"

#include "properties/json_editor_theme.h"
#include "ui_kit/app_style.h"

#include <QPushButton>
#include <QToolButton>
#include <cmath>

namespace mirt::properties {

double JsonEditorControls::iconSize(const QWidget* context)
{
    return 14 * JsonEditorTheme(context).scale();
}

double JsonEditorControls::smallTextButtonVisualHeight(const QWidget* context)
{
    return 34 * JsonEditorTheme(context).scale();
}

QToolButton* JsonEditorControls::iconButton(QWidget* parent, ui_kit::AppIcon icon, std::function<void()> onPressed,
                                            const QColor& color, const QString& tooltip)
{
    const JsonEditorTheme theme(parent);
    // The button is as wide as the chevron column, which keeps icons and chevrons aligned.
    const int side = static_cast<int>(std::lround(theme.toggleWidth()));
    const int glyph = static_cast<int>(std::lround(iconSize(parent)));
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(side, side);
    button->setIconSize(QSize(glyph, glyph));
    button->setIcon(ui_kit::AppIcons::icon(icon, color, glyph));
    button->setToolTip(tooltip);
    // Clicking the button must not pull the keyboard focus out of a field that is being edited.
    button->setFocusPolicy(Qt::NoFocus);
    // Half the side as radius makes the hover background a circle: a side of 20 gives 10px.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; border-radius: %1px; }"
                                         "QToolButton:hover { background: %2; }")
                              .arg(side / 2)
                              .arg(ui_kit::AppStyle::cssColor(theme.scheme().onSurface, 0.08)));
    // The handler is tested before it is moved into the connection below.
    button->setEnabled(static_cast<bool>(onPressed));
    if (onPressed) {
        QObject::connect(button, &QToolButton::clicked, button, [onPressed = std::move(onPressed)] { onPressed(); });
    }
    return button;
}

// Padding follows the theme's scale: at 1.5 it is 3px by 9px. An invalid textColor inserts
// nothing, so the sheet then sets no normal text colour, while the disabled colour is always set.
QString JsonEditorControls::smallTextButtonStyleSheet(const QWidget* context, const QColor& textColor)
{
    const JsonEditorTheme theme(context);
    const double s = theme.scale();
    QString color;
    if (textColor.isValid()) {
        color = QStringLiteral("color: %1;").arg(ui_kit::AppStyle::cssColor(textColor));
    }
    // The two numbers fill %1 and %2 first; the last call fills the three remaining places in one
    // pass.
    return QStringLiteral("QPushButton { border: none; border-radius: 4px; padding: %1px %2px; min-width: 0; %3 }"
                          "QPushButton:hover, QPushButton:focus { background: %4; }"
                          "QPushButton:disabled { color: %5; }")
        .arg(std::lround(2 * s))
        .arg(std::lround(6 * s))
        .arg(color, ui_kit::AppStyle::cssColor(theme.scheme().onSurface, 0.08),
             ui_kit::AppStyle::cssColor(theme.auxiliaryTextColor()));
}

QPushButton* JsonEditorControls::labelTrailingTextButton(QWidget* parent, const QString& label,
                                                         std::function<void()> onPressed, bool isDense)
{
    auto* button = new QPushButton(label, parent);
    button->setFlat(true);
    // Only the dense form gets its own style sheet; otherwise the button keeps the inherited look.
    if (isDense) {
        button->setStyleSheet(smallTextButtonStyleSheet(parent));
    }
    button->setEnabled(static_cast<bool>(onPressed));
    if (onPressed) {
        QObject::connect(button, &QPushButton::clicked, button, [onPressed = std::move(onPressed)] { onPressed(); });
    }
    return button;
}

} // namespace mirt::properties
