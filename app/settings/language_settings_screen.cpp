/*
 * Shows three radio buttons whose ids are positions in choiceTags(). A click hands the tag at that
 * position to the environment's setLocaleTag, and the change signal of localeNotifier leads back
 * to selectCurrent(), which checks the button of the stored tag. The two meet only through the
 * environment, so a change made elsewhere moves the selection too. Wording is refreshed
 * separately, on ActiveLocalization's signal.
 */
#include "settings/language_settings_screen.h"

#include "platform/localized_text.h"
#include "platform/notifier.h"
#include "platform/provider_container.h"
#include "settings/settings_choice_page.h"
#include "settings/settings_route_page_frame.h"
#include "ui_kit/app_theme_notifier.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QVBoxLayout>

namespace mirt::settings {

LanguageSettingsScreen::LanguageSettingsScreen(platform::ProviderContainer& container,
                                               bool isInSettingsModal, QWidget* parent)
    : QWidget(parent), m_environment(container.read(settingsEnvironmentProvider)),
      m_isInSettingsModal(isInSettingsModal)
{
    setObjectName(QStringLiteral("LanguageSettingsScreen"));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    const QString title = platform::localized("Language", "语言");
    // Label order fixes the button ids, so it has to stay in step with choiceTags(). The two
    // language names are written in their own language and are left out of the later
    // retranslation.
    const SettingsChoicePage page = SettingsChoicePage::build(
        this, title,
        {platform::localized("Follow system", "跟随系统"), QStringLiteral("简体中文"),
         QStringLiteral("English")},
        isInSettingsModal);
    QWidget* content = page.content;
    QVBoxLayout* column = page.column;
    m_heading = page.heading;
    m_choices = page.choices;
    selectCurrent();
    // idClicked reports user clicks only, so the setChecked() in selectCurrent() does not come
    // back here and store the tag again.
    connect(m_choices, &QButtonGroup::idClicked, this, [this](int id) {
        const auto tags = choiceTags();
        if (id >= 0 && id < tags.size() && m_environment.setLocaleTag)
            m_environment.setLocaleTag(tags[id]);
    });
    // The page stays open across the switch it makes: its own words follow it.
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed,
            this, [this] {
                if (QAbstractButton* system = m_choices->button(0))
                    system->setText(platform::localized("Follow system", "跟随系统"));
                if (m_heading)
                    m_heading->setText(platform::localized("Language", "语言"));
                // Read when the signal arrives, so it does not matter that the note is created
                // after this connection; inside the modal it stays null.
                if (m_note)
                    m_note->setText(platform::localized("Menu bar items follow the in-app language.",
                                                        "菜单栏各项随应用内语言。"));
            });
    if (m_environment.localeNotifier != nullptr)
        connect(m_environment.localeNotifier, &platform::NotifierBase::changed, this,
                &LanguageSettingsScreen::selectCurrent);

    if (!isInSettingsModal) {
        // Every menu of the bar is the application's own here, so all of them follow.
        m_note = new QLabel(platform::localized("Menu bar items follow the in-app language.",
                                                "菜单栏各项随应用内语言。"),
                            content);
        m_note->setObjectName(QStringLiteral("LanguageMenuBarNote"));
        m_note->setWordWrap(true);
        m_note->setFont(theme.font(ui_kit::AppTextRole::bodySmall));
        QPalette palette = m_note->palette();
        palette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
        m_note->setPalette(palette);
        column->addSpacing(16);
        column->addWidget(m_note);
    }
    // The stretch goes in last so that spare height gathers below the note, not between it and the
    // choices.
    column->addStretch(1);

    page.install(this, title, isInSettingsModal, m_environment.popRoute);
    // Found only on a routed page, as install() adds no frame inside the modal.
    if (auto* frame = findChild<SettingsRoutePageFrame*>())
        frame->followLanguage([] { return platform::localized("Language", "语言"); });
}

QList<std::optional<QString>> LanguageSettingsScreen::choiceTags()
{
    return {std::nullopt, QStringLiteral("zh-CN"), QStringLiteral("en-US")};
}

void LanguageSettingsScreen::selectCurrent()
{
    std::optional<QString> current =
        m_environment.localeTag ? m_environment.localeTag() : std::nullopt;
    const auto tags = choiceTags();
    // Button 0 stands for no stored tag and for a tag that matches none: "en-us" gives 2, "fr-FR"
    // stays at 0.
    int index = 0;
    for (int i = 0; i < tags.size(); ++i) {
        if (tags[i] && current && tags[i]->compare(*current, Qt::CaseInsensitive) == 0)
            index = i;
    }
    if (QAbstractButton* button = m_choices->button(index))
        button->setChecked(true);
}

} // namespace mirt::settings
