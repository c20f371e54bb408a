// The editor as a writer uses it: highlighting, list continuation, a template's placeholders,
// find and replace with a regular expression, a picture pasted and one dropped, undo back
// across all of them; and a 1 MB note that opens, takes typing and scrolls.
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "e2e_x_typist.h"
#include "editor/note_editor_notifier.h"
#include "editor/note_editor_providers.h"
#include "editor/note_editor_save_button.h"
#include "editor_engine/view/code_field.h"
#include "editor_engine/view/code_paragraph.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <algorithm>

namespace {

int countOf(const QString& text, const QString& part)
{
    return int(text.count(part));
}

// The highlighted run list of one line as last laid out; empty before the core answered.
bool lineIsStyled(mirt::engine::CodeField* field, int line)
{
    for (const auto& paragraph : field->layout().displayParagraphs())
        if (paragraph.index == line && paragraph.paragraph)
            return !paragraph.paragraph->span().formats.isEmpty();
    return false;
}

void waitForText(E2eDriver& driver, const QString& expected, const QString& what)
{
    if (QTest::qWaitFor([&] { return driver.editorText() == expected; }, 15000))
        return;
    throw E2eFailure(QStringLiteral("%1: expected \"%2\", found \"%3\"")
                         .arg(what, oneLine(expected), oneLine(driver.editorText()))
                         .toStdString());
}

void saveNote(E2eDriver& driver)
{
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    driver.find<mirt::editor::NoteEditorSaveButton>(
        [](auto* button) {
            return button->shown() == mirt::editor::NoteEditorSaveButton::Shown::more;
        },
        QStringLiteral("the save button to show the note as saved"), 30000);
}

// Types near the top of the open large note through the X server, at ten keys a second with a
// pause that lets the save start, and fails on a key the screen does not show on its own: the
// next key is held back while one is watched, so a key left undrawn until more input comes is
// caught whatever the machine. The pixels are read by the typist's own thread and X
// connection, so a frame the program only meant to draw does not count. How fast keys are
// drawn is the keystroke benchmarks' business; the slowest is reported here.
void typeAcrossAnAutosave(E2eDriver& driver, mirt::engine::CodeField* field)
{
    E2E_CHECK(E2eXTypist::available(), "the X server types through XTEST");
    warmUpAtThirdLine(driver);
    driver.settle(300);
    QWidget* window = field->window();
    const QRect area = caretLineArea(field);

    // 6 s of keys, a pause past the save delay so that the save runs as typing goes on again,
    // then 10 s more. The delay counts from the last key the program took in, which a busy
    // machine takes in late: the pause leaves it a second and a half.
    constexpr int kPeriodMs = 100;
    // Far beyond any frame, even of this unoptimised build on a busy machine.
    constexpr int kPaintedWithinMs = 1000;
    const int pauseMs =
        int(std::chrono::milliseconds(mirt::editor::NoteEditorNotifier::kSaveDelay).count()) +
        1500;
    std::vector<E2eXTypist::Key> keys;
    const QByteArray letters = QByteArrayLiteral("thequickbrownfoxjumpsoverthelazydog");
    for (int i = 0, at = 0; i < 160; ++i, at += kPeriodMs) {
        if (i == 60)
            at += pauseMs;
        keys.push_back({at, letters.at(i % letters.size())});
    }
    const QString before = driver.editorText();
    auto& editorState = driver.container()->read(mirt::editor::noteEditorProvider);
    bool savedWhileTyping = false;
    const QMetaObject::Connection saves =
        QObject::connect(&editorState, &mirt::platform::NotifierBase::changed, [&] {
            savedWhileTyping = savedWhileTyping ||
                               editorState.state().saveStatus == mirt::editor::SaveStatus::saving;
        });
    E2eXTypist typist(window->winId(), area);
    typist.start(keys, kPaintedWithinMs);
    driver.waitFor([&] { return typist.finished(); },
                   QStringLiteral("the keys typed through the X server"), 60000);
    QObject::disconnect(saves);
    const E2eXTypist::Result& result = typist.result();
    E2E_CHECK(result.error.isEmpty(), result.error);
    E2E_CHECK(savedWhileTyping, "the note was saved while the keys went on");
    E2E_CHECK(driver.editorText().size() == before.size() + int(keys.size()),
              QStringLiteral("every key reached the note: %1 of %2")
                  .arg(driver.editorText().size() - before.size())
                  .arg(keys.size()));
    QStringList unpainted;
    double slowest = 0;
    for (size_t i = 0; i < result.paintedAfterMs.size(); ++i) {
        const double ms = result.paintedAfterMs[i];
        slowest = std::max(slowest, ms);
        if (ms < 0)
            unpainted.append(QStringLiteral("key %1 (%2 ms in)").arg(i).arg(keys[i].atMs));
    }
    E2eDriver::report(QStringLiteral("slowest key painted after ms"), slowest);
    E2E_CHECK(unpainted.isEmpty(), QStringLiteral("keys not on screen within %1 ms: %2")
                                       .arg(kPaintedWithinMs)
                                       .arg(unpainted.join(QStringLiteral(", "))));
}

} // namespace

