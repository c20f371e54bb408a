/*
 * Keeps a stack of child widgets of which the last is the current page, and animates a page's x
 * position when one is added or removed. pushNamed() and pop() change the stack first, then hand
 * the moving page to slide() with a callback that tidies up at the end of the move. Both finish
 * with updateGeometry() and pagesChanged(), because the size hints are those of the current page.
 * Entries hold guarded pointers, so a page deleted elsewhere reads as null.
 */
#include "ui_kit/modal_navigator.h"

#include <QApplication>
#include <QEasingCurve>
#include <QLayout>
#include <QPropertyAnimation>
#include <QResizeEvent>

namespace mirt::ui_kit {

namespace {

// One flag for every navigator in the process, returned by reference so that
// setAnimationsEnabled() can assign through it.
bool& animationsEnabled()
{
    static bool enabled = true;
    return enabled;
}

// The standard ease (0.4, 0.0, 0.2, 1.0) of page transitions.
QEasingCurve standardEase()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// The same curve run backwards, for pages leaving.
QEasingCurve flippedStandardEase()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Each control point (x, y) becomes (1 - x, 1 - y) and the two swap places: (0.2, 1.0) gives
    // (0.8, 0.0), and (0.4, 0.0) gives (0.6, 1.0).
    curve.addCubicBezierSegment(QPointF(0.8, 0.0), QPointF(0.6, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

ModalNavigator::ModalNavigator(ModalRouteFactory factory, QWidget* parent)
    : QWidget(parent), m_factory(std::move(factory))
{
    setObjectName(QStringLiteral("ModalNavigator"));
}

void ModalNavigator::setAnimationsEnabled(bool enabled)
{
    animationsEnabled() = enabled;
}

bool ModalNavigator::pushNamed(const QString& name, const QVariant& arguments)
{
    QWidget* page = m_factory ? m_factory(ModalRouteSettings{name, arguments}) : nullptr;
    if (page == nullptr)
        return false;
    // Read before the append below, after which currentPage() is the new page. It is null for the
    // first page, which then appears in place without a slide.
    QWidget* previous = currentPage();
    page->setParent(this);
    page->setGeometry(rect());
    m_pages.append(Page{page, name});
    page->show();
    page->raise();
    if (previous != nullptr) {
        // The new page slides over the old one, which hides once it is covered.
        page->setAutoFillBackground(true);
        slide(
            page, width(), 0, kPushMs,
            [previous = QPointer<QWidget>(previous), page] {
                // The old page may be deleted during the slide, hence the guard. The new page
                // needs none: the running animation is its child and goes with it.
                if (previous)
                    previous->hide();
                page->setAutoFillBackground(false);
            },
            false);
    }
    updateGeometry();
    emit pagesChanged();
    return true;
}

bool ModalNavigator::pop()
{
    if (!canPop())
        return false;
    // Taken off the stack first, so that currentPage() below already means the page underneath.
    const Page top = m_pages.takeLast();
    // Nothing focused counts too: keys would go to the window under the modal.
    QWidget* focus = QApplication::focusWidget();
    const bool heldFocus =
        top.widget && (!focus || top.widget == focus || top.widget->isAncestorOf(focus));
    if (QWidget* below = currentPage()) {
        below->setGeometry(rect());
        below->show();
        // The leaving page goes away with the keyboard; the page below keeps it in the modal.
        if (heldFocus)
            below->setFocus(Qt::OtherFocusReason);
    }
    if (top.widget) {
        top.widget->setAutoFillBackground(true);
        top.widget->raise();
        QPointer<QWidget> leaving = top.widget;
        slide(
            top.widget, 0, width(), kPopMs,
            [this, leaving] {
                if (leaving)
                    leaving->deleteLater();
                // Still nobody holds the keyboard at the end of the slide: the page shown does.
                if (QWidget* shown = currentPage(); shown && !QApplication::focusWidget())
                    shown->setFocus(Qt::OtherFocusReason);
            },
            true);
    }
    // The stack shrank at once although the leaving page may still be sliding, so the size now
    // asked for is that of the page below.
    updateGeometry();
    emit pagesChanged();
    return true;
}

QWidget* ModalNavigator::currentPage() const
{
    return m_pages.isEmpty() ? nullptr : m_pages.back().widget.data();
}

QString ModalNavigator::currentRouteName() const
{
    return m_pages.isEmpty() ? QString() : m_pages.back().name;
}

ModalNavigator* ModalNavigator::of(const QWidget* widget)
{
    // The search starts at the parent, so a navigator passed in finds the one around it, not
    // itself.
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<ModalNavigator*>(w))
            return navigator;
    }
    return nullptr;
}

QSize ModalNavigator::sizeHint() const
{
    QWidget* page = currentPage();
    return page ? page->sizeHint() : QSize(0, 0);
}

bool ModalNavigator::hasHeightForWidth() const
{
    QWidget* page = currentPage();
    return page && page->hasHeightForWidth();
}

int ModalNavigator::heightForWidth(int width) const
{
    QWidget* page = currentPage();
    if (page == nullptr)
        return 0;
    const int measured =
        page->hasHeightForWidth() ? page->heightForWidth(width) : page->sizeHint().height();
    if (measured > 0 || page->layout() == nullptr)
        return measured;
    // A page that wraps its scaffold in a layout of its own is measured before it was ever
    // shown, when the layout still counts its children as hidden: add them up directly.
    QLayout* layout = page->layout();
    const QMargins margins = layout->contentsMargins();
    // For width 400, margins of 10 on every side and spacing 8, children are measured at 380; two
    // of them, 50 and 120 high, give 20 + 170 + 8 = 198.
    const int inner = width - margins.left() - margins.right();
    int total = margins.top() + margins.bottom();
    int shown = 0;
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* child = layout->itemAt(i)->widget();
        // Spacers and nested layouts have no widget and are skipped. A child never shown yet also
        // reports itself hidden, so only one hidden by an explicit call is left out.
        if (child == nullptr ||
            (child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            continue;
        total +=
            child->hasHeightForWidth() ? child->heightForWidth(inner) : child->sizeHint().height();
        ++shown;
    }
    // Gaps lie between children, one fewer than their number. Both clamps matter: no children
    // would give -1 gaps, and a layout may report a negative spacing.
    return total + std::max(0, shown - 1) * std::max(0, layout->spacing());
}

void ModalNavigator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (const Page& page : m_pages) {
        if (page.widget)
            page.widget->setGeometry(rect());
    }
}

void ModalNavigator::slide(QWidget* page, int fromX, int toX, int durationMs,
                           std::function<void()> done, bool leaving)
{
    // Without animation, or with no width to cross, the callback runs before slide() returns, so
    // the page is already hidden or scheduled for deletion when pagesChanged() is emitted.
    if (!animationsEnabled() || width() <= 0) {
        page->move(toX, 0);
        done();
        return;
    }
    page->move(fromX, 0);
    auto* animation = new QPropertyAnimation(page, "pos", page);
    animation->setDuration(durationMs);
    animation->setStartValue(QPoint(fromX, 0));
    animation->setEndValue(QPoint(toX, 0));
    animation->setEasingCurve(leaving ? flippedStandardEase() : standardEase());
    // With the navigator as context, the callback is dropped once the navigator is gone; the one
    // from pop() uses its `this`.
    connect(animation, &QPropertyAnimation::finished, this, std::move(done));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace mirt::ui_kit
