// A font from a catalogue on this machine: listed, downloaded, checked, installed and chosen,
// and the interface drawn with it.
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "editor/note_editor_save_button.h"
#include "editor_engine/view/code_field.h"
#include "font_test_support.h"
#include "fonts/font_paths.h"
#include "preview/note_preview_screen.h"
#include "preview/preview_web_content.h"
#include "preview/preview_web_page.h"
#include "preview/preview_web_view.h"
#include "theme_audit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <QWebEnginePage>

using mirt::testing::LoopbackMirror;
using mirt::testing::MirrorReply;

namespace {

// Takes a font from a local catalogue through the interface and checks where it ends up being
// drawn. Each test slot starts a loopback mirror that serves a one-font catalogue and its archive,
// then runs one stage on its own home with MIRT_FONT_HOSTS set to that mirror. The stages work the
// settings by keyboard and mouse: one installs the font and follows it into editor and preview,
// one deletes it while chosen, one meets a bad checksum. The id ties both sides together, since it
// names the archive, the catalogue entry and the family the stages look for.
const QString kFontId = QStringLiteral("E2eSerif");
// Differs from the id on purpose of lookup: buttons are found by this name, while font families
// are compared with kFontId.
const QString kFontName = QStringLiteral("E2E Serif");
const QString kCataloguePath = QStringLiteral("/fonts/fonts-index.json");

// Digest, size and download are all taken from this one cached array, so they describe the same
// bytes. It is empty when the face is not on this machine, which each slot rules out before using
// it.
QByteArray fontArchive()
{
    // Runs on the first call only; an empty result is kept as well, so a missing face is not
    // looked for again.
    static const QByteArray archive = [] {
        QFile face(QStringLiteral("/usr/share/fonts/truetype/paratype/PTF55F.ttf"));
        if (!face.open(QIODevice::ReadOnly))
            return QByteArray();
        return mirt::testing::makeZip({{kFontId + QStringLiteral("-Regular.ttf"), face.readAll()}});
    }();
    return archive;
}

// A catalogue of one font and its archive; `wrongDigest` declares another archive's checksum.
LoopbackMirror::Script catalogue(const LoopbackMirror& mirror, bool wrongDigest = false)
{
    // The mirror is held by reference and asked for its address when a request comes in, so it
    // must outlive the script. The slots meet this by setting the script on that same mirror.
    return [&mirror, wrongDigest](const QByteArray&, const QString& path) {
        if (path == kCataloguePath) {
            const QByteArray archive = fontArchive();
            // With `wrongDigest` one extra byte is hashed, which gives a well-formed SHA-256 that
            // cannot match the archive. The size stays that of the real archive, so the checksum
            // is the only thing wrong with the entry.
            const QJsonObject item{
                {QStringLiteral("id"), kFontId},
                {QStringLiteral("name"), kFontName},
                {QStringLiteral("version"), QStringLiteral("1")},
                {QStringLiteral("download_urls"),
                 QJsonArray{mirror.address(QStringLiteral("/") + kFontId + QStringLiteral(".zip"))}},
                {QStringLiteral("sha256"),
                 QString::fromLatin1(QCryptographicHash::hash(wrongDigest ? archive + "x" : archive,
                                                              QCryptographicHash::Sha256)
                                         .toHex())},
                {QStringLiteral("size"), archive.size()},
            };
            return MirrorReply{
                200, QJsonDocument(QJsonObject{{QStringLiteral("items"), QJsonArray{item}}}).toJson(),
                {}};
        }
        // The same path as in download_urls above: "/E2eSerif.zip".
        if (path == QStringLiteral("/") + kFontId + QStringLiteral(".zip"))
            return MirrorReply{200, fontArchive(), {}};
        return MirrorReply{404, "missing", {}};
    };
}

void openSettings(E2eDriver& driver)
{
    driver.press(QKeySequence(QStringLiteral("Ctrl+,")));
    // The result is not needed; finding the text shows that the settings are up.
    driver.findText(QStringLiteral("Language"));
    // The modal's opening transition ends before anything in it is clicked.
    driver.settle(600);
}

void saveFontNote(E2eDriver& driver)
{
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    driver.find<mirt::editor::NoteEditorSaveButton>(
        [](auto* button) {
            // The button's `more` state is what counts as saved here.
            return button->shown() == mirt::editor::NoteEditorSaveButton::Shown::more;
        },
        QStringLiteral("the save button to show the note as saved"), 30000);
}

// Escape until the settings are gone (a routed page goes back one page at a time).
void closeFontSettings(E2eDriver& driver)
{
    // Either text means the settings are still open: the first belongs to their main page, the
    // second to the font page.
    const auto shown = [&] {
        return driver.showsText(QStringLiteral("Language")) ||
               driver.showsText(QStringLiteral("Refresh cloud fonts"));
    };
    // The state is asked before each press, so no Escape is sent once the settings are gone. From
    // the font page of a routed layout that is two presses: back to the main page, then out. The
    // limit of four ends the loop if they never close, and the check below then reports it.
    for (int i = 0; i < 4 && shown(); ++i) {
        driver.press(Qt::Key_Escape);
        E2eDriver::settle(400);
    }
    E2E_CHECK(!shown(), "Escape closes the settings");
}

} // namespace

