/*
 * Builds the settings home list, a column of tappable rows followed by a footer of links, and
 * keeps its texts up to date. The constructor does the wiring: taps on rows go to the navigation
 * object or to contactUs(), while the notifiers for theme, locale, font and text size lead to
 * refreshSubtitles(). A language switch runs the closures stored in m_wordings and then
 * refreshSubtitles(), so rows are reworded in place and not rebuilt. The order of m_entries
 * matters, since refreshSubtitles() reaches the language, theme and font rows by index.
 */
#include "settings/settings_home_list_body.h"

#include "platform/build_settings.h"
#include "platform/localized_text.h"
#include "platform/notifier.h"
#include "platform/platform_service_providers.h"
#include "platform/provider_container.h"
#include "settings/search_index_rebuild_status_notifier.h"
#include "settings/settings_check_for_updates_tile.h"
#include "settings/settings_contact_email.h"
#include "settings/settings_footer_link.h"
#include "settings/settings_icons.h"
#include "settings/settings_rebuild_search_index_tile.h"
#include "settings/settings_subpage_navigation.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/settings/settings_copy_trailing.h"
#include "ui_kit/settings/settings_list_tile.h"
#include "ui_kit/settings/settings_list_tile_leading_icon.h"
#include "ui_kit/settings/settings_list_tile_trailing_placeholder.h"
#include "ui_kit/settings/settings_list_tile_trailing_slot.h"
#include "ui_kit/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

