/*
 * Feeds the editor text by its two routes, key events and input-method events, and compares the
 * resulting text, caret and composing range. The tables cover automatic pairing of brackets and
 * quotes, first for single characters and then for whole strings typed key by key. Other tests fix
 * what happens during a composition, in read-only mode and in the answers given to an input
 * method. The last three count paints and layouts, so they depend on when the event loop runs: the
 * window must be exposed first, and waits that process events must not be swapped for sleeps that
 * don't.
 */
#include "../editor_engine/marked_text.h"
#include "editor_fixture.h"
#include "qtest_registry.h"

#include "editor_engine/view/code_input_controller.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>

using namespace mirt::engine;

namespace {

// Delivers one input-method event synchronously, so the caller can check the editor as soon as
// this returns. A null commit means that nothing is committed and the preedit just changes; a null
// preedit with a commit ends the composition.
void sendInputMethod(QWidget* target, const QString& preedit, const QString& commit)
{
    QList<QInputMethodEvent::Attribute> attributes;
    // The cursor attribute puts the caret behind the last preedit character, and its length of 1
    // makes it visible. An empty preedit has no place for a caret, so it gets no attribute.
    if (!preedit.isEmpty())
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor,
                                                   int(preedit.size()), 1, QVariant());
    QInputMethodEvent event(preedit, attributes);
    if (!commit.isNull())
        event.setCommitString(commit);
    QCoreApplication::sendEvent(target, &event);
}

// Presses the keys of `keys` on a widget: a line feed is Return, a backspace character is
// Backspace, anything else is typed.
void pressKeys(QWidget* target, const QString& keys)
{
    QString run;
    const auto flush = [&] {
        QTest::keyClicks(target, run);
        run.clear();
    };
    for (const QChar c : keys) {
        if (c == u'\n' || c == u'\b') {
            // The collected characters must go out before the special key, or the keys would
            // arrive out of order: for a quote followed by a backspace, the quote has to be in the
            // text before Backspace is pressed.
            flush();
            QTest::keyClick(target, c == u'\n' ? Qt::Key_Return : Qt::Key_Backspace);
        } else {
            run.append(c);
        }
    }
    // Characters after the last special key are still waiting in the run.
    flush();
}

// Counts the paint events of the widget it is installed on. It needs no Q_OBJECT, since it only
// overrides a virtual method and has no signals or slots.
struct PaintCounter final : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so the widget still paints while it is being
        // counted.
        return false;
    }
};

} // namespace

class InputTest final : public QObject {
    Q_OBJECT

private slots:
    void preeditLivesInTheDocumentUntilCommitted()
    {
        EditorFixture f(QStringLiteral("ab"));
        f.controller->setSelection(CodeLineSelection::fromPosition({0, 1}));
        sendInputMethod(f.field(), QStringLiteral("ni"), QString());
        // The preedit goes into the text at the caret, between "a" and "b", and the composing
        // range 1 to 3 marks the two letters that are still provisional.
        QCOMPARE(f.controller->text(), QStringLiteral("anib"));
        QCOMPARE(f.controller->composing(), (TextRange{1, 3}));
        QCOMPARE(f.controller->selection().extentOffset, 3);
        QVERIFY(f.controller->isComposing());

        sendInputMethod(f.field(), QString(), QStringLiteral("你"));
        // The commit replaces the composing range rather than adding to it: "ni" gives way to one
        // character, so the caret goes from 3 to 2.
        QCOMPARE(f.controller->text(), QStringLiteral("a你b"));
        QVERIFY(!f.controller->isComposing());
        QCOMPARE(f.controller->selection(), CodeLineSelection::fromPosition({0, 2}));
    }

