// Renders every gallery scene at two window widths in both brightnesses:
//     ui_kit_gallery [output folder]   (default /tmp/ui_kit_gallery)
#include "gallery_scenes.h"
#include "ui_kit/app_style.h"
#include "ui_kit/desktop_compact_theme_apply.h"
#include "ui_kit/desktop_compact_typography.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPixmap>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

using namespace mirt::ui_kit;

// Writes 20 pictures: five scenes at two widths in two brightnesses. The style is applied at the
// start of each brightness pass, before any window of that pass is built, because the builders
// copy theme colours into their widgets.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/ui_kit_gallery");
    QDir().mkpath(folder);
    QTextStream out(stdout);
    for (const AppBrightness brightness : {AppBrightness::light, AppBrightness::dark}) {
        AppStyle::apply(DesktopCompactThemeApply::applyIfNeeded(
            AppTheme::base(brightness), DesktopCompactTypography::userScaleForTextSize(14)));
        for (const int width : {1000, 390}) {
            for (const mirt::gallery::GalleryScene& scene : mirt::gallery::galleryScenes()) {
                // A new window for each picture, destroyed with its children at the end of the
                // round, so no scene sees what another has left behind.
                QWidget window;
                // Has to come before build(), since some builders read the page's width to choose
                // their layout.
                window.resize(width, 640);
                window.setAutoFillBackground(true);
                scene.build(&window);
                window.show();
                // Let queued set-up, layouts and animations settle before the grab.
                QEventLoop settle;
                QTimer::singleShot(400, &settle, &QEventLoop::quit);
                settle.exec();
                // The first picture, for example, is controls-1000-light.png.
                const QString file =
                    QStringLiteral("%1/%2-%3-%4.png")
                        .arg(folder, scene.name, QString::number(width),
                             brightness == AppBrightness::dark ? QStringLiteral("dark")
                                                               : QStringLiteral("light"));
                window.grab().save(file);
                out << file << '\n';
            }
        }
    }
    return 0;
}
