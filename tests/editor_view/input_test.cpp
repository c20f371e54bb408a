#include "editor_fixture.h"
#include "qtest_registry.h"

#include "editor_engine/view/code_input_controller.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>

using namespace mirt::engine;

namespace {

void sendInputMethod(QWidget* target, const QString& preedit, const QString& commit)
{
    QList<QInputMethodEvent::Attribute> attributes;
    if (!preedit.isEmpty())
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor,
                                                   int(preedit.size()), 1, QVariant());
    QInputMethodEvent event(preedit, attributes);
    if (!commit.isNull())
        event.setCommitString(commit);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

class InputTest final : public QObject {
    Q_OBJECT

private slots:
    void preeditLivesInTheDocumentUntilCommitted()
    {
        EditorFixture f(QStringLiteral("ab"));
        f.controller->setSelection(CodeLineSelection::fromPosition({0, 1}));
        sendInputMethod(f.field(), QStringLiteral("ni"), QString());
        QCOMPARE(f.controller->text(), QStringLiteral("anib"));
        QCOMPARE(f.controller->composing(), (TextRange{1, 3}));
        QCOMPARE(f.controller->selection().extentOffset, 3);
        QVERIFY(f.controller->isComposing());

        sendInputMethod(f.field(), QString(), QStringLiteral("你"));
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
        QTest::newRow("opening in an empty line pairs") << "" << 0 << 0 << "(" << "()" << 1;
        QTest::newRow("closing before a closing steps over") << "()" << 1 << 1 << ")" << "()" << 2;
        QTest::newRow("closing at the caret counts on the left")
            << "abc)" << 3 << 3 << "(" << "abc())" << 4;
        QTest::newRow("surplus closing after the caret") << "a))" << 1 << 1 << "(" << "a())" << 2;
        QTest::newRow("quote with one quote in the line") << "a\"b" << 3 << 3 << "\"" << "a\"b\""
                                                          << 4;
        QTest::newRow("quote with two quotes pairs") << "\"\"" << 1 << 1 << "\"" << "\"\"\"\"" << 2;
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
            EditorFixture f(line);
            f.controller->setSelection({0, start, 0, end});
            if (byKey) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
                QCoreApplication::sendEvent(f.field(), &press);
            } else {
                sendInputMethod(f.field(), QString(), typed);
            }
            QCOMPARE(f.controller->text(), expected);
            QCOMPARE(f.controller->selection().extentOffset, caret);
        }
    }

    void wrappedSelectionStaysSelected()
    {
        EditorFixture f(QStringLiteral("say word"));
        f.controller->setSelection({0, 4, 0, 8});
        sendInputMethod(f.field(), QString(), QStringLiteral("("));
        QCOMPARE(f.controller->selection(), (CodeLineSelection{0, 5, 0, 9}));
    }

    void noPairOverSelectionOfTwoLines()
    {
        EditorFixture f(QStringLiteral("one\ntwo"));
        f.controller->setSelection({0, 1, 1, 1});
        sendInputMethod(f.field(), QString(), QStringLiteral("("));
        QCOMPARE(f.controller->text(), QStringLiteral("o(wo"));
    }

    void inputMethodNewLineRunsTheNewLineRule()
    {
        EditorFixture f(QStringLiteral("  foo"));
        f.controller->setSelection(CodeLineSelection::fromPosition({0, 5}));
        sendInputMethod(f.field(), QString(), QStringLiteral("\n"));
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
        QCOMPARE(f.controller->text(), QStringLiteral("zhab"));
    }

    void inputMethodSeesTheBaseLine()
    {
        EditorFixture f(QStringLiteral("first\nsecond line\nthird"));
        f.controller->setSelection({1, 3, 2, 2});
        const TextEditingValue down = f.editor->inputController().currentValue();
        QCOMPARE(down.text, QStringLiteral("second line"));
        QCOMPARE(down.selection.baseOffset, 3);
        QCOMPARE(down.selection.extentOffset, 11);
        f.controller->setSelection({1, 3, 0, 2});
        const TextEditingValue up = f.editor->inputController().currentValue();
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
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(f.field(), &press);
        QCOMPARE(f.controller->text(), QStringLiteral("ab"));
        QVERIFY(!f.field()->inputMethodQuery(Qt::ImEnabled).toBool());
    }
};

EDITOR_VIEW_TEST(InputTest)

#include "input_test.moc"