E2E_STAGE("fonts_install_and_use")
{
    driver.launch();
    mirt::engine::CodeField* field = newNote(driver);
    // The second line is body text, which the preview script below searches for.
    driver.type(QStringLiteral("# Type\nThe quick brown fox."));
    saveFontNote(driver);

    openSettings(driver);
    driver.click(driver.findText(QStringLiteral("Font")));
    // The long wait covers fetching the catalogue, without which there is no row to download from.
    QWidget* download = driver.findByName(QStringLiteral("FontDownloadButton"), 30000);
    driver.shot(QStringLiteral("catalogue"));
    driver.click(download);
    // Requiring an enabled button makes this wait for the installation to finish.
    QAbstractButton* choice = driver.find<QAbstractButton>(
        [](QAbstractButton* b) { return b->accessibleName() == kFontName && b->isEnabled(); },
        QStringLiteral("the installed font's choice"), 30000);
    driver.click(choice);
    driver.waitFor([] { return QApplication::font().families().contains(kFontId); },
                   QStringLiteral("the interface to take the font"));
    driver.shot(QStringLiteral("chosen"));
    closeFontSettings(driver);
    // A narrow window's settings are opened from the home list: the note is opened again.
    if (driver.variant().narrow())
        clickNoteRow(driver, 0);
    // Fetched again because the pointer from before the settings may no longer be the editor on
    // screen.
    field = driver.editor();
    // The note's body text is drawn with it too, not only the interface around it.
    driver.waitFor([&] { return field->textStyle().font.families().value(0) == kFontId; },
                   QStringLiteral("the editor's body text to take the font"));
    driver.shot(QStringLiteral("in-use"));

    // And the live preview beside the editor.
    driver.focus(field);
    // Beside the editor in a wide window; a page of its own in a narrow one.
    const bool narrow = driver.variant().narrow();
    driver.press(QKeySequence(narrow ? QStringLiteral("Ctrl+Shift+R") : QStringLiteral("Ctrl+Shift+V")));
    // A wide window must show the preview attached to the editor; in a narrow one any preview
    // screen will do.
    auto* preview = driver.find<mirt::preview::NotePreviewScreen>(
        [narrow](auto* s) { return narrow || s->args().isEditorAttached; },
        QStringLiteral("the live preview"), 30000);
    // The screen can be found before its web content and page exist, so both are awaited before
    // they are dereferenced.
    driver.waitFor([&] { return preview->webContent() && preview->webContent()->page(); },
                   QStringLiteral("the preview page"));
    QWebEnginePage* page = preview->webContent()->page();
    // Gives an empty string until the note's text is in the page, so an early, still blank
    // document cannot satisfy the wait.
    const QString bodyFont = QStringLiteral(
        "document.body && document.body.innerText.includes('quick brown fox') ? "
        "getComputedStyle(document.body).fontFamily : ''");
    driver.waitFor([&] { return driver.evaluate(page, bodyFont).toString().contains(kFontId); },
                   QStringLiteral("the preview's text to take the font"), 20000);
    // The computed style only names the family, whether or not a face for it was loaded, so the
    // face is asked about separately.
    E2E_CHECK(driver.evaluate(page, QStringLiteral("document.fonts.check('16px \"%1\"')")
                                        .arg(kFontId))
                  .toBool(),
              "the preview has the font's face loaded");
    driver.shot(QStringLiteral("preview"));
}

