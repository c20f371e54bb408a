#include "settings/theme_settings_screen.h"

#include "platform/localized_text.h"
#include "platform/provider_container.h"
#include "settings/settings_environment.h"
#include "settings/settings_route_page_frame.h"
#include "ui_kit/app_theme_notifier.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace mirt::settings {

ThemeSettingsScreen::ThemeSettingsScreen(platform::ProviderContainer& container,
                                         bool isInSettingsModal, QWidget* parent)
    : QWidget(parent), m_themeMode(container.read(ui_kit::themeModeProvider))
{
    setObjectName(QStringLiteral("ThemeSettingsScreen"));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(4);
    if (isInSettingsModal) {
        column->setContentsMargins(0, 0, 0, 0);
    } else {
        column->setContentsMargins(16, 12, 16, 16);
        m_heading = new QLabel(platform::localized("Theme", "主题"), content);
        m_heading->setObjectName(QStringLiteral("SettingsPageHeading"));
        m_heading->setFont(theme.font(ui_kit::AppTextRole::titleMedium));
        column->addWidget(m_heading);
        column->addSpacing(8);
    }
    m_choices = new QButtonGroup(this);
    const QStringList labels{platform::localized("Light theme", "浅色主题"),
                             platform::localized("Dark theme", "深色主题"),
                             platform::localized("Follow system", "跟随系统")};
    for (int i = 0; i < labels.size(); ++i) {
        auto* choice = new QRadioButton(labels[i], content);
        choice->setFont(theme.font(ui_kit::AppTextRole::bodyLarge));
        choice->setMinimumHeight(40);
        m_choices->addButton(choice, i);
        column->addWidget(choice);
    }
    column->addStretch(1);
    selectCurrent();
    connect(m_choices, &QButtonGroup::idClicked, this, [this](int id) {
        const auto modes = choiceModes();
        if (id >= 0 && id < modes.size())
            m_themeMode.setTheme(modes[id]);
    });
    connect(&m_themeMode, &platform::NotifierBase::changed, this,
            &ThemeSettingsScreen::selectCurrent);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (isInSettingsModal) {
        outer->addWidget(content);
    } else {
        outer->addWidget(new SettingsRoutePageFrame(
            platform::localized("Theme", "主题"), content,
            container.read(settingsEnvironmentProvider).popRoute, this));
    }
}

QList<ui_kit::ThemeMode> ThemeSettingsScreen::choiceModes()
{
    return {ui_kit::ThemeMode::light, ui_kit::ThemeMode::dark, ui_kit::ThemeMode::system};
}

void ThemeSettingsScreen::selectCurrent()
{
    const int index = int(choiceModes().indexOf(m_themeMode.state()));
    if (QAbstractButton* button = m_choices->button(index))
        button->setChecked(true);
}

} // namespace mirt::settings
