/*
 * Shows a short notice in place of a settings page, either bare for the settings modal or inside a
 * routed page frame.
 */
#include "settings/settings_placeholder_screen.h"

#include "platform/localized_text.h"
#include "settings/settings_route_page_frame.h"

#include <QLabel>
#include <QVBoxLayout>

namespace mirt::settings {

SettingsPlaceholderScreen::SettingsPlaceholderScreen(const QString& title, bool isInSettingsModal,
                                                     std::function<void()> onBack,
                                                     QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsPlaceholderScreen"));
    auto* text = new QLabel(platform::localized("This settings page is not available yet.",
                                                "此设置页面尚不可用。"));
    text->setObjectName(QStringLiteral("SettingsPagePlaceholder"));
    text->setWordWrap(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // In the modal the notice fills the widget without margins, and neither the title nor onBack
    // is used.
    if (isInSettingsModal) {
        outer->addWidget(text);
        return;
    }
    // The routed form adds its own margins of 16 pixels, and the stretch keeps the notice at the
    // top of the frame.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(text);
    column->addStretch(1);
    outer->addWidget(new SettingsRoutePageFrame(title, content, std::move(onBack), this));
}

} // namespace mirt::settings
