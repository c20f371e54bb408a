/*
 * Translates an AppTheme into a Qt palette and a style sheet and installs both, with the interface
 * font, on the running application. palette() and styleSheet() only compute from the theme they
 * are given; apply() does the installing and remembers the theme in a process-wide slot that
 * appliedTheme() exposes. The order inside apply() carries meaning: the theme is recorded first,
 * then style, palettes and font go in, then the style sheet, and only then are colours that
 * widgets set for themselves translated from the old scheme and the change announced.
 */
#include "ui_kit/app_style.h"

#include "ui_kit/theme_binding.h"
#include "ui_kit/theme_recolour.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <cmath>

namespace mirt::ui_kit {

namespace {

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with opacity
// 0.38 ends at 0.19.
QColor withAlpha(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// A colour laid over another at an opacity, as the state layers of buttons and rows.
QColor blend(const QColor& base, const QColor& over, double opacity)
{
    // Each channel moves from base towards over by the given share: 0.2 towards 1.0 at 0.08 gives
    // 0.264. The result is opaque, as the alpha of both inputs is left out.
    return QColor::fromRgbF(float(base.redF() + (over.redF() - base.redF()) * opacity),
                            float(base.greenF() + (over.greenF() - base.greenF()) * opacity),
                            float(base.blueF() + (over.blueF() - base.blueF()) * opacity));
}

QString px(double value)
{
    // Rounds to whole pixels, halves away from zero, so a scaled 18.4 becomes 18px and 18.5
    // becomes 19px.
    return QString::number(std::lround(value)) + QStringLiteral("px");
}

} // namespace

QString AppStyle::cssColor(const QColor& color, double opacity)
{
    const QColor c = withAlpha(color, opacity);
    // Alpha is written as an integer from 0 to 255, which Qt style sheets accept, not as the 0 to
    // 1 fraction of web CSS. An opaque colour at opacity 0.08 gets 20.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

QPalette AppStyle::palette(const AppTheme& theme)
{
    const AppColorScheme& s = theme.scheme;
    QPalette p;
    // Fills the three colour groups alike, so inactive windows look the same as active ones. It
    // also overwrites the disabled group, so the disabled exceptions further down have to come
    // after these calls.
    auto setAll = [&p](QPalette::ColorRole role, const QColor& color) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
        p.setColor(QPalette::Disabled, role, color);
    };
    setAll(QPalette::Window, s.background);
    setAll(QPalette::WindowText, s.onSurface);
    setAll(QPalette::Base, s.background);
    setAll(QPalette::AlternateBase, s.surfaceContainerLow);
    setAll(QPalette::Text, s.onSurface);
    setAll(QPalette::PlaceholderText, s.onSurfaceVariant);
    setAll(QPalette::Button, s.surfaceContainerLow);
    setAll(QPalette::ButtonText, s.onSurface);
    setAll(QPalette::BrightText, s.error);
    setAll(QPalette::Highlight, s.primary);
    setAll(QPalette::HighlightedText, s.onPrimary);
    setAll(QPalette::Link, s.primary);
    setAll(QPalette::LinkVisited, s.tertiary);
    setAll(QPalette::ToolTipBase, s.inverseSurface);
    setAll(QPalette::ToolTipText, s.surfaceContainerLow);
    setAll(QPalette::Light, s.surfaceBright);
    setAll(QPalette::Midlight, s.surfaceContainerHigh);
    setAll(QPalette::Mid, s.outlineVariant);
    setAll(QPalette::Dark, s.outline);
    setAll(QPalette::Shadow, s.shadow);
    // Disabled text is the normal text colour at 38 percent, the same opacity the style sheet
    // uses, so that widgets drawn from the palette and from the sheet match.
    const QColor disabledText = withAlpha(s.onSurface, 0.38);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, withAlpha(s.onSurface, 0.12));
    return p;
}

QString AppStyle::styleSheet(const AppTheme& theme)
{
    const AppColorScheme& s = theme.scheme;
    const AppControlMetrics& c = theme.controls;
    const double eff = theme.effectiveScale();

    const QString onSurface = cssColor(s.onSurface);
    const QString primary = cssColor(s.primary);
    const QString hover = cssColor(s.onSurface, 0.08);
    const QString pressed = cssColor(s.onSurface, 0.12);
    const QString disabledFill = cssColor(s.onSurface, 0.12);
    const QString disabledText = cssColor(s.onSurface, 0.38);
    // Text fields are a touch tighter than the toolkit's 12/4 content padding so that a field
    // lines up with the 32-pixel buttons beside it.
    const double fieldPadV = c.inputDense ? 5 : c.inputPaddingV / 2;
    // Focus thickens a field's border from 1 to 2 pixels, and the focus rule takes one pixel off
    // both paddings to make up for it. With the default vertical padding of 16 / 2 = 8 that is 1 +
    // 8 before and 2 + 7 after, so the text does not jump. Change border and padding together.
    const double fieldPadH = c.inputDense ? 8 : c.inputPaddingH;
    // A style sheet's min-height covers the content alone, so the button rule subtracts both
    // paddings and the two 1-pixel borders from the wanted height. The default 40 with padding 8
    // leaves 40 - 16 - 2 = 22px.
    const double buttonPadV = c.buttonPaddingV;
    const double buttonPadH = c.buttonPaddingH;
    // Menu metrics are multiplied by the effective scale here, while the control metrics in c are
    // used as the theme carries them.
    const double menuItemHeight = theme.tokens().popupMenuItemHeight * eff;
    const double menuTextPad = 12 * eff;

    // A single arg() call takes at most nine strings here, so blocks with more placeholders chain
    // a second call. Arguments go to the lowest numbers still present, so the first call must find
    // %1 to %9 in use, or later values shift to the wrong place. Rule order counts too: a pressed
    // button is also hovered, both selectors weigh the same and the later one wins, so :pressed
    // follows :hover and :disabled follows both.
    QString css;
    css += QStringLiteral(R"(
QToolTip { color: %1; background: %2; border: none; border-radius: 4px; padding: 4px 8px; }
)")
               .arg(cssColor(s.surfaceContainerLow), cssColor(s.inverseSurface));

    // Buttons: plain push buttons are outlined; "variant" picks filled, tonal or text.
    css +=
        QStringLiteral(R"(
QPushButton {
    min-height: %1; min-width: %2; padding: %3 %4; border-radius: %5;
    border: 1px solid %6; background: transparent; color: %7;
}
QPushButton:hover { background: %8; }
QPushButton:pressed { background: %9; }
QPushButton:disabled { color: %10; border-color: %11; }
QPushButton:focus { border-color: %7; }
)")
            .arg(px(c.buttonMinHeight - 2 * buttonPadV - 2), px(c.buttonMinWidth - 2 * buttonPadH),
                 px(buttonPadV), px(buttonPadH), px(c.buttonRadius), cssColor(s.outline), primary,
                 cssColor(s.primary, 0.08), cssColor(s.primary, 0.12))
            .arg(disabledText, disabledFill);
    // A hover background replaces the fill instead of lying over it, so the filled and tonal
    // states use colours mixed by blend(); a translucent one would let the page show through. The
    // text variant has no fill and can use a translucent layer. Qt evaluates the "variant"
    // property when it polishes a widget, so a value changed later may need a re-polish to show.
    css += QStringLiteral(R"(
QPushButton[variant="filled"] { background: %1; color: %2; border: 1px solid %1; }
QPushButton[variant="filled"]:hover { background: %3; border-color: %3; }
QPushButton[variant="filled"]:pressed { background: %4; border-color: %4; }
QPushButton[variant="filled"]:disabled { background: %5; color: %6; border-color: transparent; }
QPushButton[variant="tonal"] { background: %7; color: %8; border: 1px solid %7; }
QPushButton[variant="tonal"]:hover { background: %9; border-color: %9; }
QPushButton[variant="tonal"]:disabled { background: %5; color: %6; border-color: transparent; }
QPushButton[variant="text"] { background: transparent; border: 1px solid transparent; }
QPushButton[variant="text"]:hover { background: %10; }
QPushButton[variant="danger"] { background: %11; color: %12; border: 1px solid %11; }
)")
               .arg(primary, cssColor(s.onPrimary), cssColor(blend(s.primary, s.onPrimary, 0.08)),
                    cssColor(blend(s.primary, s.onPrimary, 0.12)), disabledFill, disabledText,
                    cssColor(s.secondaryContainer), cssColor(s.onSecondaryContainer),
                    cssColor(blend(s.secondaryContainer, s.onSecondaryContainer, 0.08)))
               .arg(cssColor(s.primary, 0.08), cssColor(s.error), cssColor(s.onError));

    // Icon buttons: a small circle with a state layer.
    css += QStringLiteral(R"(
QToolButton {
    min-width: %1; min-height: %1; padding: %2; border: none; border-radius: %3;
    background: transparent; color: %4;
}
QToolButton:hover { background: %5; }
QToolButton:pressed { background: %6; }
QToolButton:checked { background: %7; color: %8; }
QToolButton:disabled { color: %9; }
QToolButton[toolbarText="true"] { border-radius: 6px; padding: %2 %10; }
)")
               .arg(px(c.iconButtonSize - 2 * c.iconButtonPadding), px(c.iconButtonPadding),
                    px(c.iconButtonSize / 2), cssColor(s.onSurfaceVariant), hover, pressed,
                    cssColor(s.secondaryContainer), cssColor(s.onSecondaryContainer), disabledText)
               .arg(px(8 * eff));

    // Text fields: outlined, the outline turning primary and thicker with focus.
    css += QStringLiteral(R"(
QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox, QComboBox {
    border: 1px solid %1; border-radius: %2; padding: %3 %4; background: transparent;
    color: %5; selection-background-color: %6; selection-color: %7;
}
QPlainTextEdit, QTextEdit { padding: %3 %4; }
QLineEdit:hover, QPlainTextEdit:hover, QTextEdit:hover, QAbstractSpinBox:hover, QComboBox:hover {
    border-color: %5;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus {
    border: 2px solid %8; padding: %9 %10;
}
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QComboBox:disabled {
    color: %11; border-color: %12;
}
QLineEdit[error="true"] { border-color: %13; }
QComboBox::drop-down { border: none; width: 20px; }
QComboBox QAbstractItemView { background: %14; border: none; padding: 4px; outline: none; }
)")
               .arg(cssColor(s.outline), px(c.inputRadius), px(fieldPadV), px(fieldPadH), onSurface,
                    cssColor(s.primary, 0.3), onSurface, primary, px(fieldPadV - 1))
               .arg(px(fieldPadH - 1), disabledText, disabledFill, cssColor(s.error),
                    cssColor(s.surfaceContainer));

    // Menus and lists.
    css += QStringLiteral(R"(
QMenu { background: %1; border: 1px solid %2; border-radius: 6px; padding: 4px 0; }
QMenu::item { min-height: %3; padding: 0 %4; color: %5; background: transparent; }
QMenu::item:selected { background: %6; }
QMenu::item:disabled { color: %7; }
QMenu::separator { height: 1px; background: %2; margin: 4px 0; }
QAbstractItemView { outline: none; selection-background-color: %8; selection-color: %9; }
)")
               .arg(cssColor(s.surfaceContainer), cssColor(s.outlineVariant),
                    px(menuItemHeight - 8), px(menuTextPad), onSurface, hover, disabledText,
                    cssColor(s.secondaryContainer), cssColor(s.onSecondaryContainer));

    // Radio buttons: a ring in the outline colour, a dot of primary inside when chosen, drawn
    // here rather than by the platform style so that the ring reads on both brightnesses.
    css += QStringLiteral(R"(
QRadioButton::indicator { width: 14px; height: 14px; border-radius: 9px; border: 2px solid %1; background: transparent; }
QRadioButton::indicator:hover { border-color: %2; }
QRadioButton::indicator:checked {
    border-color: %3;
    background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 %3, stop: 0.55 %3, stop: 0.6 transparent);
}
QRadioButton::indicator:disabled { border-color: %4; }
QRadioButton::indicator:checked:disabled {
    background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 %4, stop: 0.55 %4, stop: 0.6 transparent);
}
)")
               .arg(cssColor(s.outline), onSurface, primary, disabledText);