E2E_STAGE("editor_compose")
{
    driver.launch();
    mirt::engine::CodeField* field = newNote(driver);

    // A heading is styled once the core has read it; Return after a list item continues it.
    driver.type(QStringLiteral("# Plan\n- milk\n"));
    waitForText(driver, QStringLiteral("# Plan\n- milk\n- "), QStringLiteral("list continuation"));
    driver.type(QStringLiteral("eggs\n\n"));
    driver.waitFor([&] { return lineIsStyled(field, 0); },
                   QStringLiteral("the heading to be highlighted"));
    const QString listed = driver.editorText();
    E2E_CHECK(listed == QStringLiteral("# Plan\n- milk\n- eggs\n\n"),
              QStringLiteral("Return on an empty item ends the list: %1").arg(oneLine(listed)));

    // A template with placeholders: the first is selected and typed over, the others stay
    // marked for the next steps.
    driver.press(QKeySequence(QStringLiteral("Ctrl+Shift+K")));
    driver.waitFor([&] { return driver.editorText().contains(QChar(0x2039)); },
                   QStringLiteral("the code block's placeholders"));
    driver.shot(QStringLiteral("template"));
    driver.type(QStringLiteral("js"));
    const QString templated = listed + QStringLiteral("```js\n\u2039" "2\u203A\n```\u2039" "3\u203A");
    waitForText(driver, templated, QStringLiteral("the first placeholder typed over"));
    driver.shot(QStringLiteral("highlighted"));

    // Find and replace with a regular expression, confirmed.
    driver.press(QKeySequence(QStringLiteral("Ctrl+F")));
    auto* findField = qobject_cast<QLineEdit*>(driver.findByName(QStringLiteral("find-field")));
    E2E_CHECK(findField != nullptr, "the find field is a line edit");
    driver.click(driver.findButton(QStringLiteral("Regular expression")));
    driver.click(findField);
    driver.type(QStringLiteral("(milk|eggs)\\b"));
    driver.click(driver.findByName(QStringLiteral("find-replace-toggle")));
    driver.click(driver.findByName(QStringLiteral("replace-field")));
    driver.type(QStringLiteral("food"));
    driver.click(driver.findByName(QStringLiteral("find-select-all")));
    driver.shot(QStringLiteral("find"));
    driver.click(driver.findByName(QStringLiteral("find-replace-run")));
    driver.click(driver.findButton(QStringLiteral("OK")));
    QString replaced = templated;
    replaced.replace(QStringLiteral("milk"), QStringLiteral("food"))
        .replace(QStringLiteral("eggs"), QStringLiteral("food"));
    waitForText(driver, replaced, QStringLiteral("the replaced matches"));
    driver.shot(QStringLiteral("replaced"));
    const QList<QWidget*> closers = driver.visible<QWidget>(
        [](QWidget* w) { return w->objectName() == QLatin1String("find-close"); });
    if (!closers.isEmpty())
        driver.click(closers.first());
    else
        driver.press(Qt::Key_Escape);
    driver.settle(300);
    field = driver.editor();
    if (!field->hasFocus())
        driver.click(field);
    driver.press(QKeySequence(QStringLiteral("Ctrl+End")));

    // A picture pasted from another program, then one dropped from a file manager.
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/png"), onePicture(Qt::darkCyan, 48, 32));
    driver.setClipboard(mime);
    driver.type(QStringLiteral("\n"));
    const QString beforePaste = driver.editorText();
    driver.press(QKeySequence(QStringLiteral("Ctrl+V")));
    driver.waitFor([&] { return countOf(driver.editorText(), QStringLiteral("![")) == 1; },
                   QStringLiteral("the pasted picture's link"));
    const QString pasted = driver.editorText();

    const QString dropped = QDir::temp().filePath(QStringLiteral("e2e-dropped-%1.png")
                                                       .arg(QCoreApplication::applicationPid()));
    {
        QFile file(dropped);
        E2E_CHECK(file.open(QIODevice::WriteOnly), "the dropped picture is written");
        file.write(onePicture(Qt::darkMagenta, 48, 32));
    }
    const QPoint over = field->mapTo(field->window(), field->rect().center());
    E2E_CHECK(driver.dropUrls(over, {QUrl::fromLocalFile(dropped)}),
              "the editor takes a picture dropped on it");
    driver.waitFor([&] { return countOf(driver.editorText(), QStringLiteral("![")) == 2; },
                   QStringLiteral("the dropped picture's link"));
    QFile::remove(dropped);
    driver.shot(QStringLiteral("pictures"));
    E2E_CHECK(!driver.editorText().contains(QDir::tempPath()),
              "a dropped picture is copied into the notes, not linked where it lay");

    // Undo walks back across the drop, the paste and the replacement.
    driver.press(QKeySequence(QStringLiteral("Ctrl+Z")));
    waitForText(driver, pasted, QStringLiteral("undo of the drop"));
    driver.press(QKeySequence(QStringLiteral("Ctrl+Z")));
    waitForText(driver, beforePaste, QStringLiteral("undo of the paste"));
    // The new line typed before the paste, then the replacement.
    const auto stepTo = [&](const QString& chord, const QString& target) {
        for (int i = 0; i < 3 && driver.editorText() != target; ++i) {
            const QString before = driver.editorText();
            driver.press(QKeySequence(chord));
            (void)QTest::qWaitFor([&] { return driver.editorText() != before; }, 3000);
        }
    };
    stepTo(QStringLiteral("Ctrl+Z"), templated);
    waitForText(driver, templated, QStringLiteral("undo of the replacement"));
    stepTo(QStringLiteral("Ctrl+Shift+Z"), beforePaste);
    waitForText(driver, beforePaste, QStringLiteral("redo of the replacement"));
    saveNote(driver);
    driver.shot(QStringLiteral("undone"));
}