namespace mirt::settings {

namespace {

// Makes a new widget on each call, because a widget has one parent and so rows cannot share a
// chevron.
QWidget* homeChevron()
{
    auto* icon = new ui_kit::SettingsListTileLeadingIcon(SettingsIcons::chevron());
    icon->setFixedSize(20, 20);
    return new ui_kit::SettingsListTileTrailingSlot(icon);
}

// Without a subtitle the options carry std::nullopt, not an empty string. Passing `this` as the
// parent ties the row's life to the list, which the raw tile pointers in m_entries and m_wordings
// rely on.
ui_kit::SettingsListTile* homeEntry(const QString& svg, const QString& title,
                                    const std::optional<QString>& subtitle, QWidget* trailing,
                                    std::function<void()> onTap, QWidget* parent)
{
    ui_kit::SettingsListTileOptions options;
    options.leadingIcon = new ui_kit::SettingsListTileLeadingIcon(svg);
    options.title = title;
    options.subtitle = subtitle;
    options.trailing = trailing;
    options.onTap = std::move(onTap);
    options.divider = true;
    return new ui_kit::SettingsListTile(std::move(options), parent);
}

} // namespace

SettingsHomeListBody::SettingsHomeListBody(platform::ProviderContainer& container,
                                           std::shared_ptr<SettingsSubpageNavigation> navigation,
                                           bool isInSettingsModal, QWidget* parent)
    : QWidget(parent), m_container(container), m_navigation(std::move(navigation)),
      m_environment(container.read(settingsEnvironmentProvider)),
      m_isInSettingsModal(isInSettingsModal)
{
    setObjectName(QStringLiteral("SettingsHomeListBody"));
    // The theme is looked up through the parent and kept as a local copy; here it serves the
    // footer's fonts, colours and spacing.
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The closures below hold this plain pointer and not a share of the object. It stays valid for
    // them because m_navigation keeps the object alive as long as the list, whose descendants the
    // rows and links are.
    SettingsSubpageNavigation* nav = m_navigation.get();
    // Each row's words again in the language in effect, for a switch while the list is shown.
    const auto words = [this](ui_kit::SettingsListTile* tile, const char* en, const char* zh,
                              const char* subtitleEn = nullptr, const char* subtitleZh = nullptr) {
        // The closure keeps the char pointers and copies no text, so callers must pass string
        // literals or other text that outlives the list. Recording does not run it: a row still
        // needs its first words from homeEntry().
        m_wordings << [tile, en, zh, subtitleEn, subtitleZh] {
            tile->setTitle(platform::localized(en, zh));
            // Rows recorded without a subtitle keep the one they have. The language, theme and
            // font rows depend on this, as refreshSubtitles() writes theirs, and so does the
            // contact row, whose subtitle is an address.
            if (subtitleEn != nullptr)
                tile->setSubtitle(platform::localized(subtitleEn, subtitleZh));
        };
        // Handing the tile back lets a call be nested inside `m_entries <<`.
        return tile;
    };

    // Language, theme and font must stay the first three entries, at indexes 0, 1 and 2. They
    // start without a subtitle and get one from refreshSubtitles() at the end of the constructor.
    m_entries << words(homeEntry(SettingsIcons::language(), platform::localized("Language", "语言"),
                                 {}, homeChevron(), [nav] { nav->openLanguage(); }, this),
                       "Language", "语言");
    m_entries << words(homeEntry(SettingsIcons::theme(), platform::localized("Theme", "主题"), {},
                                 homeChevron(), [nav] { nav->openTheme(); }, this),
                       "Theme", "主题");
    m_entries << words(homeEntry(SettingsIcons::font(), platform::localized("Font", "字体"), {},
                                 homeChevron(), [nav] { nav->openFont(); }, this),
                       "Font", "字体");
    m_entries << homeEntry(SettingsIcons::exportNotes(),
                           platform::localized("Export notes", "导出笔记"),
                           platform::localized("Export as zip or folder structure",
                                               "导出为 zip 或目录结构"),
                           homeChevron(), [nav] { nav->openExport(); }, this);
    // The tile is already in m_entries, so the returned pointer is dropped here; appending it
    // again would list the row twice.
    words(m_entries.last(), "Export notes", "导出笔记", "Export as zip or folder structure",
          "导出为 zip 或目录结构");
    m_entries << homeEntry(SettingsIcons::importNotes(),
                           platform::localized("Import notes", "导入笔记"),
                           platform::localized("Import from zip, folder, or markdown file",
                                               "从 zip、文件夹或 markdown 文件导入"),
                           homeChevron(), [nav] { nav->openImport(); }, this);
    words(m_entries.last(), "Import notes", "导入笔记", "Import from zip, folder, or markdown file",
          "从 zip、文件夹或 markdown 文件导入");
    m_entries << homeEntry(SettingsIcons::deploy(),
                           platform::localized("Deploy targets", "部署位置"),
                           platform::localized("Configure Vercel, Netlify, or EdgeOne credentials",
                                               "配置 Vercel、Netlify 或 EdgeOne 凭证"),
                           homeChevron(), [nav] { nav->openDeploy(); }, this);
    words(m_entries.last(), "Deploy targets", "部署位置",
          "Configure Vercel, Netlify, or EdgeOne credentials", "配置 Vercel、Netlify 或 EdgeOne 凭证");
    // Adds the six rows made so far. The rows below are added one at a time, since two of them sit
    // inside a wrapper widget that must go into the layout in place of the tile.
    for (ui_kit::SettingsListTile* entry : std::as_const(m_entries))
        column->addWidget(entry);

    auto* searchIndex = new SettingsRebuildSearchIndexTile(
        container.read(searchIndexRebuildStatusProvider), true, this);
    // entries() exposes the inner tile while the layout takes the whole widget. No wording is
    // recorded for this row, because the widget follows language changes by itself.
    m_entries << searchIndex->tile();
    column->addWidget(searchIndex);

    // Read once while the list is built and captured by value, so the tap does not ask the build
    // settings again.
    const QString documentation = platform::BuildSettings::documentationUrl();
    auto* help = homeEntry(SettingsIcons::help(), platform::localized("Help", "帮助"),
                           platform::localized("Documentation", "在线文档"), homeChevron(),
                           [this, nav, documentation] {
                               // The row is shown even when the build has no documentation
                               // address; the tap then explains this in a toast instead of opening
                               // an empty page.
                               if (!documentation.isEmpty()) {
                                   nav->openWebPage(documentation);
                                   return;
                               }
                               ui_kit::showToast(this,
                                                 platform::localized(
                                                     "This build has no help page to open",
                                                     "此版本没有可打开的帮助页面"),
                                                 ui_kit::ToastKind::info);
                           },
                           this);
    words(help, "Help", "帮助", "Documentation", "在线文档");
    m_entries << help;
    column->addWidget(help);

    // A build without a support address shows the entry without one and nothing to copy.
    const QString email = platform::BuildSettings::supportEmail().trimmed();
    // The two arms create different widget types, so one is cast to QWidget* to give the
    // conditional expression a common type.
    QWidget* copyEmail = email.isEmpty()
                             ? static_cast<QWidget*>(new ui_kit::SettingsListTileTrailingPlaceholder)
                             : new ui_kit::SettingsCopyTrailing(
                                   email,
                                   platform::localized("Contact email copied", "邮箱地址已复制"),
                                   this);
    auto* contact = homeEntry(SettingsIcons::contact(),
                              platform::localized("Contact us", "联系我们"),
                              email.isEmpty() ? std::nullopt : std::optional<QString>(email),
                              copyEmail, [this] { contactUs(); }, this);
    // Only the title is recorded: the subtitle is the address itself or absent, and neither
    // depends on the language.
    words(contact, "Contact us", "联系我们");
    m_entries << contact;
    column->addWidget(contact);

    // An empty updateController callback must not be called, as an empty std::function throws, so
    // the tile is given nullptr in that case.
    auto* update = new SettingsCheckForUpdatesTile(
        m_environment.updateController ? m_environment.updateController() : nullptr,
        m_environment.packageInfo, true, this);
    m_entries << update->tile();
    column->addWidget(update);

    // Footer: the legal pages for the language in effect and the maker's site.
    const double listBottom = theme.tokens().settingsListBottomSpace;
    // At least 16 pixels, more if the theme asks for it: a token of 10 gives 16, and 24.5 is
    // rounded to 25. The same gap is repeated below the footer.
    column->addSpacing(int(std::lround(std::max(16.0, listBottom))));
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("SettingsFooter"));
    auto* links = new QHBoxLayout(footer);
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(0);
    // This stretch and the equal one after the last link keep the links centred.
    links->addStretch(1);
    // The lambda captures by reference and is therefore usable only inside the constructor, while
    // the press closure it creates captures by value and can run later. The address is passed as a
    // function, so it is worked out at each press and not when the footer is built.
    auto addLink = [&](const QString& text, std::function<QString()> address) {
        // A dot goes before every link except the first, so three links get two dots. The test
        // reads m_footerLinks, which is why the new link is appended only after it.
        if (!m_footerLinks.isEmpty()) {
            auto* separator = new QLabel(QStringLiteral("·"), footer);
            separator->setObjectName(QStringLiteral("SettingsFooterLinkSeparator"));
            QFont small = theme.font(ui_kit::AppTextRole::bodySmall);
            small.setWeight(QFont::Normal);
            separator->setFont(small);
            QColor faint = theme.scheme.onSurfaceVariant;
            faint.setAlphaF(0.40f);
            QPalette palette = separator->palette();
            palette.setColor(QPalette::WindowText, faint);
            separator->setPalette(palette);
            links->addWidget(separator);
        }
        auto* link = new SettingsFooterLink(
            text,
            [nav, address = std::move(address), openLocal = m_environment.openLocalDocument] {
                const QString url = address();
                // With no address to open, a press does nothing and shows no message.
                if (url.isEmpty())
                    return;
                const QUrl parsed(url);
                // A file address goes to the environment's openLocalDocument and never reaches
                // openWebPage(). The error toast covers both a missing callback and one that
                // returns false.
                if (parsed.isLocalFile()) {
                    if (!openLocal || !openLocal(parsed))
                        ui_kit::showToast(platform::localized("Failed to open in system browser",
                                                              "无法在系统浏览器中打开"),
                                          ui_kit::ToastKind::error);
                    return;
                }
                nav->openWebPage(url);
            },
            footer);
        m_footerLinks << link;
        links->addWidget(link);
    };
    // Although env is a reference, capturing it by value below copies the whole environment, so
    // the address closures do not depend on this object.
    const SettingsEnvironment& env = m_environment;
    addLink(platform::localized("Privacy policy", "隐私政策"), [env] {
        return env.privacyPolicyUrl ? env.privacyPolicyUrl().toString() : QString();
    });
    addLink(platform::localized("Terms of service", "服务条款"), [env] {
        return env.termsOfServiceUrl ? env.termsOfServiceUrl().toString() : QString();
    });
    // This must come before the maker's link is added. The closure copies the list as it is now,
    // with two links, and keeps that copy when m_footerLinks grows to three; so the size test
    // holds and the maker's name is left alone. The static_cast is valid because each widget in
    // the list is a SettingsFooterLink, which derives from QLabel.
    platform::followLanguage(footer, [links = m_footerLinks] {
        if (links.size() == 2) {
            static_cast<QLabel*>(links[0])->setText(platform::localized("Privacy policy", "隐私政策"));
            static_cast<QLabel*>(links[1])->setText(platform::localized("Terms of service", "服务条款"));
        }
    });
    const QString makerSite = platform::BuildSettings::makerSiteUrl();
    const QString makerName = platform::BuildSettings::makerSiteName();
    // The link needs an address; without a name the address itself becomes its text.
    if (!makerSite.isEmpty())
        addLink(makerName.isEmpty() ? makerSite : makerName, [makerSite] { return makerSite; });
    links->addStretch(1);
    column->addWidget(footer);
    column->addSpacing(int(std::lround(std::max(16.0, listBottom))));
    // As a routed page the list may be given more height than it needs; the stretch takes the
    // surplus so that the rows stay together at the top.
    if (!isInSettingsModal)
        column->addStretch(1);

