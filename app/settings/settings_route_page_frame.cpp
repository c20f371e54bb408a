#include "settings/settings_route_page_frame.h"

#include "ui_kit/route_page_app_bar.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace mirt::settings {

SettingsRoutePageFrame::SettingsRoutePageFrame(const QString& title, QWidget* body,
                                               std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), m_body(body)
{
    setObjectName(QStringLiteral("SettingsRoutePageFrame"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ui_kit::RoutePageAppBarOptions options;
    options.onBack = std::move(onBack);
    column->addWidget(ui_kit::buildRoutePageAppBar(this, title, std::move(options)));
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

} // namespace mirt::settings
