// Every text of the main window follows a live language switch: the real window in a private
// home, opened on the home, an editor with its properties and preview, the settings and the
// publish list, walked widget by widget after each switch.
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "editor_engine/view/code_field.h"
#include "main_window.h"
#include "other_language_texts.h"
#include "platform/provider_container.h"
#include "shell/app_engine_view.h"
#include "shell/locale_notifier.h"

#include <QApplication>
#include <QKeySequence>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every widget in sight, as a user reads the window; hidden panels set their texts when they
// show.
QStringList otherLanguage(bool chinese)
{
    QApplication::processEvents();
    QTest::qWait(300);
    return otherLanguageTexts(shownTexts(true), chinese);
}

// Fails with every text of the other language, one a line.
#define expectOnly(chinese)                                                                        \
    do {                                                                                           \
        const QStringList other = otherLanguage(chinese);                                          \
        for (const QString& line : other)                                                          \
            qWarning().noquote() << line;                                                          \
        QVERIFY2(other.isEmpty(), qPrintable(other.join(QLatin1Char('\n'))));                     \
    } while (false)

void switchTo(E2eDriver& driver, const QString& tag)
{
    driver.container()->read(mirt::shell::localeProvider).setLocale(
        mirt::shell::AppLocale::fromLanguageTag(tag));
    E2eDriver::settle(400);
}


// Opens the properties and the preview beside the note unless they are open already.
void showPanels(E2eDriver& driver, QWidget* field)
{
    const auto shown = [&](const char* name) {
        return !driver.visible<QWidget>([name](QWidget* w) {
                          return w->objectName() == QLatin1String(name);
                      }).isEmpty();
    };
    if (!shown("note_editor_properties"))
        openProperties(driver);
    (void)driver.findByName(QStringLiteral("note_editor_properties"));
    if (!shown("NotePreviewTitle")) {
        driver.focus(field);
        driver.press(QKeySequence(QStringLiteral("Ctrl+Shift+V")));
    }
    (void)driver.findByName(QStringLiteral("NotePreviewTitle"));
}

} // namespace

class LanguageTest final : public QObject {
    Q_OBJECT
private slots:
    void everyTextFollowsALiveSwitch()
    {
        E2eDriver driver(QStringLiteral("language"), E2eVariant{}, {});
        driver.launch();
        driver.activate();
        mirt::engine::CodeField* field = newNote(driver);
        driver.type(QStringLiteral("# 2024\n\n1 2 3"));
        driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
        showPanels(driver, field);
        expectOnly(false);

        // Switched where a user does it: with the settings open over the window.
        driver.pressOnWindow(QKeySequence(QStringLiteral("Ctrl+,")));
        driver.findText(QStringLiteral("Language"));
        switchTo(driver, QStringLiteral("zh-CN"));
        driver.findText(QStringLiteral("语言"));
        expectOnly(true);

        driver.press(Qt::Key_Escape);
        driver.click(driver.findByName(QStringLiteral("ListTabPublish")));
        E2eDriver::settle(500);
        expectOnly(true);

        switchTo(driver, QStringLiteral("en"));
        expectOnly(false);
        driver.click(driver.findByName(QStringLiteral("ListTabNotes")));
        driver.pressOnWindow(QKeySequence(QStringLiteral("Ctrl+,")));
        driver.findText(QStringLiteral("Language"));
        expectOnly(false);
        driver.press(Qt::Key_Escape);
        driver.close();
    }
};

int main(int argc, char** argv)
{
    // A home of its own, in an English system: the program stores and reads only there.
    QTemporaryDir home;
    const auto at = [&](const char* sub) { return (home.path() + QLatin1String(sub)).toUtf8(); };
    qputenv("HOME", at("/home"));
    qputenv("XDG_CONFIG_HOME", at("/home/.config"));
    qputenv("XDG_DATA_HOME", at("/home/.local/share"));
    qputenv("XDG_CACHE_HOME", at("/home/.cache"));
    qputenv("MIRT_CONFIG_DIR", at("/config"));
    qputenv("MIRT_DOCUMENTS_ROOT", at("/documents"));
    qputenv("LC_ALL", "en_US.UTF-8");
    qputenv("LANGUAGE", "en_US");
    mirt::shell::AppEngineView::prepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MirtNote"));
    LanguageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "language_test.moc"
