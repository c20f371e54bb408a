/*
 * Lays out one modal page: a title bar of fixed height over a padded body, which scrolls or not as
 * the options say. The title row is built in the constructor and again on show, when the navigator
 * above the page can be found and asked for a way back. The size comes from the body rather than
 * from the scroll area, and a layout change in a scrolling body is passed up to the navigator.
 */
#include "ui_kit/adaptive_modal_scaffold.h"

#include "platform/localized_text.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/elided_label.h"
#include "ui_kit/modal_layout.h"
#include "ui_kit/modal_navigator.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace mirt::ui_kit {

namespace {

int roundPx(double value)
{
    return int(std::lround(value));
}

QMargins toMargins(const QMarginsF& m)
{
    return QMargins(roundPx(m.left()), roundPx(m.top()), roundPx(m.right()), roundPx(m.bottom()));
}

// The title bar: a fixed-height row with a hairline under it.
class TitleBar final : public QWidget {
public:
    TitleBar(const QColor& line, QWidget* parent) : QWidget(parent), m_line(line)
    {
        setFixedHeight(int(ModalLayout::kTitleBarHeight));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The line takes the bar's last pixel row, so it is part of the fixed height and adds
        // nothing to it.
        painter.fillRect(QRect(0, height() - 1, width(), 1), m_line);
    }

private:
    QColor m_line;
};

} // namespace

AdaptiveModalScaffold::AdaptiveModalScaffold(const QString& title, QWidget* body,
                                             AdaptiveModalScaffoldOptions options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_theme(AppThemeNotifier::of(parent)),
      m_body(body)
{
    setObjectName(QStringLiteral("AdaptiveModalScaffold"));
    m_contentPadding = m_options.contentPadding.value_or(ModalLayout::formContentPadding(m_theme));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_titleBar = new TitleBar(m_theme.scheme.outlineVariant, this);
    m_titleRow = new QHBoxLayout(m_titleBar);
    m_titleRow->setSpacing(0);
    m_title = new ElidedLabel(title, m_titleBar);
    m_title->setFont(m_theme.font(AppTextRole::titleMedium));
    m_title->setObjectName(QStringLiteral("AdaptiveModalTitle"));
    column->addWidget(m_titleBar);

    m_bodyFrame = new QWidget;
    auto* framed = new QVBoxLayout(m_bodyFrame);
    framed->setContentsMargins(toMargins(m_contentPadding));
    framed->setSpacing(0);
    if (m_body != nullptr)
        framed->addWidget(m_body);
    // Keeps a body shorter than the page at the top; with fillHeight the body gets the spare
    // height instead.
    if (!m_options.fillHeight)
        framed->addStretch(1);

    if (m_options.scrollable) {
        m_scroll = new QScrollArea(this);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Dragging the scroll bar never takes focus from the field being edited.
        m_scroll->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
        m_scroll->setFocusPolicy(Qt::NoFocus);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_bodyFrame->setAutoFillBackground(false);
        m_scroll->setWidget(m_bodyFrame);
        column->addWidget(m_scroll, 1);
        // The scroll area keeps a body that grows or shrinks to itself; the dialog around it
        // has to hear of it to follow.
        m_bodyFrame->installEventFilter(this);
    } else {
        m_bodyFrame->setParent(this);
        column->addWidget(m_bodyFrame, 1);
    }
    rebuildTitleRow();
}

void AdaptiveModalScaffold::setTitle(const QString& title)
{
    m_title->setFullText(title);
}

QString AdaptiveModalScaffold::title() const
{
    return m_title->fullText();
}

// Rebuilds until a navigator has been found, and after that as long as there is no leading widget,
// since a page may gain its back button on a later show. A leading widget from the options or a
// finished back button ends this.
void AdaptiveModalScaffold::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Whether there is a page to go back to is known once the page sits in its navigator.
    if (!m_titleRowBuilt || (m_options.leading == nullptr && m_leading == nullptr))
        rebuildTitleRow();
}

bool AdaptiveModalScaffold::eventFilter(QObject* watched, QEvent* event)
{
    // A layout request on the frame tells that the body's size wishes may have changed. The event
    // is only watched, not consumed, because the frame's own layout still needs it.
    if (watched == m_bodyFrame && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        if (ModalNavigator* navigator = ModalNavigator::of(this))
            navigator->updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

void AdaptiveModalScaffold::rebuildTitleRow()
{
    ModalNavigator* navigator = ModalNavigator::of(this);
    const double windowWidth = window() ? window()->width() : 0;
    m_titleRowBuilt = navigator != nullptr;

    // takeAt() hands over the item but leaves its widget alone. The title, the leading widget and
    // the actions are laid out again below, so only the item around them is deleted; another
    // widget goes with its item.
    while (QLayoutItem* item = m_titleRow->takeAt(0)) {
        if (QWidget* w = item->widget();
            w != nullptr && w != m_title && w != m_leading && !m_options.actions.contains(w))
            w->deleteLater();
        delete item;
    }

    // Once set, the leading widget is kept over later rebuilds. One from the options wins over the
    // back button and belongs to the title bar from here on.
    if (m_leading == nullptr) {
        if (m_options.leading != nullptr) {
            m_leading = m_options.leading;
            m_leading->setParent(m_titleBar);
        } else if (m_options.showBackButton && navigator != nullptr && navigator->canPop()) {
            m_leading = ModalLayout::backButton(
                [this] {
                    // Looked up at the press, not captured, so no pointer to an earlier navigator
                    // is kept.
                    if (ModalNavigator* nav = ModalNavigator::of(this))
                        nav->pop();
                },
                m_theme, m_titleBar);
        }
    }

    const bool hasLeading = m_leading != nullptr;
    const bool hasActions = !m_options.actions.isEmpty();
    m_titleRow->setContentsMargins(
        toMargins(ModalLayout::navBarRowPadding(m_theme, hasLeading, hasActions)));
    if (hasLeading) {
        m_titleRow->addWidget(m_leading);
        const double gap = ModalLayout::navBarTitleGapAfterLeading(m_theme, windowWidth);
        if (gap > 0)
            m_titleRow->addSpacing(roundPx(gap));
    }
    m_titleRow->addWidget(m_title, 1);
    if (hasActions) {
        for (QWidget* action : m_options.actions)
            action->setParent(m_titleBar);
        ModalLayout::navBarTrailingActions(m_titleRow, m_options.actions, m_options.actionSpacing);
    }
}

QSize AdaptiveModalScaffold::sizeHint() const
{
    // Measured from the body itself: a QScrollArea caps its own size hint and would hide how tall
    // the body is.
    const QSize body = m_body ? m_body->sizeHint() : QSize(0, 0);
    const int width = body.width() + roundPx(m_contentPadding.left() + m_contentPadding.right());
    return QSize(width, heightForWidth(width));
}

// The width includes the padding: with 16 on either side, 400 leaves the body 368. A body without
// height-for-width gives the height of its hint, and no body counts as 0. The title bar's height
// is cut to int just as in TitleBar, so both use the same number.
int AdaptiveModalScaffold::heightForWidth(int width) const
{
    int bodyHeight = 0;
    if (m_body != nullptr) {
        const int inner = width - roundPx(m_contentPadding.left() + m_contentPadding.right());
        bodyHeight = m_body->hasHeightForWidth() ? m_body->heightForWidth(inner)
                                                 : m_body->sizeHint().height();
    }
    return int(ModalLayout::kTitleBarHeight) + bodyHeight +
           roundPx(m_contentPadding.top() + m_contentPadding.bottom());
}

} // namespace mirt::ui_kit
