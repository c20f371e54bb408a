/*
 * Takes a snapshot of the system language and primary screen size, keeping the struct's defaults
 * when there is no GUI application or screen.
 */
#include "analytics/device_info_data.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

namespace mirt::analytics {

DeviceInfoData DeviceInfoData::gather()
{
    DeviceInfoData info;
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const QScreen* screen = app != nullptr ? QGuiApplication::primaryScreen() : nullptr;
    if (screen == nullptr) {
        return info;
    }
    const QLocale locale = QLocale::system();
    info.language = locale.name();
    // QScreen::size() is in device-independent pixels: 1280x720 at a ratio of 2 gives "2560x1440".
    const QSizeF physical = QSizeF(screen->size()) * screen->devicePixelRatio();
    info.screen = QStringLiteral("%1x%2").arg(int(physical.width())).arg(int(physical.height()));
    return info;
}

} // namespace mirt::analytics
