// First start: consent (nothing leaves the program before it is answered, and no key reaches
// what lies behind it), the empty home, a first note written from the keyboard and saved, and
// the same note, caret included, after a restart.
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "editor/note_editor_save_button.h"
#include "editor_engine/view/code_field.h"
#include "font_test_support.h"
#include "fonts/remote_fonts_controller.h"
#include "platform/provider_container.h"

#include <QPointer>
#include <QTest>

namespace {

const QString kFirstNote = QStringLiteral("Groceries\nMilk and bread\n牛奶和面包");

} // namespace

E2E_STAGE("first_start_write")
{
    // The font catalogue and the update feed point at a server here that records every request.
    mirt::testing::LoopbackMirror outside([](const QByteArray&, const QString&) {
        return mirt::testing::MirrorReply{404, "missing", {}};
    });
    qputenv("MIRT_FONT_HOSTS", outside.address({}).toUtf8());
    qputenv("MIRT_UPDATE_BASE_URL", outside.address({}).toUtf8());
    driver.launch({.acceptConsent = false});
    QPointer<QWidget> agree = driver.findByName(QStringLiteral("PolicyConsentAgree"), 30000);
    driver.shot(QStringLiteral("consent"));
    // The fonts on disk are read while the dialog waits; the catalogue is not asked for.
    auto& fonts = driver.container()->read(mirt::fonts::remoteFontsControllerProvider);
    driver.waitFor([&] { return fonts.state().valueOrNull() != nullptr; },
                   QStringLiteral("the fonts on disk"));
    E2eDriver::settle(2000);
    E2E_CHECK(outside.requests().isEmpty(),
              QStringLiteral("asked before the consent was answered: ") +
                  outside.requests().join(QStringLiteral(", ")));

    // Nothing behind the card gets a key: a widget below that reaches for the keyboard gives
    // it back, and chords and typing stop at the card (no note begun, no settings shown).
    QWidget* card = driver.findByName(QStringLiteral("PolicyConsentDialog"));
    driver.activate();
    driver.findByName(QStringLiteral("note-list-search-field"))->setFocus(Qt::OtherFocusReason);
    E2E_CHECK(card->isAncestorOf(E2eDriver::focused()), "the card keeps the keyboard");
    for (const char* chord : {"Ctrl+N", "Ctrl+,", "Ctrl+Shift+F", "Ctrl+Shift+P", "F6", "Ctrl+Tab"})
        driver.press(QKeySequence(QString::fromLatin1(chord)));
    driver.type(QStringLiteral("typed"));
    E2eDriver::settle(1500);
    E2E_CHECK(card->isAncestorOf(E2eDriver::focused()), "the card still holds the keyboard");
    E2E_CHECK(!driver.showsText(QStringLiteral("Settings")), "no settings over the card");
    E2E_CHECK(driver.visible<QWidget>([](QWidget* w) {
                        return w->objectName() == QLatin1String("command-palette");
                    }).isEmpty(),
              "no command palette over the card");
    E2E_CHECK(driver.showsText(QStringLiteral("No notes")), "no note made behind the card");
    driver.shot(QStringLiteral("consent-keys"));

    driver.click(agree);
    driver.waitFor([&] { return !agree || !agree->isVisible(); },
                   QStringLiteral("the consent to close"));
    const auto asked = [&](const QString& path) {
        return !outside.requests().filter(path).isEmpty();
    };
    driver.waitFor(
        [&] {
            return asked(QStringLiteral("/fonts/fonts-index.json")) &&
                   asked(QStringLiteral("/latest.json"));
        },
        QStringLiteral("the font catalogue and the update feed once consent is given"), 30000);
    driver.settle(500);
    driver.shot(QStringLiteral("home"));

    driver.press(QKeySequence(QStringLiteral("Ctrl+N")));
    mirt::engine::CodeField* field = driver.editor();
    driver.waitFor([&] { return E2eDriver::holdsFocus(field); },
                   QStringLiteral("the new note to take the caret"));
    driver.type(kFirstNote);
    E2E_CHECK(driver.editorText() == kFirstNote, "the editor holds what was typed");

    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    driver.find<mirt::editor::NoteEditorSaveButton>(
        [](auto* button) {
            return button->shown() == mirt::editor::NoteEditorSaveButton::Shown::more;
        },
        QStringLiteral("the save button to show the note as saved"));
    driver.shot(QStringLiteral("saved"));
    const auto& selection = field->selection();
    driver.report(QStringLiteral("caret"),
                  QStringLiteral("%1:%2").arg(selection.extentIndex).arg(selection.extentOffset));
}

E2E_STAGE("first_start_reopen")
{
    driver.launch();
    E2E_CHECK(!driver.showsText(QStringLiteral("Agree and continue")), "consent is asked once");
    driver.waitFor([&] { return driver.editorText() == kFirstNote; },
                   QStringLiteral("the last note to come back"), 30000);
    // The caret comes back once the restored text is laid out.
    const auto caret = [&] {
        const auto& selection = driver.editor()->selection();
        return QStringLiteral("%1:%2").arg(selection.extentIndex).arg(selection.extentOffset);
    };
    driver.waitFor(
        [&] { return caret() == driver.arguments().value(0); },
        QStringLiteral("the caret at %1 (it is at %2)").arg(driver.arguments().value(0), caret()));
    driver.shot(QStringLiteral("reopened"));
}

class FirstStartScenario final : public QObject {
    Q_OBJECT
private slots:
    void firstNoteSurvivesARestart()
    {
        E2eHome home;
        QString caret;
        {
            E2eProgram writing(home, QStringLiteral("first_start_write"));
            QVERIFY2(writing.finish(), writing.failure().constData());
            caret = writing.reported(QStringLiteral("caret")).toString();
        }
        QCOMPARE(caret, QStringLiteral("2:5"));
        E2E_RUN(home, QStringLiteral("first_start_reopen"), {caret});
    }
};

E2E_REGISTER_SCENARIO(FirstStartScenario)
#include "first_start_scenario.moc"
