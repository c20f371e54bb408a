// The theme switched live on the settings' theme page, light to dark and to the system's look,
// while a note is open with its live preview and properties beside it (a wide window) or from
// the home list (a narrow one); every widget's own colours, its icons and the preview page's
// colour class are checked against the scheme in force, then again after a restart. Before
// that, a switch there and back with the note open in the editor: its plain text is drawn in
// the text colour of the look in force, readable on the editor's background (a narrow window
// opens the note again from its list, whose new-note button takes the look's primary colour).
// After the restart, in both looks: an icon button, a note list row and a settings row given
// the keyboard's focus stand out from their neighbours.
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "editor_engine/view/code_field.h"
#include "main_window.h"
#include "notes/note_list_model.h"
#include "notes/note_list_view.h"
#include "platform/provider_container.h"
#include "preview/note_preview_screen.h"
#include "preview/preview_web_content.h"
#include "preview/preview_web_page.h"
#include "preview/preview_web_view.h"
#include "theme_audit.h"
#include "ui_kit/app_theme_notifier.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QListView>
#include <QToolButton>
#include <QTest>
#include <QWebEnginePage>
#include <algorithm>
#include <cmath>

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

// WCAG contrast between two opaque colours.
double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& colour) {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
               0.0722 * channel(colour.blueF());
    };
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// The open note's second line, plain text, as the editor draws it: its commonest pixel is the
// background and the pixel farthest from that is the ink. The ink must be the text colour of
// the scheme in force and readable on the background.
void checkNoteText(E2eDriver& driver, const QString& when)
{
    driver.waitFor(
        [&] {
            return driver.window().findChild<QWidget*>(QStringLiteral("ThemeFadeSnapshot")) ==
                   nullptr;
        },
        QStringLiteral("the theme's cross-fade to end"));
    auto* field = driver.find<mirt::engine::CodeField>(
        [](mirt::engine::CodeField* candidate) {
            for (QWidget* up = candidate; up != nullptr; up = up->parentWidget())
                if (up->objectName() == QStringLiteral("note-editor-code-root"))
                    return true;
            return false;
        },
        QStringLiteral("the note's editor"));
    E2eDriver::settle(300);
    field->flushFrame();
    const auto line = field->layout().findDisplayParagraphByLineIndex(1);
    E2E_CHECK(line.has_value(), when + QStringLiteral(": the note's second line is shown"));
    const QImage shot = field->viewport()->grab().toImage();
    const QPointF top = line->offset - field->scroller().paintOffset();
    const int fromY = std::max(0, int(top.y()));
    const int toY = std::min(shot.height(), int(top.y() + line->height()));
    QHash<QRgb, int> counts;
    for (int y = fromY; y < toY; ++y)
        for (int x = 0; x < shot.width(); ++x)
            ++counts[shot.pixel(x, y) | 0xFF000000u];
    E2E_CHECK(!counts.isEmpty(), when + QStringLiteral(": the second line has pixels"));
    QRgb background = counts.constBegin().key();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    const auto distance = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
               std::abs(qBlue(a) - qBlue(b));
    };
    QRgb ink = background;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (distance(it.key(), background) > distance(ink, background))
            ink = it.key();
    const QColor text = themeIsDark(driver) ? AppColorScheme::dark().onSurface
                                            : AppColorScheme::light().onSurface;
    const double contrast = contrastRatio(QColor(ink), QColor(background));
    const QString seen = QStringLiteral("%1: text %2 on %3 (contrast %4), the look's text colour %5")
                             .arg(when, QColor(ink).name(), QColor(background).name())
                             .arg(contrast, 0, 'f', 1)
                             .arg(text.name());
    E2E_CHECK(distance(ink, text.rgb()) <= 48, seen);
    E2E_CHECK(contrast >= 4.5, seen);
}

// How many pixels differ clearly between two pictures of controls of one size (a focus mark
// changes a line of them at least); a faint wash does not count.
int clearlyDifferingPixels(const QImage& a, const QImage& b)
{
    const int width = std::min(a.width(), b.width());
    const int height = std::min(a.height(), b.height());
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                    std::abs(qBlue(p) - qBlue(q)) >= 60)
                ++differing;
        }
    return differing;
}

