// Full-page screenshot: a short note and, after a restart, a long one are captured from the
// preview's More Actions (beside the editor in a wide window, the preview page in a narrow
// one). The save dialog opens in the pictures folder, then in the folder last saved to; the
// saved pictures are as wide as the page, the long one taller and joined from tiles, with the
// page's background in the corner and text from top to bottom.
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "editor_engine/view/code_field.h"
#include "main_window.h"
#include "platform/provider_container.h"
#include "preview/note_preview_screen.h"
#include "preview/preview_web_content.h"
#include "preview/saved_file_notice.h"
#include "shell/desktop_layout_notifier.h"

#include <QColor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QWebEnginePage>
#include <algorithm>
#include <cstdlib>

using mirt::preview::NotePreviewScreen;

namespace {

QString longNote()
{
    QString text = QStringLiteral("# Long note\n\n");
    for (int line = 1; line <= 80; ++line)
        text += QStringLiteral("Line %1 of a note long enough for several tiles.\n\n").arg(line);
    return text + QStringLiteral("The end.\n");
}

// A new note with `text`, saved, and its preview showing `last` (its last words).
NotePreviewScreen* previewNewNote(E2eDriver& driver, const QString& text, const QString& last)
{
    mirt::engine::CodeField* field = newNote(driver);
    driver.paste(text);
    driver.focus(field);
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    driver.settle(500);
    NotePreviewScreen* screen = nullptr;
    if (!driver.variant().narrow()) {
        // The panel beside the editor; a restart brings it back open.
        if (!driver.container()->read(mirt::shell::desktopLayoutProvider).state().isPreviewOpen) {
            driver.focus(field);
            driver.press(QKeySequence(QStringLiteral("Ctrl+Shift+V")));
        }
        screen = driver.find<NotePreviewScreen>([](NotePreviewScreen* s) { return s->args().isEditorAttached; },
                                                QStringLiteral("the live preview"), 30000);
    } else {
        driver.click(driver.findButton(QStringLiteral("Preview")));
        screen = driver.find<NotePreviewScreen>({}, QStringLiteral("the note's preview page"), 30000);
    }
    driver.waitFor([&] { return screen->webContent() && screen->webContent()->page(); },
                   QStringLiteral("the preview page"));
    QWebEnginePage* page = screen->webContent()->page();
    driver.waitFor(
        [&] {
            return driver.evaluate(page, QStringLiteral("document.body ? document.body.innerText : ''"))
                .toString()
                .contains(last);
        },
        QStringLiteral("the preview to show \"%1\"").arg(last), 20000);
    return screen;
}

// The page's width in device pixels, as the preview measures it for the capture.
int pageWidthInPixels(E2eDriver& driver, NotePreviewScreen* screen)
{
    const QJsonObject size =
        QJsonDocument::fromJson(
            driver
                .evaluate(screen->webContent()->page(),
                          QStringLiteral("JSON.stringify({w: Math.max(document.body.scrollWidth, "
                                         "document.documentElement.scrollWidth, document.body.offsetWidth, "
                                         "document.documentElement.offsetWidth), r: window.devicePixelRatio})"))
                .toString()
                .toUtf8())
            .object();
    return qRound(size.value(QStringLiteral("w")).toInt() * size.value(QStringLiteral("r")).toDouble(1));
}

// Takes the screenshot, checks the folder the save dialog opens in and saves to `target`.
void captureAndSave(E2eDriver& driver, NotePreviewScreen* screen, const QString& expectedFolder,
                    const QString& target)
{
    driver.click(screen->moreButton());
    driver.settle(300);
    driver.click(driver.findText(QStringLiteral("Screenshot")));
    auto* dialog = driver.find<QFileDialog>({}, QStringLiteral("the save dialog"), 90000);
    driver.shot(QStringLiteral("save-dialog-") + QFileInfo(target).baseName());
    E2E_CHECK(QDir::cleanPath(dialog->directory().absolutePath()) == QDir::cleanPath(expectedFolder),
              QStringLiteral("the save dialog opens in %1, not %2")
                  .arg(expectedFolder, dialog->directory().absolutePath()));
    driver.answerFileDialog(target);
    driver.waitFor([&] { return QFileInfo(target).size() > 0; }, QStringLiteral("the saved picture"));
    driver.waitFor([&] { return mirt::preview::SavedFileNotice::current(&driver.window()) != nullptr; },
                   QStringLiteral("the saved-file notice"));
    driver.waitFor([&] { return !screen->isCapturingScreenshot(); },
                   QStringLiteral("the screenshot to finish"));
    driver.shot(QStringLiteral("saved-") + QFileInfo(target).baseName());
}

// Whether a pixel stands out from the background as text does.
bool isInk(QRgb pixel, QRgb background)
{
    return std::abs(qGray(pixel) - qGray(background)) > 80;
}

// The picture at `path`: as wide as the page, the theme's background in its corner and text
// in each of `inkAt` (fractions of its height, each the middle of a band a tenth as high).
QImage checkPicture(E2eDriver& driver, const QString& path, int pageWidth, const QList<double>& inkAt)
{
    const QImage picture(path);
    E2E_CHECK(!picture.isNull(), QStringLiteral("%1 is a picture").arg(path));
    E2E_CHECK(std::abs(picture.width() - pageWidth) <= 2,
              QStringLiteral("the picture is %1 wide like the page (%2)").arg(picture.width()).arg(pageWidth));
    const QRgb corner = picture.pixel(2, 2);
    E2E_CHECK(driver.variant().dark ? qGray(corner) < 90 : qGray(corner) > 200,
              QStringLiteral("the corner has the %1 page's background: %2")
                  .arg(driver.variant().dark ? QStringLiteral("dark") : QStringLiteral("light"),
                       QColor(corner).name()));
    for (const double at : inkAt) {
        const int top = std::max(0, int((at - 0.05) * picture.height()));
        const int bottom = std::min(picture.height(), int((at + 0.05) * picture.height()) + 1);
        int ink = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < picture.width(); ++x)
                ink += isInk(picture.pixel(x, y), corner) ? 1 : 0;
        E2E_CHECK(ink > 30, QStringLiteral("text in the band at %1 of %2 (rows %3-%4): %5 pixels")
                                .arg(at)
                                .arg(path)
                                .arg(top)
                                .arg(bottom)
                                .arg(ink));
    }
    return picture;
}

} // namespace

