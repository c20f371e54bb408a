/*
 * Builds and draws one row of an anchored list and turns mouse and key input into a tap. The
 * constructor lays out the widgets handed over in Options, and compactFormMenuLabelOnly prepares
 * such Options for a plain label row. The pointer and focus handlers keep the hover and press
 * state and ask for a repaint, and paintEvent derives the fill, tint and ring from it. A left
 * click finished inside the row and Enter or Space both end in tap().
 */
#include "ui_kit/anchored_dropdown_list_item.h"

#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/elided_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace mirt::ui_kit {

namespace {

constexpr double kHoverOpacity = 0.06;
constexpr double kPressOpacity = 0.08;
constexpr double kFocusOpacity = 0.04;
constexpr double kSelectedOpacity = 0.30;

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with an opacity
// of 0.30 ends at 0.15.
QColor withAlpha(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// A check mark (or the same room left empty) at the ambient icon size.
class CheckSlot final : public QWidget {
public:
    CheckSlot(bool checked, int size, QWidget* parent = nullptr)
        : QWidget(parent), m_checked(checked)
    {
        setFixedSize(size, size);
        // Mouse events over the mark go straight to the row, which handles presses for its whole
        // area.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_checked)
            return;
        QPainter painter(this);
        AppIcons::paint(painter, AppIcon::check, QRectF(rect()),
                        AppThemeNotifier::of(this).scheme.primary);
    }

private:
    bool m_checked;
};

} // namespace

AnchoredDropdownListItem::AnchoredDropdownListItem(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("AnchoredDropdownListItem"));
    setAttribute(Qt::WA_Hover);
    // Keeps clicks and Tab from focusing a row. setFocus() works whatever the policy is, so code
    // can still focus one and give it the ring and the keys.
    setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    // The layout keeps margin plus insets free, while paintEvent takes off the margin alone, so
    // the painted surface extends past the content by the insets.
    const QMarginsF m = m_options.margin + m_options.insets;
    row->setContentsMargins(int(std::lround(m.left())), int(std::lround(m.top())),
                            int(std::lround(m.right())), int(std::lround(m.bottom())));
    if (m_options.leading) {
        row->addWidget(m_options.leading);
        if (m_options.leadingGap > 0)
            row->addSpacing(int(std::lround(m_options.leadingGap)));
    }
    // Without a title the stretch takes the spare width, which keeps the trailing widget at the
    // end of the row.
    if (m_options.title)
        row->addWidget(m_options.title, 1);
    else
        row->addStretch(1);
    if (m_options.trailing)
        row->addWidget(m_options.trailing);
}

AnchoredDropdownListItem*
AnchoredDropdownListItem::compactFormMenuLabelOnly(const QWidget* context, bool selected,
                                                   std::function<void()> onTap,
                                                   const QString& label)
{
    const AppTheme theme = AppThemeNotifier::of(context);
    // Created without a parent, like the check slot below; the row adopts both when its
    // constructor adds them to the layout.
    auto* title = new ElidedLabel(label);
    title->setObjectName(QStringLiteral("label"));
    title->setFont(theme.font(AppTextRole::bodyMedium));
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, theme.scheme.onSurface);
    title->setPalette(palette);

    Options options;
    options.selected = selected;
    options.onTap = std::move(onTap);
    options.title = title;
    options.trailing = new CheckSlot(selected, int(std::lround(theme.controls.iconSize)));
    options.insets = theme.tokens().dropdownMenuItemPadding;
    options.borderRadius = 8;
    return new AnchoredDropdownListItem(std::move(options));
}

// Tries the two label types in turn; a missing title or any other kind of widget gives an empty
// string.
QString AnchoredDropdownListItem::labelText() const
{
    if (const auto* label = qobject_cast<const ElidedLabel*>(m_options.title))
        return label->fullText();
    if (const auto* label = qobject_cast<const QLabel*>(m_options.title))
        return label->text();
    return QString();
}

void AnchoredDropdownListItem::tap()
{
    if (m_options.onTap)
        m_options.onTap();
}

void AnchoredDropdownListItem::paintEvent(QPaintEvent*)
{
    const AppColorScheme scheme = AppThemeNotifier::of(this).scheme;
    const QRectF box = QRectF(rect()).marginsRemoved(m_options.margin);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double r = m_options.borderRadius;
    if (m_options.selected) {
        const QColor base =
            scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
        painter.setBrush(withAlpha(base, kSelectedOpacity));
        painter.drawRoundedRect(box, r, r);
    }
    // At most one tint is used, pressed before hovered before focused. It goes over the selected
    // fill, so a selected row still shows hover, and it stays invalid when no state applies.
    QColor tint;
    if (m_pressed)
        tint = withAlpha(scheme.primary, kPressOpacity);
    else if (m_hovered)
        tint = withAlpha(scheme.onSurface, kHoverOpacity);
    else if (hasFocus())
        tint = withAlpha(scheme.onSurface, kFocusOpacity);
    if (tint.isValid()) {
        painter.setBrush(tint);
        painter.drawRoundedRect(box, r, r);
    }
    if (hasFocus()) {
        // Keyboard focus also gets a ring, a 4 % tint alone is hard to see.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withAlpha(scheme.primary, 0.6), 1));
        // The half-pixel inset keeps the 1-pixel ring wholly inside the box.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    }
}

void AnchoredDropdownListItem::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void AnchoredDropdownListItem::leaveEvent(QEvent* event)
{
    m_hovered = false;
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

void AnchoredDropdownListItem::mousePressEvent(QMouseEvent* event)
{
    // Runs for every mouse button, while only the left one arms a tap.
    if (m_options.onPointerDown)
        m_options.onPointerDown();
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
    event->accept();
}

void AnchoredDropdownListItem::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    event->accept();
    // A tap needs a press that began here and a release inside the row. The list's drag scrolling
    // relies on this: it ends a press with a release far outside. The tap comes last because onTap
    // runs the owner's code, and nothing here touches the row after it.
    if (wasPressed && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
        tap();
}

void AnchoredDropdownListItem::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
        event->modifiers() == Qt::NoModifier) {
        event->accept();
        // Repeats from a held key are accepted but do not tap, so one long press taps once and
        // does not travel on to the parent.
        if (!event->isAutoRepeat())
            tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AnchoredDropdownListItem::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void AnchoredDropdownListItem::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

} // namespace mirt::ui_kit