// What the window shows of `rect` of `widget` (its whole rectangle when empty): the picture a
// user sees, backgrounds and what lies above included.
QImage shownPicture(QWidget* widget, QRect rect = {})
{
    if (rect.isEmpty())
        rect = widget->rect();
    QWidget* top = widget->window();
    return top->grab(QRect(widget->mapTo(top, rect.topLeft()), rect.size())).toImage();
}

// Gives `focused` the keyboard as Tab does and checks by their pictures that it now stands out
// from its neighbour: `grabFocused` and `grabNeighbour` take the two pictures.
void checkFocusStandsOut(E2eDriver& driver, QWidget* focused,
                         const std::function<QImage()>& grabFocused,
                         const std::function<QImage()>& grabNeighbour, const QString& what)
{
    // Unfocused first (keys typed before may have left the keyboard on it).
    if (focused->hasFocus()) {
        focused->clearFocus();
        E2eDriver::settle(200);
    }
    // What tells them apart besides the focus (their texts, their icons) counts before too.
    const int before = clearlyDifferingPixels(grabFocused(), grabNeighbour());
    focused->setFocus(Qt::TabFocusReason);
    driver.waitFor([&] { return focused->hasFocus(); }, what + QStringLiteral(" to take the keys"));
    E2eDriver::settle(300);
    const QImage mark = grabFocused();
    const int after = clearlyDifferingPixels(mark, grabNeighbour());
    // At least a line along half its edge.
    const int needed = mark.width() + mark.height();
    if (after - before < needed)
        driver.shot(QStringLiteral("focus-unseen"));
    E2E_CHECK(after - before >= needed,
              QStringLiteral("%1 with the keyboard's focus looks like its neighbour: %2 pixels "
                             "differ clearly, %3 before, %4 needed more")
                  .arg(what)
                  .arg(after)
                  .arg(before)
                  .arg(needed));
}

// Keyboard focus is seen on an icon button, a note list row and a settings row: each, given
// the keys as Tab gives them, differs clearly from the unfocused control beside it.
void checkKeyboardFocusShows(E2eDriver& driver)
{
    driver.activate();
    // The pointer is moved off the window, so no control is drawn under it.
    QTest::mouseMove(&driver.window(),
                     QPoint(driver.window().width() - 1, driver.window().height() - 1));
    const auto alike = [](QToolButton* a, QToolButton* b) {
        return a != b && a->size() == b->size() &&
               a->isEnabled() && b->isEnabled() && !a->isChecked() && !b->isChecked() &&
               !a->underMouse() && !b->underMouse() && !b->hasFocus() &&
               (a->focusPolicy() & Qt::TabFocus);
    };
    QToolButton* button = nullptr;
    QToolButton* beside = nullptr;
    const QList<QToolButton*> buttons = driver.visible<QToolButton>(
        [](QToolButton* b) { return b->text().isEmpty() && !b->icon().isNull(); });
    for (QToolButton* a : buttons)
        for (QToolButton* b : buttons)
            if (button == nullptr && alike(a, b)) {
                button = a;
                beside = b;
            }
    QStringList seen;
    for (QToolButton* b : buttons)
        seen << QStringLiteral("%1 %2x%3 policy %4 parent %5")
                    .arg(b->objectName()).arg(b->width()).arg(b->height())
                    .arg(int(b->focusPolicy())).arg(b->parentWidget()->objectName());
    E2E_CHECK(button != nullptr, QStringLiteral("two icon buttons side by side: ") + seen.join(QStringLiteral("; ")));
    checkFocusStandsOut(
        driver, button, [&] { return shownPicture(button); },
        [&] { return shownPicture(beside); },
        QStringLiteral("the icon button \"%1\"").arg(button->toolTip()));

    // Two rows of the note list; the one the keyboard is on shows it.
    auto* list = driver.find<mirt::notes::NoteListView>({}, QStringLiteral("the note list"));
    QListView* rows = list->listView();
    driver.waitFor([&] { return list->model()->noteCount() >= 3; }, QStringLiteral("three notes"));
    const auto rowPicture = [&](int row) {
        return shownPicture(rows->viewport(), rows->visualRect(list->model()->index(row)));
    };
    list->setKeyboardHighlight(1);
    checkFocusStandsOut(
        driver, rows, [&] { return rowPicture(1); }, [&] { return rowPicture(2); },
        QStringLiteral("the note list's second row"));

    // Two rows of the settings of one size, neither holding the keys yet.
    driver.activate();
    driver.pressOnWindow(QKeySequence(QStringLiteral("Ctrl+,")));
    driver.findText(QStringLiteral("Theme"));
    driver.settle(600);
    const QList<QWidget*> tiles = driver.visible<QWidget>([](QWidget* w) {
        return w->objectName() == QLatin1String("SettingsListTile") && w->isEnabled() &&
               !w->hasFocus();
    });
    QWidget* tile = nullptr;
    QWidget* next = nullptr;
    for (qsizetype i = 0; i + 1 < tiles.size() && tile == nullptr; ++i)
        if (tiles[i]->parentWidget() == tiles[i + 1]->parentWidget() &&
            tiles[i]->size() == tiles[i + 1]->size()) {
            tile = tiles[i];
            next = tiles[i + 1];
        }
    E2E_CHECK(tile != nullptr, "two settings rows of one size");
    checkFocusStandsOut(
        driver, tile, [&] { return shownPicture(tile); },
        [&] { return shownPicture(next); },
        QStringLiteral("the settings row \"%1\"").arg(tile->accessibleName()));
    driver.shot(QStringLiteral("focused-row"));
    leaveSettings(driver);
}