// A note of about 1 MB arrives by paste, is saved, and is written in and scrolled after a
// restart brings it back.
E2E_STAGE("editor_large_write")
{
    driver.launch();
    driver.waitFor([] { return QApplication::activeWindow() != nullptr; },
                   QStringLiteral("the window to be active"));
    newNote(driver);
    QString big = QStringLiteral("# Large\n");
    for (int line = 0; big.size() < 1024 * 1024; ++line)
        big += QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog, *twice*.\n")
                   .arg(line);
    auto* mime = new QMimeData;
    mime->setText(big);
    driver.setClipboard(mime);
    driver.press(QKeySequence(QStringLiteral("Ctrl+V")));
    driver.waitFor([&] { return driver.editorText() == big; },
                   QStringLiteral("the large paste"), 60000);
    saveNote(driver);
    driver.report(QStringLiteral("length"), int(big.size()));
}

E2E_STAGE("editor_large_reopen")
{
    driver.launch();
    const int length = driver.arguments().value(0).toInt();
    driver.waitFor([&] { return driver.editorText().size() == length; },
                   QStringLiteral("the large note to come back"), 60000);
    mirt::engine::CodeField* field = driver.editor();
    driver.waitFor([&] { return E2eDriver::holdsFocus(field); },
                   QStringLiteral("the resumed note's caret"));
    typeAcrossAnAutosave(driver, field);
    driver.press(QKeySequence(QStringLiteral("Ctrl+End")));
    driver.type(QStringLiteral("The end."));
    E2E_CHECK(driver.editorText().endsWith(QStringLiteral("\nThe end.")),
              QStringLiteral("typing at the end of the large note: %1")
                  .arg(oneLine(driver.editorText())));
    E2E_CHECK(field->scroller().firstVisibleLineIndex() > 1000,
              "Ctrl+End shows the end of the note");
    const int atEnd = field->scroller().firstVisibleLineIndex();
    driver.wheel(field->viewport(), -10);
    driver.waitFor([&] { return field->scroller().firstVisibleLineIndex() < atEnd; },
                   QStringLiteral("the wheel to scroll the large note up"));
    driver.shot(QStringLiteral("large"));
    saveNote(driver);
}

class EditorScenario final : public QObject {
    Q_OBJECT
private slots:
    void writingToolsWorkTogether()
    {
        E2eHome home;
        E2E_RUN(home, QStringLiteral("editor_compose"));
    }

    void aLargeNoteStaysUsable()
    {
        E2eHome home;
        QString length;
        {
            E2eProgram writing(home, QStringLiteral("editor_large_write"));
            QVERIFY2(writing.finish(), writing.failure().constData());
            length = QString::number(writing.reported(QStringLiteral("length")).toInt());
        }
        E2E_RUN(home, QStringLiteral("editor_large_reopen"), {length});
    }
};

E2E_REGISTER_SCENARIO(EditorScenario)
#include "editor_scenario.moc"
