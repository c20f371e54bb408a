/*
 * Offers three theme choices and keeps them in step with the theme notifier. A click sends the
 * chosen mode to the notifier, and the notifier's change signal checks the matching button, so a
 * change made elsewhere shows here too. The screen holds the notifier by reference, so the
 * notifier must outlive it.
 */
#include "settings/theme_settings_screen.h"

#include "platform/localized_text.h"
#include "platform/provider_container.h"
#include "settings/settings_choice_page.h"
#include "settings/settings_environment.h"
#include "ui_kit/app_theme_notifier.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QVBoxLayout>

namespace mirt::settings {

ThemeSettingsScreen::ThemeSettingsScreen(platform::ProviderContainer& container,
                                         bool isInSettingsModal, QWidget* parent)
    : QWidget(parent), m_themeMode(container.read(ui_kit::themeModeProvider))
{
    setObjectName(QStringLiteral("ThemeSettingsScreen"));
    const QString title = platform::localized("Theme", "主题");
    // The labels must keep the order of choiceModes(), since a button's id is used as an index
    // there: 0 light, 1 dark, 2 system.
    const SettingsChoicePage page = SettingsChoicePage::build(
        this, title,
        {platform::localized("Light theme", "浅色主题"), platform::localized("Dark theme", "深色主题"),
         platform::localized("Follow system", "跟随系统")},
        isInSettingsModal);
    QVBoxLayout* column = page.column;
    m_heading = page.heading;
    m_choices = page.choices;
    column->addStretch(1);
    selectCurrent();
    connect(m_choices, &QButtonGroup::idClicked, this, [this](int id) {
        const auto modes = choiceModes();
        // Ids that Qt assigns by itself are negative, so the range is checked before indexing.
        if (id >= 0 && id < modes.size())
            m_themeMode.setTheme(modes[id]);
    });
    connect(&m_themeMode, &platform::NotifierBase::changed, this,
            &ThemeSettingsScreen::selectCurrent);

    page.install(this, title, isInSettingsModal,
                 container.read(settingsEnvironmentProvider).popRoute);
}

QList<ui_kit::ThemeMode> ThemeSettingsScreen::choiceModes()
{
    return {ui_kit::ThemeMode::light, ui_kit::ThemeMode::dark, ui_kit::ThemeMode::system};
}

void ThemeSettingsScreen::selectCurrent()
{
    // A mode missing from the list gives -1, which no button has, and the selection stays as it
    // was. setChecked() does not emit idClicked, so this never calls setTheme() in turn.
    const int index = int(choiceModes().indexOf(m_themeMode.state()));
    if (QAbstractButton* button = m_choices->button(index))
        button->setChecked(true);
}

} // namespace mirt::settings