// The chosen font deleted on the font page: the interface leaves it at once, and no widget,
// built before or after, still draws with it. While chosen, the home's own labels drew with it.
E2E_STAGE("fonts_delete_chosen")
{
    // No note is written in this stage, which is why the home can be expected to show "No notes"
    // further down.
    driver.launch();
    openSettings(driver);
    driver.click(driver.findText(QStringLiteral("Font")));
    driver.click(driver.findByName(QStringLiteral("FontDownloadButton"), 30000));
    QAbstractButton* choice = driver.find<QAbstractButton>(
        [](QAbstractButton* b) { return b->accessibleName() == kFontName && b->isEnabled(); },
        QStringLiteral("the installed font's choice"), 30000);
    driver.click(choice);
    // The font must come first in the list here, not merely be among the fallbacks.
    driver.waitFor([] { return QApplication::font().families().value(0) == kFontId; },
                   QStringLiteral("the interface to take the font"));
    // The system row shows the platform's font, whatever is chosen.
    QWidget* systemRow = driver.findByName(QStringLiteral("FontRowSystem"));
    auto* systemSample = systemRow->findChild<QLabel*>(QStringLiteral("FontRowPreview"));
    E2E_CHECK(systemSample != nullptr && systemSample->font().family() != kFontId,
              "the system row previews the system's font");
    closeFontSettings(driver);
    // Shows that the home's labels really took the font; otherwise the empty list at the end would
    // prove nothing about leaving it.
    for (const QString& text : {QStringLiteral("All Notes"), QStringLiteral("No notes")}) {
        QWidget* label = driver.findText(text);
        E2E_CHECK(label->font().family() == kFontId,
                  QStringLiteral("\"%1\" draws in %2").arg(text, label->font().family()));
    }

    openSettings(driver);
    driver.click(driver.findText(QStringLiteral("Font")));
    driver.click(driver.findByName(QStringLiteral("FontDeleteButton")));
    // The row's own delete button is excluded by its object name, so that the click lands on the
    // confirmation.
    driver.click(driver.find<QAbstractButton>(
        [](QAbstractButton* b) {
            return b->text() == QStringLiteral("Delete") && b->objectName() != QLatin1String("FontDeleteButton");
        },
        QStringLiteral("the confirmation's Delete")));
    // The family must be gone from the whole list, fallbacks included.
    driver.waitFor([] { return !QApplication::font().families().contains(kFontId); },
                   QStringLiteral("the interface to leave the deleted font"));
    driver.waitFor([&] { return driver.showsText(QStringLiteral("Font deleted")); },
                   QStringLiteral("the deletion's notice"), 20000);
    driver.shot(QStringLiteral("deleted"));
    closeFontSettings(driver);
    // Goes through every top-level widget, hidden ones included, and gathers the offenders so that
    // a failure names them.
    QStringList left;
    for (QWidget* top : QApplication::topLevelWidgets())
        left += mirt::test::widgetsDrawingFamily(top, kFontId);
    E2E_CHECK(left.isEmpty(), QStringLiteral("still drawn in the deleted font: ") +
                                  left.join(QStringLiteral("; ")));
}

// A download whose checksum does not match: the row and a notice say so, and no font file is
// left behind.
E2E_STAGE("fonts_wrong_checksum")
{
    driver.launch();
    openSettings(driver);
    driver.click(driver.findText(QStringLiteral("Font")));
    driver.click(driver.findByName(QStringLiteral("FontDownloadButton"), 30000));
    const QString why =
        QStringLiteral("The downloaded font did not match its checksum; nothing was installed.");
    // Two visible labels must carry the text, one in the row and one in the notice; either alone
    // keeps this waiting.
    driver.waitFor(
        [&] {
            return driver.visible<QLabel>([&](QLabel* l) { return l->text().contains(why); })
                       .size() >= 2;
        },
        QStringLiteral("the row and a notice to say why"), 30000);
    driver.shot(QStringLiteral("wrong-checksum"));
    // Only font files count, so anything else in the folder is ignored. A folder that was never
    // created lists as empty too, which also means nothing was installed.
    const QDir fonts(mirt::fonts::FontPaths::userFontsDir(E2eDriver::documentsRoot()));
    E2E_CHECK(fonts.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files)
                  .isEmpty(),
              "no font file installed");
}

// Every slot has its own mirror and home, so a font installed or chosen in one does not reach
// another and their order does not matter.
class FontCatalogueScenario final : public QObject {
    Q_OBJECT
private slots:
    void fontFromTheCatalogue()
    {
        // QVERIFY2 leaves the slot on failure, so no stage is run against an empty archive.
        QVERIFY2(!fontArchive().isEmpty(), "a face to serve");
        LoopbackMirror mirror;
        // Set after construction because the script needs the mirror it will run on.
        mirror.setScript(catalogue(mirror));
        E2eHome home;
        QProcessEnvironment env;
        env.insert(QStringLiteral("MIRT_FONT_HOSTS"), mirror.address({}));
        E2E_RUN_SERVING(home, QStringLiteral("fonts_install_and_use"), {}, env);
    }

    void aWrongChecksumIsToldAndInstallsNothing()
    {
        QVERIFY2(!fontArchive().isEmpty(), "a face to serve");
        LoopbackMirror mirror;
        // The one difference from the other slots' catalogue: the declared checksum is wrong.
        mirror.setScript(catalogue(mirror, true));
        E2eHome home;
        QProcessEnvironment env;
        env.insert(QStringLiteral("MIRT_FONT_HOSTS"), mirror.address({}));
        E2E_RUN_SERVING(home, QStringLiteral("fonts_wrong_checksum"), {}, env);
    }

    void chosenFontDeleted()
    {
        QVERIFY2(!fontArchive().isEmpty(), "a face to serve");
        LoopbackMirror mirror;
        mirror.setScript(catalogue(mirror));
        E2eHome home;
        QProcessEnvironment env;
        env.insert(QStringLiteral("MIRT_FONT_HOSTS"), mirror.address({}));
        E2E_RUN_SERVING(home, QStringLiteral("fonts_delete_chosen"), {}, env);
    }
};

E2E_REGISTER_SCENARIO(FontCatalogueScenario)
#include "font_catalogue_scenario.moc"
