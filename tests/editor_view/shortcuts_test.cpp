/*
 * Sends key presses to the editor field and checks two things: whether the event was accepted, and
 * what it did to the text or selection. Acceptance matters because an unaccepted key goes on to
 * the surrounding application. A table covers the chords of both platform styles, and the other
 * tests change the editor's setup first: host bindings, disabled shortcut types, read-only mode or
 * an override action. The last test checks the ShortcutOverride event, by which Qt asks a widget
 * whether it wants a key before shortcuts are tried.
 */
#include "editor_fixture.h"
#include "qtest_registry.h"

#include "editor_engine/view/code_input_controller.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>

using namespace mirt::engine;

namespace {

// Sends a key press to the field; answers whether it was accepted (kept from the application).
bool press(const EditorFixture& f, Qt::Key key, Qt::KeyboardModifiers modifiers,
           const QString& text = {})
{
    // Carries the typed text along with the key, so a press can act as a chord and also as input;
    // with the default empty text it types nothing.
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    // Qt events start out accepted. Without this reset, a key that nobody handled could be
    // reported as taken.
    event.setAccepted(false);
    QCoreApplication::sendEvent(f.field(), &event);
    return event.isAccepted();
}

} // namespace

class ShortcutsTest final : public QObject {
    Q_OBJECT

private slots:
    void chordTables_data()
    {
        QTest::addColumn<bool>("macOS");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<CodeLineSelection>("before");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<CodeLineSelection>("after");

        const CodeLineSelection caret = CodeLineSelection::fromPosition({1, 3});
        const CodeLineSelection all{0, 0, 2, 5};
        // The modifiers are kept as plain ints to match the int columns; the test turns them back
        // into Qt types.
        const int ctrl = Qt::ControlModifier;
        const int meta = Qt::MetaModifier;
        const int shift = Qt::ShiftModifier;
        const int alt = Qt::AltModifier;
        // On macOS Qt reports Command as Control and Control as Meta.
        QTest::newRow("mac Command+A selects all") << true << int(Qt::Key_A) << ctrl << caret
                                                   << true << all;
        QTest::newRow("mac Control+A is not the engine's")
            << true << int(Qt::Key_A) << meta << caret << false << caret;
        QTest::newRow("other Control+A selects all") << false << int(Qt::Key_A) << ctrl << caret
                                                     << true << all;
        // The table separates chords with Shift from those without: Command+Up is left alone here,
        // while the same keys with Shift extend the selection.
        QTest::newRow("mac Command+Up is not core") << true << int(Qt::Key_Up) << ctrl << caret
                                                    << false << caret;
        QTest::newRow("mac Control+Home is not core")
            << true << int(Qt::Key_Home) << meta << caret << false << caret;
        // The base stays at the caret and only the extent goes to the start of the document, which
        // leaves a backward selection.
        QTest::newRow("mac Shift+Command+Up extends to the start")
            << true << int(Qt::Key_Up) << (shift | ctrl) << caret << true
            << CodeLineSelection{1, 3, 0, 0};
        QTest::newRow("other Control+Shift+End extends to the end")
            << false << int(Qt::Key_End) << (shift | ctrl) << caret << true
            << CodeLineSelection{1, 3, 2, 5};
        QTest::newRow("page up has no binding") << false << int(Qt::Key_PageUp) << 0 << caret
                                                << false << caret;
        // Starting at the beginning of "second", one word to the right ends at offset 6, the end
        // of the line.
        QTest::newRow("Alt+Shift+Right extends a word")
            << false << int(Qt::Key_Right) << (alt | shift) << CodeLineSelection::fromPosition({1, 0})
            << true << CodeLineSelection{1, 0, 1, 6};
        QTest::newRow("mac Option+Shift+Left extends a word back")
            << true << int(Qt::Key_Left) << (alt | shift) << CodeLineSelection::fromPosition({1, 5})
            << true << CodeLineSelection{1, 5, 1, 0};
        QTest::newRow("Escape with a selection collapses to the extent")
            << false << int(Qt::Key_Escape) << 0 << CodeLineSelection{0, 1, 1, 2} << true
            << CodeLineSelection::fromPosition({1, 2});
        // With nothing to collapse, Escape is not accepted, so the host can use it, for instance
        // to close a panel.
        QTest::newRow("Escape with a caret is left to the host")
            << true << int(Qt::Key_Escape) << 0 << caret << false << caret;
        QTest::newRow("an unbound function key reaches the application")
            << false << int(Qt::Key_F5) << 0 << caret << false << caret;
    }

    void chordTables()
    {
        QFETCH(bool, macOS);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(CodeLineSelection, before);
        QFETCH(bool, accepted);
        QFETCH(CodeLineSelection, after);
        EditorFixture f(QStringLiteral("first\nsecond\nthird"));
        // Chooses the chord table explicitly, so the rows for both styles run on whatever platform
        // the tests are built for.
        f.editor->setMacOSChords(macOS);
        f.controller->setSelection(before);
        QCOMPARE(press(f, Qt::Key(key), Qt::KeyboardModifiers(modifiers)), accepted);
        // For refused keys the expected selection is the one set before, so this also shows that
        // they had no side effect.
        QCOMPARE(f.controller->selection(), after);
    }

