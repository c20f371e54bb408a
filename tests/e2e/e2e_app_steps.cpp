#include "e2e_app_steps.h"

#include "e2e_driver.h"
#include "main_window.h"
#include "shell/home_navigation_drawer.h"

#include <algorithm>

void openProperties(E2eDriver& driver)
{
    const auto info = driver.visible<QWidget>(
        [](QWidget* w) { return w->objectName() == QLatin1String("NoteDetailProperties"); });
    if (info.isEmpty())
        driver.press(QKeySequence(QStringLiteral("Ctrl+Shift+I")));
    else
        driver.click(info.first());
}

bool navigationHidden(E2eDriver& driver)
{
    if (driver.variant().narrow()) {
        const auto drawers = driver.window().findChildren<mirt::shell::HomeNavigationDrawer*>();
        return std::none_of(drawers.begin(), drawers.end(), [](auto* d) {
            return d->isVisible() && d->isOpen() && d->progress() >= 1.0;
        });
    }
    return driver
        .visible<QWidget>([](QWidget* w) { return w->objectName() == QLatin1String("AppDirKey"); })
        .isEmpty();
}