    // Thin scroll bars that darken under the pointer.
    css += QStringLiteral(R"(
QScrollBar:vertical { width: 10px; background: transparent; margin: 0; }
QScrollBar:horizontal { height: 10px; background: transparent; margin: 0; }
QScrollBar::handle { background: %1; border-radius: 3px; margin: 2px; }
QScrollBar::handle:hover { background: %2; }
QScrollBar::handle:vertical { min-height: 24px; }
QScrollBar::handle:horizontal { min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QSplitter::handle { background: %3; }
QScrollArea { border: none; background: transparent; }
)")
               .arg(cssColor(s.onSurface, 0.25), cssColor(s.onSurface, 0.45),
                    cssColor(s.outlineVariant));
    // The radio indicator's numbers depend on each other: 14 pixels of content plus a 2-pixel
    // border on both sides make 18, and a radius of 9 turns that square into a circle.
    return css;
}

namespace {

// Being local to the function, the slot is built on first use, whatever the order in which other
// statics are initialised.
std::optional<AppTheme>& lastApplied()
{
    static std::optional<AppTheme> theme;
    return theme;
}

} // namespace

// The reference is to the live slot, so its content changes with the next apply(); copy it to keep
// a theme.
const std::optional<AppTheme>& AppStyle::appliedTheme()
{
    return lastApplied();
}

void AppStyle::apply(const AppTheme& theme)
{
    // This has to be a copy: a reference would already show the new theme by the time the
    // recolouring needs the old one.
    const std::optional<AppTheme> previous = lastApplied();
    // Recorded before anything is installed, so that a widget reacting to the palette or font
    // change below, and falling back on appliedTheme(), reads the new theme.
    lastApplied() = theme;
    // Without a QApplication there is nothing to style; the theme stays recorded, but no
    // announcement is made.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr)
        return;
    // The application takes ownership of the new style. If Fusion cannot be created, the current
    // style stays and the rest is installed over it.
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
    }
    QApplication::setPalette(palette(theme));
    // Fusion frames a check box's box a shade darker than the window colour, which vanishes on
    // a dark page: check boxes get a window colour whose darker shade is the theme's outline.
    QPalette boxes = palette(theme);
    // lighter(140) multiplies the brightness value by 1.4, so an outline of value 100 becomes 140,
    // and darkening by the same factor leads back to 100.
    const QColor frameBase = theme.scheme.outline.lighter(140);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        boxes.setColor(group, QPalette::Window, frameBase);
    // Must follow the general setPalette() call, because setting a palette without a class name
    // discards the ones set for single classes.
    QApplication::setPalette(boxes, "QCheckBox");
    QApplication::setFont(theme.font(AppTextRole::bodyMedium));
    // The font reaches the widgets by a posted event. The style sheet below fixes each widget's
    // font as it is then, so without the event delivered first a widget shown before the first
    // theme (the window's menu bar) kept the platform's font until the next theme grew it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationFontChange);
    app->setStyleSheet(styleSheet(theme));
    // Role colours and the interface family that widgets set for themselves follow the new
    // theme; what they compute is theirs to redo, on the announcement below.
    if (previous) {
        // Needs both schemes, since a widget's own colour is matched to a role of the old theme;
        // the first call has none and skips this. It runs after the style sheet because
        // re-polishing can put earlier widget palettes back.
        ThemeRecolour::apply(previous->scheme, theme.scheme, QApplication::allWidgets());
        ThemeRecolour::applyFamily(previous->font().family(), theme.font().families(),
                                   QApplication::allWidgets());
    }
    // Comes last, so that listeners find the theme, palette, font and style sheet already in
    // place.
    ThemeBinding::announceInstalled();
}

} // namespace mirt::ui_kit