    void pairing_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caret");
        // Equal start and end mean a plain caret; the last column is the expected caret offset
        // after typing.
        QTest::newRow("opening in an empty line pairs") << "" << 0 << 0 << "(" << "()" << 1;
        // The closing bracket already stands at the caret, so nothing is inserted and the caret
        // just moves from 1 to 2.
        QTest::newRow("closing before a closing steps over") << "()" << 1 << 1 << ")" << "()" << 2;
        // A closing bracket right at the caret does not hold back the pair: "abc" + "()" + ")"
        // gives "abc())", with the caret between the new brackets at 4.
        QTest::newRow("closing at the caret counts on the left")
            << "abc)" << 3 << 3 << "(" << "abc())" << 4;
        // With two closing brackets after the caret, only the opening one is inserted: "a" + "(" +
        // "))" gives "a())".
        QTest::newRow("surplus closing after the caret") << "a))" << 1 << 1 << "(" << "a())" << 2;
        // The line already has one open quote, so the typed one closes it and no second quote is
        // added.
        QTest::newRow("quote with one quote in the line") << "a\"b" << 3 << 3 << "\"" << "a\"b\""
                                                          << 4;
        QTest::newRow("quote before its closer steps over") << "\"\"" << 1 << 1 << "\"" << "\"\""
                                                            << 2;
        // Wrapping moves the selected word one place to the right, so the extent goes from 8 to 9
        // and not past the closing bracket.
        QTest::newRow("bracket wraps a selection") << "say word" << 4 << 8 << "[" << "say [word]"
                                                   << 9;
        QTest::newRow("plain letter") << "ab" << 1 << 1 << "x" << "axb" << 2;
    }

    void pairing()
    {
        QFETCH(QString, line);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(int, caret);
        // Typed keys and input-method commits go the same way.
        for (const bool byKey : {true, false}) {
            // A fresh editor for each route, so the second pass starts from the same line and not
            // from the first pass's result.
            EditorFixture f(line);
            f.controller->setSelection({0, start, 0, end});
            if (byKey) {
                // The key code is 0, so only the event's text says which character was typed.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
                QCoreApplication::sendEvent(f.field(), &press);
            } else {
                sendInputMethod(f.field(), QString(), typed);
            }
            QCOMPARE(f.controller->text(), expected);
            QCOMPARE(f.controller->selection().extentOffset, caret);
        }
    }

    // Whole strings typed key by key; '|' marks the caret and '^' the selection's base.
    void typedText_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("after");
        // In most rows the result equals the keys typed: closers inserted on the way must be
        // stepped over or left out, or extra ones would remain at the end. The apostrophes here
        // stand between letters and must not open a pair.
        QTest::newRow("prose with apostrophes and a quotation")
            << "|" << "I don't know, it's \"x\"" << "I don't know, it's \"x\"|";
        QTest::newRow("code span") << "|" << "`code`" << "`code`|";
        QTest::newRow("empty quotes") << "|" << "''" << "''|";
        // No closing backticks are left behind after the fence, neither beside "python" nor below
        // it.
        QTest::newRow("code fence with a language and Return")
            << "|" << "```python\nprint(1)" << "```python\nprint(1)|";
        QTest::newRow("code fence typed to its end")
            << "|" << "```js\nlet a = `b`;\n```\n" << "```js\nlet a = `b`;\n```\n|";
        QTest::newRow("triple quotes") << "|" << "\"\"\"" << "\"\"\"|";
        QTest::newRow("nested brackets") << "|" << "f(a[1], {b})" << "f(a[1], {b})|";
        QTest::newRow("strings among brackets")
            << "|" << "f(\"a\", 'b')" << "f(\"a\", 'b')|";
        QTest::newRow("apostrophe inside single quotes") << "|" << "'it's'" << "'it's'|";
        // The quote after the backslash belongs to the string, so it must not end it; the last
        // quote does.
        QTest::newRow("escaped quote inside a string")
            << "|" << "\"a\\\"b\"" << "\"a\\\"b\"|";
        // A quote typed directly in front of a word stays single, since the writer is probably
        // about to enclose that word.
        QTest::newRow("no pair before a word") << "|word" << "\"" << "\"|word";
        QTest::newRow("no pair after a digit") << "5|" << "\"" << "5\"|";
        // The marks stay around "word", so both ends of the selection move by one and the new
        // quotes lie outside it.
        QTest::newRow("quote wraps a selection") << "say ^word|" << "\"" << "say \"^word|\"";
        QTest::newRow("backtick wraps a selection") << "run ^ls|" << "`" << "run `^ls|`";
        // Backspace right after an opening quote takes away the closer that was added with it, so
        // the text returns to its starting state.
        QTest::newRow("backspace after a paired quote") << "a |" << "\"\b" << "a |";
        QTest::newRow("backspace after a paired backtick") << "|" << "`\b" << "|";
        QTest::newRow("backspace after a paired bracket") << "f|" << "(\b" << "f|";
    }

    void typedText()
    {
        QFETCH(QString, before);
        QFETCH(QString, keys);
        QFETCH(QString, after);
        const MarkedText marked = MarkedText::parse(before);
        // The editor gets the text without the marks, as offsets in the parsed selection count
        // only real characters.
        EditorFixture f(QString(before).remove(u'|').remove(u'^'));
        f.controller->setSelection(marked.selection);
        pressKeys(f.field(), keys);
        // Rendering the value with its marks lets one string comparison check both the text and
        // the selection.
        QCOMPARE(MarkedText::render(f.controller->value()), after);
    }

    void wrappedSelectionStaysSelected()
    {
        EditorFixture f(QStringLiteral("say word"));
        f.controller->setSelection({0, 4, 0, 8});
        sendInputMethod(f.field(), QString(), QStringLiteral("("));
        // The opening bracket takes offset 4, so "word" now runs from 5 to 9 and can be wrapped
        // again at once.
        QCOMPARE(f.controller->selection(), (CodeLineSelection{0, 5, 0, 9}));
    }

    void noPairOverSelectionOfTwoLines()
    {
        EditorFixture f(QStringLiteral("one\ntwo"));
        f.controller->setSelection({0, 1, 1, 1});
        sendInputMethod(f.field(), QString(), QStringLiteral("("));
        // A selection across lines is replaced, not wrapped: "ne", the line break and "t" go, and
        // a single bracket joins "o" and "wo".
        QCOMPARE(f.controller->text(), QStringLiteral("o(wo"));
    }

    void inputMethodNewLineRunsTheNewLineRule()
    {
        EditorFixture f(QStringLiteral("  foo"));
        f.controller->setSelection(CodeLineSelection::fromPosition({0, 5}));
        sendInputMethod(f.field(), QString(), QStringLiteral("\n"));
        // A committed line feed is treated like Return and carries the indentation over, so the
        // new line starts with the two spaces and the caret stands behind them.
        QCOMPARE(f.controller->text(), QStringLiteral("  foo\n  "));
        QCOMPARE(f.controller->selection(), CodeLineSelection::fromPosition({1, 2}));
    }

    void keysAreNotConsumedWhileComposing()
    {
        EditorFixture f(QStringLiteral("ab"));
        f.controller->setSelection(CodeLineSelection::fromPosition({0, 2}));
        sendInputMethod(f.field(), QStringLiteral("zh"), QString());
        const CodeLineEditingValue composing = f.controller->value();
        for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Backspace, Qt::Key_Return, Qt::Key_Tab}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            // These keys belong to the input method while it composes. The resolver is asked
            // first, and then the event is sent to the field to show that no other path changes
            // the value.
            QCOMPARE(f.editor->shortcuts().resolve(press),
                     CodeShortcutHandler::Outcome::notConsumed);
            QCoreApplication::sendEvent(f.field(), &press);
            QCOMPARE(f.controller->value(), composing);
        }
    }

    void readOnlyEndsTheComposition()
    {
        EditorFixture f(QStringLiteral("ab"));
        sendInputMethod(f.field(), QStringLiteral("zh"), QString());
        QVERIFY(f.controller->isComposing());
        f.editor->setReadOnly(true);
        QVERIFY(!f.controller->isComposing());
        // Ending the composition keeps its letters as ordinary text; they are not thrown away.
        QCOMPARE(f.controller->text(), QStringLiteral("zhab"));
    }

    void inputMethodSeesTheBaseLine()
    {
        EditorFixture f(QStringLiteral("first\nsecond line\nthird"));
        f.controller->setSelection({1, 3, 2, 2});
        const TextEditingValue down = f.editor->inputController().currentValue();
        QCOMPARE(down.text, QStringLiteral("second line"));
        QCOMPARE(down.selection.baseOffset, 3);
        // The extent lies on a lower line, so it is cut off at the end of the base line, offset 11
        // of "second line".
        QCOMPARE(down.selection.extentOffset, 11);
        f.controller->setSelection({1, 3, 0, 2});
        const TextEditingValue up = f.editor->inputController().currentValue();
        // With the extent on a line above, the selection is reported in text order, from 0 up to
        // the base's offset 3, and not as 3 to 0.
        QCOMPARE(up.selection.baseOffset, 0);
        QCOMPARE(up.selection.extentOffset, 3);
        QCOMPARE(f.field()->inputMethodQuery(Qt::ImSurroundingText).toString(),
                 QStringLiteral("second line"));
        QVERIFY(f.field()->inputMethodQuery(Qt::ImCursorRectangle).toRectF().height() > 0);
    }

    void readOnlyTakesNoInput()
    {
        EditorFixture f(QStringLiteral("ab"));
        f.editor->setReadOnly(true);
        sendInputMethod(f.field(), QString(), QStringLiteral("x"));
        // The same letter is tried by both routes, first as a commit and then as a key press,
        // since each has to be refused.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(f.field(), &press);
        QCOMPARE(f.controller->text(), QStringLiteral("ab"));
        QVERIFY(!f.field()->inputMethodQuery(Qt::ImEnabled).toBool());
    }

    void keysOutrunningFramesPaintInBetween_data()
    {
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<int>("paints");
        QTest::newRow("keys back to back wait for the frame") << 0 << 0;
        QTest::newRow("a frame owed after 32 ms is painted at once") << 40 << 1;
    }

    void keysOutrunningFramesPaintInBetween()
    {
        QFETCH(int, pauseMs);
        QFETCH(int, paints);
        EditorFixture f(QStringLiteral("ab"));
        QVERIFY(QTest::qWaitForWindowExposed(f.editor.get()));
        QWidget* viewport = f.field()->viewport();
        // Paints at once, before the counter is installed, so that no earlier paint is counted.
        viewport->repaint();
        PaintCounter counter;
        viewport->installEventFilter(&counter);
        // No events are processed in between, as when keys queue up faster than frames.
        QTest::keyClick(f.field(), Qt::Key_X);
        // A sleep blocks the thread without running the event loop. A wait that processed events
        // would let the ordinary frame through and spoil the count.
        if (pauseMs > 0)
            QTest::qSleep(pauseMs);
        QTest::keyClick(f.field(), Qt::Key_Y);
        // Control has not gone back to the event loop yet, so a paint counted here was made while
        // the second key was being handled.
        QCOMPARE(counter.paints, paints);
        QCOMPARE(f.controller->text(), QStringLiteral("xyab"));
    }

    // Keys that come faster than frames are laid out (and so analysed) once, in the frame
    // after them, as one key is, and the caret still ends in view.
    void keysHandledTogetherLayOutOnce()
    {
        QStringList lines;
        for (int i = 0; i < 60; ++i)
            lines << QStringLiteral("line %1").arg(i);
        EditorFixture f(lines.join(u'\n'));
        QVERIFY(QTest::qWaitForWindowExposed(f.editor.get()));
        f.controller->moveCursorToPageEnd();
        QTest::qWait(50);
        // Gives two counts: layouts made while the keys were handled, and the total once 50 ms of
        // event processing has let the frame run.
        const auto layoutsFor = [&](const QString& keys) {
            const int before = f.field()->layout().layoutCount();
            QTest::keyClicks(f.field(), keys);
            const int duringKeys = f.field()->layout().layoutCount() - before;
            QTest::qWait(50);
            return std::pair{duringKeys, f.field()->layout().layoutCount() - before};
        };
        const auto one = layoutsFor(QStringLiteral("x"));
        const auto five = layoutsFor(QStringLiteral("abcde"));
        QCOMPARE(five.first, 0);
        // Five keys cost as many layouts as one, which holds only if the work is put off until the
        // frame.
        QCOMPARE(five.second, one.second);
        QVERIFY(f.field()->verticalScrollBar()->value() > 0);
        const auto caret = f.field()->caretRect(f.field()->selection().extent());
        QVERIFY(caret.has_value());
        QVERIFY(f.field()->rect().contains(caret->toAlignedRect()));
        QVERIFY(f.controller->text().endsWith(u"line 59xabcde"));
    }

    // Work already queued when a key comes (a save's answer, the note list it updates) runs
    // after the key's frame, not before it.
    void aKeysFrameGoesBeforeQueuedWork()
    {
        EditorFixture f(QStringLiteral("ab"));
        QVERIFY(QTest::qWaitForWindowExposed(f.editor.get()));
        QWidget* viewport = f.field()->viewport();
        viewport->repaint();
        PaintCounter counter;
        viewport->installEventFilter(&counter);
        // -1 means that the queued work has not run yet; 0 would mean it ran before any paint.
        int paintsBeforeWork = -1;
        // Queued before the key is pressed, so in plain queue order it would run ahead of a frame
        // requested by the key.
        QMetaObject::invokeMethod(
            f.field(), [&] { paintsBeforeWork = counter.paints; }, Qt::QueuedConnection);
        QTest::keyClick(f.field(), Qt::Key_X);
        // Runs the event loop until the queued work has recorded its count.
        QTRY_VERIFY(paintsBeforeWork >= 0);
        QCOMPARE(paintsBeforeWork, 1);
        QCOMPARE(f.controller->text(), QStringLiteral("xab"));
    }
};

EDITOR_VIEW_TEST(InputTest)

#include "input_test.moc"