    void hostBindingBeatsTheCoreChord()
    {
        EditorFixture f(QStringLiteral("one\ntwo"));
        int hostCalls = 0;
        // Each action counts its call and returns true, because the count is then above 0; that
        // reports the key as handled.
        f.editor->setHostShortcutBindings(
            {{{{Qt::Key_A, Qt::ControlModifier}}, [&hostCalls] { return ++hostCalls > 0; }},
             {{{Qt::Key_Space, Qt::NoModifier}}, [&hostCalls] { return ++hostCalls > 0; }}});
        QVERIFY(press(f, Qt::Key_A, Qt::ControlModifier));
        QCOMPARE(hostCalls, 1);
        // Select-all would have left a selection over both lines, so a collapsed one shows that
        // the core chord did not run as well.
        QVERIFY(f.controller->selection().isCollapsed());
        // Plain Space stays a typed space: the host's binding of it is replaced.
        QVERIFY(press(f, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
        // The count is still 1, so the Space went into the text without the host's action being
        // called.
        QCOMPARE(hostCalls, 1);
        QCOMPARE(f.controller->text(), QStringLiteral(" one\ntwo"));
    }

    void disabledCoreTypesLeaveTheirKeys()
    {
        EditorFixture f(QStringLiteral("x"));
        f.controller->setSelection(CodeLineSelection::fromPosition({0, 1}));
        f.editor->setDisabledCoreShortcutTypes({CodeShortcutType::indent});
        // The event carries a tab character as text. With indent disabled, the key must be refused
        // and the character must not be typed either.
        QVERIFY(!press(f, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")));
        QCOMPARE(f.controller->text(), QStringLiteral("x"));
    }

    void readOnlyDropsEditingIntents()
    {
        EditorFixture f(QStringLiteral("abc\ndef"));
        f.editor->setReadOnly(true);
        f.controller->setSelection(CodeLineSelection::fromPosition({0, 2}));
        // Deleting, breaking the line, undoing and cutting all change the text. In read-only mode
        // they are not merely without effect but left unaccepted, so the application still gets
        // them.
        for (const auto& chord : QList<QPair<Qt::Key, Qt::KeyboardModifiers>>{
                 {Qt::Key_Backspace, Qt::NoModifier},
                 {Qt::Key_Delete, Qt::NoModifier},
                 {Qt::Key_Return, Qt::NoModifier},
                 {Qt::Key_Z, Qt::ControlModifier},
                 {Qt::Key_X, Qt::ControlModifier}}) {
            QVERIFY(!press(f, chord.first, chord.second));
        }
        QCOMPARE(f.controller->text(), QStringLiteral("abc\ndef"));
        // Moves, selection and copy stay.
        QVERIFY(press(f, Qt::Key_Right, Qt::NoModifier));
        // The caret moves from 2 to 3, the end of "abc".
        QCOMPARE(f.controller->selection().extentOffset, 3);
        QVERIFY(press(f, Qt::Key_A, Qt::ControlModifier));
        QVERIFY(!f.controller->selection().isCollapsed());
    }

    void pasteOverrideReplacesPaste()
    {
        EditorFixture f(QStringLiteral("abc"));
        int overrides = 0;
        f.editor->setShortcutOverrideActions(
            {{CodeShortcutIntentClass::paste,
              [&overrides](const CodeShortcutIntent&) { ++overrides; }}});
        // Gives an ordinary paste something to insert; with nothing on the clipboard, unchanged
        // text would prove nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        QVERIFY(press(f, Qt::Key_V, Qt::ControlModifier));
        // The override ran once and the text below is unchanged, so it took the place of the
        // built-in paste and was not added to it.
        QCOMPARE(overrides, 1);
        QCOMPARE(f.controller->text(), QStringLiteral("abc"));
    }

    void keyDeletesTellTheInputListeners()
    {
        EditorFixture f(QStringLiteral("abc"));
        f.controller->setSelection(CodeLineSelection::fromPosition({0, 2}));
        int inputs = 0;
        f.editor->inputController().setOnUserInput([&inputs] { ++inputs; });
        // Backspace at offset 2 removes "b" and leaves the caret between "a" and "c"; Delete then
        // removes "c". Each key reports one user input.
        QVERIFY(press(f, Qt::Key_Backspace, Qt::NoModifier));
        QVERIFY(press(f, Qt::Key_Delete, Qt::NoModifier));
        QCOMPARE(inputs, 2);
        QCOMPARE(f.controller->text(), QStringLiteral("a"));
    }

    void shortcutOverrideClaimsOnlyBoundKeys()
    {
        EditorFixture f(QStringLiteral("abc"));
        // Accepting this event tells Qt to deliver the key as a normal press instead of triggering
        // an application shortcut. Control+Z is bound in the editor, so it must be claimed.
        QKeyEvent bound(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier);
        bound.setAccepted(false);
        QCoreApplication::sendEvent(f.field(), &bound);
        QVERIFY(bound.isAccepted());
        // Control+S has no binding in the editor. Claiming it would keep an application's own save
        // shortcut from firing.
        QKeyEvent free(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier);
        free.setAccepted(false);
        QCoreApplication::sendEvent(f.field(), &free);
        QVERIFY(!free.isAccepted());
    }
};

EDITOR_VIEW_TEST(ShortcutsTest)

#include "shortcuts_test.moc"
