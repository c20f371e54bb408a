// First start: consent, the empty home, a first note written from the keyboard and saved, and
// the same note, caret included, after a restart.
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "editor/note_editor_save_button.h"
#include "editor_engine/view/code_field.h"

#include <QPointer>
#include <QTest>

namespace {

const QString kFirstNote = QStringLiteral("Groceries\nMilk and bread\n牛奶和面包");

} // namespace

E2E_STAGE("first_start_write")
{
    driver.launch({.acceptConsent = false});
    QPointer<QWidget> agree = driver.findByName(QStringLiteral("PolicyConsentAgree"), 30000);
    driver.shot(QStringLiteral("consent"));
    driver.click(agree);
    driver.waitFor([&] { return !agree || !agree->isVisible(); },
                   QStringLiteral("the consent to close"));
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