E2E_STAGE("screenshot_short")
{
    const QString out = driver.arguments().value(0);
    driver.launch();
    driver.activate();
    NotePreviewScreen* screen =
        previewNewNote(driver, QStringLiteral("# Short note\n\nOne line of text.\n"), QStringLiteral("One line"));
    const int width = pageWidthInPixels(driver, screen);
    const QString target = QDir(out).filePath(QStringLiteral("short.png"));
    captureAndSave(driver, screen, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), target);
    const QImage picture = checkPicture(driver, target, width, {0.2});
    E2E_CHECK(picture.height() < 2048, QStringLiteral("one tile: %1 high").arg(picture.height()));
}

E2E_STAGE("screenshot_long")
{
    const QString out = driver.arguments().value(0);
    driver.launch();
    driver.activate();
    NotePreviewScreen* screen = previewNewNote(driver, longNote(), QStringLiteral("The end."));
    const int width = pageWidthInPixels(driver, screen);
    // The folder of the last save, remembered over the restart.
    const QString target = QDir(out).filePath(QStringLiteral("long.jpg"));
    captureAndSave(driver, screen, out, target);
    const QImage picture = checkPicture(driver, target, width, {0.05, 0.5, 0.93});
    const QImage shortPicture(QDir(out).filePath(QStringLiteral("short.png")));
    E2E_CHECK(picture.height() > 2048 && picture.height() > shortPicture.height(),
              QStringLiteral("the long note's picture (%1 high) is joined from tiles and taller than the "
                             "short one's (%2)")
                  .arg(picture.height())
                  .arg(shortPicture.height()));
}

class ScreenshotScenario final : public QObject {
    Q_OBJECT
private slots:
    void shortAndLongNotesAreCapturedAndSaved()
    {
        E2eHome home;
        QVERIFY(QDir().mkpath(home.path(QStringLiteral("home/Pictures"))));
        const QString out = home.path(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        E2E_RUN(home, QStringLiteral("screenshot_short"), {out});
        E2E_RUN(home, QStringLiteral("screenshot_long"), {out});
    }
};

E2E_REGISTER_SCENARIO(ScreenshotScenario)
#include "screenshot_scenario.moc"
