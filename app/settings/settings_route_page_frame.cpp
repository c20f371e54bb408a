/*
 * Stacks an app bar over a scroll area that holds the given body, and runs one back callback from
 * both the bar and the Escape key. The constructor builds the layout once; followLanguage() then
 * keeps the bar's title current. Each show queues a focus check, because key presses reach this
 * widget only while it, or a widget inside it that passes them on, has the focus.
 */
#include "settings/settings_route_page_frame.h"

#include "platform/localized_text.h"
#include "ui_kit/route_page_app_bar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace mirt::settings {

// onBack is copied into m_onBack first, so moving it into the bar's options leaves Escape a
// callback of its own.
SettingsRoutePageFrame::SettingsRoutePageFrame(const QString& title, QWidget* body,
                                               std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), m_body(body), m_onBack(onBack)
{
    setObjectName(QStringLiteral("SettingsRoutePageFrame"));
    setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ui_kit::RoutePageAppBarOptions options;
    options.onBack = std::move(onBack);
    m_bar = ui_kit::buildRoutePageAppBar(this, title, std::move(options));
    column->addWidget(m_bar);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page's surface shows through, also under the overlay scroll bar.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
}

void SettingsRoutePageFrame::followLanguage(std::function<QString()> title)
{
    // Used before the move below, which hands the function over to the connection. Call this
    // method once, as each call adds a connection.
    m_bar->setTitle(title());
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed,
            this, [this, title = std::move(title)] { m_bar->setTitle(title()); });
}

void SettingsRoutePageFrame::keyPressEvent(QKeyEvent* event)
{
    // Escape with a modifier, or without a callback, goes on to QWidget like any other key, so a
    // parent widget can still handle it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_onBack) {
        event->accept();
        m_onBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsRoutePageFrame::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // After the page's own widgets had their turn: a field that takes the caret keeps it.
    QTimer::singleShot(0, this, [self = QPointer<SettingsRoutePageFrame>(this)] {
        if (!self || !self->isVisible())
            return;
        const QWidget* focus = QApplication::focusWidget();
        // A focus widget that is not visible counts as none.
        if (focus == nullptr || !focus->isVisible())
            self->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace mirt::settings
