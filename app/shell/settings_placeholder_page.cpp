/*
 * Builds a page from a bar with a back button and a message, with the title taken from a fixed
 * table by route name. The constructor settles the language once and passes it to the title
 * lookup, so the bar's title is fixed when the page is built.
 */
#include "shell/settings_placeholder_page.h"

#include "platform/localized_text.h"
#include "shell/app_router.h"
#include "shell/plain_message_page.h"
#include "ui_kit/route_page_app_bar.h"

#include <QMap>
#include <QPointer>
#include <QVBoxLayout>

namespace mirt::shell {

SettingsPlaceholderPage::SettingsPlaceholderPage(AppRouter& router, const QString& routeName,
                                                 QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsPlaceholderPage"));
    // Built before it is placed in the frame: the active language, not the view's.
    const bool chinese = platform::localized(QStringLiteral("en"), QStringLiteral("zh")) ==
                         QLatin1String("zh");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ui_kit::RoutePageAppBarOptions options;
    // The bar's callback may run after the router is destroyed. The guard is then null and the
    // button does nothing, where a plain reference would dangle.
    QPointer<AppRouter> routerGuard(&router);
    options.onBack = [routerGuard] {
        if (routerGuard && routerGuard->canPop())
            routerGuard->pop();
    };
    column->addWidget(ui_kit::buildRoutePageAppBar(this, title(routeName, chinese),
                                                   std::move(options)));
    // The stretch of 1 gives the message all the height that the bar leaves.
    column->addWidget(new PlainMessagePage(QStringLiteral("This settings page is not available yet."),
                                           QStringLiteral("此设置页面尚不可用。")),
                      1);
}

QString SettingsPlaceholderPage::title(const QString& routeName, bool chinese)
{
    // Built on the first call and shared by later ones; each pair holds the English text first,
    // then the Chinese.
    static const QMap<QString, std::pair<QString, QString>> titles{
        {QStringLiteral("settings"), {QStringLiteral("Settings"), QStringLiteral("设置")}},
        {QStringLiteral("languageSettings"), {QStringLiteral("Language"), QStringLiteral("语言")}},
        {QStringLiteral("themeSettings"), {QStringLiteral("Appearance"), QStringLiteral("外观")}},
        {QStringLiteral("fontSettings"), {QStringLiteral("Font"), QStringLiteral("字体")}},
        {QStringLiteral("exportNotesSettings"),
         {QStringLiteral("Export notes"), QStringLiteral("导出笔记")}},
        {QStringLiteral("importNotesSettings"),
         {QStringLiteral("Import notes"), QStringLiteral("导入笔记")}},
        {QStringLiteral("deploySettings"), {QStringLiteral("Deploy"), QStringLiteral("部署")}},
    };
    // A route name without an entry stands in for both texts: "otherSettings" would be shown as
    // "otherSettings" in either language.
    const auto pair = titles.value(routeName, {routeName, routeName});
    return chinese ? pair.second : pair.first;
}

} // namespace mirt::shell