    // Using `this` as the context object ends these connections when the list is destroyed, even
    // if the notifiers live on.
    connect(&container.read(ui_kit::themeModeProvider), &platform::NotifierBase::changed, this,
            &SettingsHomeListBody::refreshSubtitles);
    // The environment may come without a locale, font or text size notifier. Each is tested for
    // null, and its subtitle then changes only when something else triggers a refresh.
    if (m_environment.localeNotifier != nullptr)
        connect(m_environment.localeNotifier, &platform::NotifierBase::changed, this,
                &SettingsHomeListBody::refreshSubtitles);
    for (platform::NotifierBase* fontSetting :
         {m_environment.fontNotifier, m_environment.textSizeNotifier}) {
        if (fontSetting != nullptr)
            connect(fontSetting, &platform::NotifierBase::changed, this,
                    &SettingsHomeListBody::refreshSubtitles);
    }
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed,
            this, [this] {
                for (const auto& wording : std::as_const(m_wordings))
                    wording();
                // The first three subtitles contain translated words such as "Follow system" but
                // have no entry in m_wordings, so they are computed again here.
                refreshSubtitles();
            });
    // Fills the three subtitles for the first time; m_entries must already hold those rows.
    refreshSubtitles();
}

// Underscores become hyphens and case is ignored, so "zh_CN" and "ZH-cn" both match zh-CN. A
// missing tag, or one other than zh-CN and en-US, reads as following the system.
QString SettingsHomeListBody::languageSubtitle(const std::optional<QString>& localeTag)
{
    const QString tag = localeTag.value_or(QString()).replace(QLatin1Char('_'), QLatin1Char('-'));
    if (tag.compare(QLatin1String("zh-CN"), Qt::CaseInsensitive) == 0)
        return platform::localized("Simplified Chinese", "简体中文");
    // English is named the same way in both interface languages, so this text is not localized.
    if (tag.compare(QLatin1String("en-US"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("English");
    return platform::localized("Follow system", "跟随系统");
}

QString SettingsHomeListBody::themeSubtitle(ui_kit::ThemeMode mode)
{
    switch (mode) {
    case ui_kit::ThemeMode::dark:
        return platform::localized("Dark theme", "深色主题");
    case ui_kit::ThemeMode::light:
        return platform::localized("Light theme", "浅色主题");
    // The system mode leaves the switch and shares the final return, which also gives a result for
    // a value outside the enumeration. Having no default lets compilers that check enum switches
    // point out a mode added later.
    case ui_kit::ThemeMode::system:
        break;
    }
    return platform::localized("Follow system", "跟随系统");
}

// An empty id counts as no choice. For example, "Serif" with 16 gives "Serif · 16", and no id with
// 14 gives "Follow system · 14" in English.
QString SettingsHomeListBody::fontSubtitle(const std::optional<QString>& fontId, int textSize)
{
    const QString font = fontId && !fontId->isEmpty()
                             ? *fontId
                             : platform::localized("Follow system", "跟随系统");
    return font + QStringLiteral(" · ") + QString::number(textSize);
}

// Asks the environment's callbacks and the theme provider anew on each call, so any of the
// notifiers can trigger it without passing a value.
void SettingsHomeListBody::refreshSubtitles()
{
    // Each callback may be empty. Locale and font then fall back to following the system, and the
    // text size to 14.
    m_entries[0]->setSubtitle(
        languageSubtitle(m_environment.localeTag ? m_environment.localeTag() : std::nullopt));
    m_entries[1]->setSubtitle(themeSubtitle(m_container.read(ui_kit::themeModeProvider).state()));
    m_entries[2]->setSubtitle(fontSubtitle(
        m_environment.interfaceFontId ? m_environment.interfaceFontId() : std::nullopt,
        m_environment.interfaceTextSize ? m_environment.interfaceTextSize() : 14));
}

// Stays silent when the launch reports success; a false result is the only case that shows a
// toast.
void SettingsHomeListBody::contactUs()
{
    if (!SettingsContactEmail::launchSettingsContactEmail(
            m_container.read(platform::addressOpenerProvider)))
        ui_kit::showToast(this,
                          platform::localized("Failed to open in system browser",
                                              "无法在系统浏览器中打开"),
                          ui_kit::ToastKind::error);
}

} // namespace mirt::settings
