/*
 * Builds the body of a one-choice page in two steps. build() creates the content with its heading
 * and radio buttons, so that the caller can add more widgets to the column; install() then places
 * it in the owner. Between the two calls the content has no parent.
 */
#include "settings/settings_choice_page.h"

#include "settings/settings_route_page_frame.h"
#include "ui_kit/app_theme_notifier.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace mirt::settings {

SettingsChoicePage SettingsChoicePage::build(QWidget* owner, const QString& title,
                                             const QStringList& labels, bool isInSettingsModal)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(owner->parentWidget());
    SettingsChoicePage page;
    page.content = new QWidget;
    page.column = new QVBoxLayout(page.content);
    page.column->setSpacing(4);
    if (isInSettingsModal) {
        page.column->setContentsMargins(0, 0, 0, 0);
    } else {
        page.column->setContentsMargins(16, 12, 16, 16);
        page.heading = new QLabel(title, page.content);
        page.heading->setObjectName(QStringLiteral("SettingsPageHeading"));
        page.heading->setFont(theme.font(ui_kit::AppTextRole::titleMedium));
        page.column->addWidget(page.heading);
        page.column->addSpacing(8);
    }
    // Belongs to the owner, not to the content, so it lives as long as the page object.
    page.choices = new QButtonGroup(owner);
    for (int i = 0; i < labels.size(); ++i) {
        auto* choice = new QRadioButton(labels[i], page.content);
        choice->setFont(theme.font(ui_kit::AppTextRole::bodyLarge));
        choice->setMinimumHeight(40);
        // The explicit id is the label's index: the third label gets id 2.
        page.choices->addButton(choice, i);
        page.column->addWidget(choice);
    }
    return page;
}

void SettingsChoicePage::install(QWidget* owner, const QString& title, bool isInSettingsModal,
                                 const std::function<void()>& popRoute) const
{
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    // Adding the content to a layout gives it a parent, which then deletes it.
    if (isInSettingsModal)
        outer->addWidget(content);
    else
        outer->addWidget(new SettingsRoutePageFrame(title, content, popRoute, owner));
}

} // namespace mirt::settings
