/*
 * Builds the pages of the settings modal and opens it. One table of routes and titles drives both
 * sides: the root page turns each entry into a row button, and the page factory looks up the same
 * routes, so every listed row has a page behind it. A click pushes the row's route on the
 * navigator around it. The coroutine waits for the modal to finish and logs exceptions instead of
 * passing them to its caller.
 */
#include "shell/desktop_settings_modal.h"

#include "platform/logging.h"
#include "shell/app_localizations.h"
#include "ui_kit/adaptive_modal.h"
#include "ui_kit/adaptive_modal_scaffold.h"
#include "ui_kit/modal_navigator.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

MIRT_LOGGING_CATEGORY(lcDesktopSettings, "mirt.shell.desktop_settings")

namespace mirt::shell {

namespace {

struct SettingsPageTitle {
    QString route;
    QString en;
    QString zh;
};

// Built on first use, because it copies kDeployPage, a string that is itself set up at run time.
// The order here is the order of the rows.
const QList<SettingsPageTitle>& settingsPageTitles()
{
    static const QList<SettingsPageTitle> titles{
        {QStringLiteral("/language"), QStringLiteral("Language"), QStringLiteral("语言")},
        {QStringLiteral("/theme"), QStringLiteral("Appearance"), QStringLiteral("外观")},
        {QStringLiteral("/font"), QStringLiteral("Font"), QStringLiteral("字体")},
        {QStringLiteral("/export"), QStringLiteral("Export notes"), QStringLiteral("导出笔记")},
        {QStringLiteral("/import"), QStringLiteral("Import notes"), QStringLiteral("导入笔记")},
        {DesktopSettingsModal::kDeployPage, QStringLiteral("Deploy"), QStringLiteral("部署")},
    };
    return titles;
}

QWidget* buildNotAvailablePage(const QString& title, bool chinese)
{
    auto* body = new QLabel(chinese ? QStringLiteral("此设置页面尚不可用。")
                                    : QStringLiteral("This settings page is not available yet."));
    body->setObjectName(QStringLiteral("SettingsPagePlaceholder"));
    body->setWordWrap(true);
    return new ui_kit::AdaptiveModalScaffold(title, body);
}

QWidget* buildRootPage(bool chinese)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (const SettingsPageTitle& page : settingsPageTitles()) {
        auto* row = new QPushButton(chinese ? page.zh : page.en, body);
        row->setObjectName(QStringLiteral("SettingsPageRow"));
        row->setProperty("settingsRoute", page.route);
        row->setProperty("variant", QStringLiteral("text"));
        row->setStyleSheet(QStringLiteral("text-align: left; padding: 8px 12px;"));
        const QString route = page.route;
        // The row is also the connection's context object, so the captured pointer is not used
        // after the row is gone. The navigator is looked up on the click, since the row is not
        // inside one while the page is being built.
        QObject::connect(row, &QPushButton::clicked, row, [row, route] {
            if (auto* navigator = ui_kit::ModalNavigator::of(row))
                navigator->pushNamed(route);
        });
        column->addWidget(row);
    }
    // Takes up the spare height so that the rows stay together at the top.
    column->addStretch(1);
    return new ui_kit::AdaptiveModalScaffold(chinese ? QStringLiteral("设置")
                                                     : QStringLiteral("Settings"),
                                             body);
}

} // namespace

QCoro::Task<void> DesktopSettingsModal::show(QWidget* context,
                                             platform::ProviderContainer& container,
                                             QString initialRoute)
{
    QPointer<QWidget> guard(context);
    if (!guard)
        co_return;
    // Read once, before the wait: the factory holds the flag by value, so pages pushed later keep
    // the language the modal opened with.
    const AppLocalizations* texts = AppLocalizations::of(context);
    const bool chinese = texts != nullptr && texts->isChinese();
    auto factory = [chinese](const ui_kit::ModalRouteSettings& settings) -> QWidget* {
        if (settings.name == kRootPage)
            return buildRootPage(chinese);
        for (const SettingsPageTitle& page : settingsPageTitles()) {
            if (page.route == settings.name)
                return buildNotAvailablePage(chinese ? page.zh : page.en, chinese);
        }
        // Reached for a route that is neither the root nor in the table, such as a mistyped
        // initialRoute.
        return nullptr;
    };
    try {
        ui_kit::AdaptiveModalOptions options;
        options.size = ui_kit::AdaptiveModalSize::large;
        (void)co_await ui_kit::AdaptiveModal::open(container, guard,
                                                   ui_kit::AppModalSurfaceId::desktopSettings,
                                                   std::move(initialRoute), factory, options);
    } catch (...) {
        platform::Logging::logFailure(lcDesktopSettings(), QStringLiteral("打开设置失败: "),
                                      std::current_exception(),
                                      platform::Logging::captureStackTrace());
    }
}

} // namespace mirt::shell