// Switches to `label` from the open note and comes back to it: a wide window's settings close
// over it; a narrow window's settings replace its page, so the note is opened from the list.
void switchWithTheNoteOpen(E2eDriver& driver, const QString& label, bool dark)
{
    openThemePage(driver);
    chooseTheme(driver, label);
    driver.waitFor([&] { return themeIsDark(driver) == dark; }, QStringLiteral("the look ") + label);
    leaveSettings(driver);
    if (driver.variant().narrow()) {
        waitForNoteRow(driver);
        // The list's new-note button, filled with the primary colour of the look in force.
        QWidget* fab = driver.findByName(QStringLiteral("note-list-new-note-fab"));
        const QColor fill = fab->grab().toImage().pixelColor(6, fab->height() / 2);
        const QColor primary = dark ? AppColorScheme::dark().primary : AppColorScheme::light().primary;
        E2E_CHECK(fill.rgb() == primary.rgb(),
                  QStringLiteral("the new-note button after choosing %1: %2, the look's primary %3")
                      .arg(label, fill.name(), primary.name()));
        clickNoteRow(driver, 0);
    }
    checkNoteText(driver, QStringLiteral("the note after choosing ") + label);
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
    checkNoteText(driver, QStringLiteral("the open note at start"));
    switchWithTheNoteOpen(driver, other, !driver.variant().dark);
    switchWithTheNoteOpen(driver, driver.variant().dark ? QStringLiteral("Dark theme")
                                                        : QStringLiteral("Light theme"),
                          driver.variant().dark);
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

    // Keyboard focus shows in this look and, after a live switch, in the other: two more notes
    // give the list rows that are not open.
    for (int i = 0; i < 2; ++i) {
        newNote(driver);
        driver.type(QStringLiteral("focus %1").arg(i));
        if (driver.variant().narrow()) {
            driver.press(Qt::Key_Escape);
            waitForNoteRow(driver);
        }
    }
    checkKeyboardFocusShows(driver);
    openThemePage(driver);
    chooseTheme(driver, driver.variant().dark ? QStringLiteral("Dark theme")
                                              : QStringLiteral("Light theme"));
    driver.waitFor([&] { return themeIsDark(driver) == driver.variant().dark; },
                   QStringLiteral("the run's own look"));
    leaveSettings(driver);
    checkKeyboardFocusShows(driver);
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
