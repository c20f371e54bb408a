// The theme switched live on the settings' theme page, light to dark and to the system's look,
// while a note is open with its live preview and properties beside it (a wide window) or from
// the home list (a narrow one); every widget's own colours, its icons and the preview page's
// colour class are checked against the scheme in force, then again after a restart.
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
#include "preview/preview_web_page.h"
#include "preview/preview_web_view.h"
#include "theme_audit.h"
#include "ui_kit/app_theme_notifier.h"

#include <QApplication>
#include <QTest>
#include <QWebEnginePage>

namespace {

using mirt::ui_kit::AppColorScheme;

bool themeIsDark(E2eDriver& driver)
{
    return driver.container()->read(mirt::ui_kit::appThemeProvider).state().isDark();
}

// Every widget of the window and of the visible overlays shows the scheme in force: no colour
// of the other is left in a palette, a style sheet or an icon, and an open preview page carries
// the class of the brightness.
void checkLook(E2eDriver& driver, const QString& when)
{
    // The picture of the old look that fades out above the window goes first.
    driver.waitFor(
        [&] {
            return driver.window().findChild<QWidget*>(QStringLiteral("ThemeFadeSnapshot")) ==
                   nullptr;
        },
        QStringLiteral("the theme's cross-fade to end"));
    E2eDriver::settle(300);
    const bool dark = themeIsDark(driver);
    const AppColorScheme current = dark ? AppColorScheme::dark() : AppColorScheme::light();
    const AppColorScheme other = dark ? AppColorScheme::light() : AppColorScheme::dark();
    QStringList stale;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            stale += mirt::test::staleSchemeColours(top, current, other);
    E2E_CHECK(stale.isEmpty(), when + QStringLiteral(": ") + stale.join(QStringLiteral("; ")));

    const QString expected = dark ? QStringLiteral("dark") : QStringLiteral("light");
    for (auto* screen : driver.visible<mirt::preview::NotePreviewScreen>()) {
        if (!screen->webContent() || !screen->webContent()->page())
            continue;
        QWebEnginePage* page = screen->webContent()->page();
        driver.waitFor(
            [&] {
                return driver.evaluate(page, QStringLiteral("document.documentElement.className"))
                           .toString() == expected;
            },
            when + QStringLiteral(": the open preview page to take the class ") + expected);
    }
}

// Waits for the note list to show the note (rows are drawn, not labels).
void waitForNoteRow(E2eDriver& driver)
{
    driver.waitFor(
        [&] {
            try {
                return noteRowRect(driver, 0).isValid();
            } catch (const E2eFailure&) {
                return false;
            }
        },
        QStringLiteral("the note in the list"));
}

// Opens the settings' theme page: the modal over a wide window, the settings' pages of a
// narrow one.
void openThemePage(E2eDriver& driver)
{
    driver.activate();
    driver.pressOnWindow(QKeySequence(QStringLiteral("Ctrl+,")));
    QWidget* row = driver.findText(QStringLiteral("Theme"));
    driver.settle(600);
    driver.scrollIntoView(row);
    driver.click(row);
    driver.findText(QStringLiteral("Dark theme"));
    driver.settle(400);
}

void chooseTheme(E2eDriver& driver, const QString& label)
{
    QWidget* choice = driver.findText(label);
    driver.click(choice, QPoint(24, choice->height() / 2));
}

void leaveSettings(E2eDriver& driver)
{
    for (int i = 0; i < 4 && driver.showsText(QStringLiteral("Dark theme")); ++i) {
        driver.press(Qt::Key_Escape);
        E2eDriver::settle(500);
    }
    for (int i = 0; i < 4 && driver.showsText(QStringLiteral("Language")); ++i) {
        driver.press(Qt::Key_Escape);
        E2eDriver::settle(500);
    }
    E2E_CHECK(!driver.showsText(QStringLiteral("Language")), "Escape closes the settings");
}

// A note with Chinese and English text, its live preview and its properties beside it; a
// narrow window shows the note's preview page.
void openNoteWithPanels(E2eDriver& driver)
{
    const bool narrow = driver.variant().narrow();
    mirt::engine::CodeField* field = driver.editor();
    driver.focus(field);
    if (!narrow)
        openProperties(driver);
    driver.focus(field);
    driver.press(QKeySequence(narrow ? QStringLiteral("Ctrl+Shift+R") : QStringLiteral("Ctrl+Shift+V")));
    auto* preview = driver.find<mirt::preview::NotePreviewScreen>(
        [](auto*) { return true; }, QStringLiteral("the preview"), 30000);
    driver.waitFor([&] { return preview->webContent() && preview->webContent()->page(); },
                   QStringLiteral("the preview page"));
    driver.waitFor(
        [&] {
            return driver
                .evaluate(preview->webContent()->page(),
                          QStringLiteral("document.body ? document.body.innerText : ''"))
                .toString()
                .contains(QStringLiteral("正文"));
        },
        QStringLiteral("the preview's text"), 20000);
}

} // namespace

E2E_STAGE("theme_live_switch")
{
    const bool narrow = driver.variant().narrow();
    const QString other = driver.variant().dark ? QStringLiteral("Light theme")
                                                : QStringLiteral("Dark theme");
    driver.launch();
    newNote(driver);
    driver.type(QStringLiteral("# 主题笔记\n正文 body text"));
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    driver.settle(600);
    if (narrow) {
        // Back to the list, where a narrow window's settings open from.
        driver.press(Qt::Key_Escape);
        waitForNoteRow(driver);
    } else {
        openNoteWithPanels(driver);
    }
    checkLook(driver, QStringLiteral("at start"));

    openThemePage(driver);
    chooseTheme(driver, other);
    driver.waitFor([&] { return themeIsDark(driver) != driver.variant().dark; },
                   QStringLiteral("the other theme"));
    checkLook(driver, QStringLiteral("after switching to the other theme"));
    driver.shot(QStringLiteral("switched"));
    chooseTheme(driver, QStringLiteral("Follow system"));
    E2eDriver::settle(400);
    checkLook(driver, QStringLiteral("after following the system"));
    chooseTheme(driver, other);
    checkLook(driver, QStringLiteral("after switching back"));
    leaveSettings(driver);
    checkLook(driver, QStringLiteral("with the settings closed"));
    if (narrow) {
        // The note's page, its preview built in the new look.
        waitForNoteRow(driver);
        clickNoteRow(driver, 0);
        openNoteWithPanels(driver);
        checkLook(driver, QStringLiteral("the note opened after the switch"));
    }
    driver.shot(QStringLiteral("after"));
}

// Started again with the look chosen before (the stored mode is kept): built in it, the
// screens show nothing of the other.
E2E_STAGE("theme_after_restart")
{
    E2eDriver::LaunchOptions options;
    options.keepStoredTheme = true;
    driver.launch(options);
    E2E_CHECK(themeIsDark(driver) != driver.variant().dark, "the look chosen before is kept");
    // The last session's note comes back, with the panels a wide window had open.
    (void)driver.editor(30000);
    E2eDriver::settle(1500);
    checkLook(driver, QStringLiteral("after a restart"));
    driver.shot(QStringLiteral("restarted"));
}

class ThemeSwitchScenario final : public QObject {
    Q_OBJECT
private slots:
    void themeSwitchedLiveAndAfterARestart()
    {
        E2eHome home;
        E2E_RUN(home, QStringLiteral("theme_live_switch"));
        E2E_RUN(home, QStringLiteral("theme_after_restart"));
    }
};

E2E_REGISTER_SCENARIO(ThemeSwitchScenario)
#include "theme_switch_scenario.moc"
