// The script command wrappers: their argument and callback bytes, and runs of real scripts in
// the core built from this tree against a recording text-command callback.

#include "await_task.h"
#include "core_bridge/core_lib.h"
#include "core_bridge/script_command_records.h"
#include "vesko/wire/errors.h"

#include <QCoro/QCoroTimer>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <stdexcept>

using namespace mirt::core_bridge;
using mirt::testing::await;
using vesko::wire::Writer;

namespace {

// Decodes hex written in groups; the gaps mark field borders and do not reach the result.
QByteArray scriptHex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// Runs one encoder on a new writer and returns its bytes, so the argument writers can be checked
// without making a call to the core.
template <class Encode> QByteArray scriptBytesOf(Encode encode)
{
    Writer w;
    encode(w);
    return w.toByteArray();
}

// Creates missing parent folders, then replaces the file's content. The result is true only if the
// file opened and the full byte count was accepted, so callers wrap it in QVERIFY.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Records every text command and answers from a fixed function.
struct RecordingEditor {
    QStringList commands;
    // Answers with no value unless a test replaces it. A replacement may also throw, which stands
    // for an editor that refuses the command.
    std::function<std::optional<QString>(const QJsonObject&)> answer =
        [](const QJsonObject&) { return std::optional<QString>(); };

    // The returned callable keeps a pointer to this object, so the editor must outlive the script
    // run. The tests ensure this by awaiting the run while the editor is still a local variable.
    TextCommandCallback callback()
    {
        return [this](QString command) -> QCoro::Task<std::optional<QString>> {
            // Recorded before the answer is computed, so a command stays in the list even when the
            // answer throws.
            commands << command;
            // The command arrives as JSON text and is parsed for the answer function; text that is
            // not a JSON object would reach it as an empty object. An exception from the function
            // is kept in the task and rethrown to whoever awaits it.
            co_return answer(QJsonDocument::fromJson(command.toUtf8()).object());
        };
    }
};

} // namespace

class ScriptOperationsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CoreLib> m_lib;
    std::unique_ptr<QTemporaryDir> m_root;

    // Blocks until the script has finished. The result is its return value as text, or nothing if
    // it returned none.
    std::optional<QString> run(const QString& script, RecordingEditor& editor)
    {
        return await(m_lib->api().runCommand(script, editor.callback()));
    }
    // Gives the failure's message, or a marker text if the script succeeded, so an unexpected
    // success shows up as a readable mismatch. Exceptions of other types pass through and fail the
    // test.
    QString failureOf(const QString& script, RecordingEditor& editor)
    {
        try {
            (void)run(script, editor);
        } catch (const vesko::wire::CoreCallException& error) {
            return error.message();
        }
        return QStringLiteral("<no failure>");
    }

private slots:
    void initTestCase()
    {
        m_lib = std::make_unique<CoreLib>();
        await(m_lib->init());
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        // The built-in commands come from the file named by this build-time macro. They are copied
        // to the place below the root where the listing picks them up, so the tests run against
        // the real definitions.
        QFile builtins(QStringLiteral(VESKO_SYSTEM_COMMANDS_FILE));
        QVERIFY(builtins.open(QIODevice::ReadOnly));
        QVERIFY(writeFile(m_root->filePath(QStringLiteral("cache/system_commands.yaml")),
                          builtins.readAll()));
    }

    // QtTest calls this before each test function. Removing the user file keeps one test's
    // commands, above all the malformed ones, out of the next listing; if there is no such file,
    // nothing happens.
    void init()
    {
        QFile::remove(m_root->filePath(QStringLiteral("user/user_commands.yaml")));
    }

    void argumentBytes()
    {
        // The documents path, the kind `user` as four zero bytes, the language always present.
        QCOMPARE(scriptBytesOf([](Writer& w) {
                     // "d" is written as length 01000000 and byte 64. The language is optional on
                     // the wire, hence the 01 before length 02000000 and the bytes of "en".
                     ScriptCommandWireArguments::writeGetCommands(w, "d", "en");
                 }),
                 scriptHex("01000000 64  00000000  01 02000000 656e"));
        // After the success kind byte: none is 0; the empty text is 1 and a length of 0.
        QCOMPARE(scriptBytesOf([](Writer& w) {
                     ScriptCommandWireArguments::writeCallbackAnswer(w, std::nullopt);
                 }),
                 scriptHex("00"));
        QCOMPARE(scriptBytesOf([](Writer& w) {
                     ScriptCommandWireArguments::writeCallbackAnswer(w, QString(""));
                 }),
                 scriptHex("01 00000000"));
    }

    void listsBuiltinsThenUserCommandsInBothLanguages()
    {
        // The two entries cover both title forms, a map by language and one plain text. The quotes
        // around the description keep its outer spaces, which the listing must not trim.
        QVERIFY(writeFile(m_root->filePath(QStringLiteral("user/user_commands.yaml")),
                          "commands:\n"
                          "  - id: shout\n"
                          "    title: {en: Shout, zh-CN: 大喊}\n"
                          "    script: return 1;\n"
                          "  - id: plain\n"
                          "    title: Plain\n"
                          "    description: '  spaced  '\n"
                          "    script: return 2;\n"));
        const QList<CommandOne> en =
            await(m_lib->api().getCommands(m_root->path(), QStringLiteral("en")));
        // Two entries are from the user file, so more than two means that built-in ones were found
        // as well.
        QVERIFY(en.size() > 2);
        QCOMPARE(en.first().id, QStringLiteral("insert_date"));
        QCOMPARE(en.first().title, QStringLiteral("Insert today's date"));
        // User commands follow the built-in ones in file order, which puts "shout" second from the
        // end and "plain" last, however many built-in commands there are.
        QCOMPARE(en[en.size() - 2].title, QStringLiteral("Shout"));
        // A missing description stays absent and does not turn into an empty text.
        QCOMPARE(en[en.size() - 2].description, std::nullopt);
        QCOMPARE(en.last().id, QStringLiteral("plain"));
        QCOMPARE(en.last().description, std::optional<QString>(QStringLiteral("  spaced  ")));

        const QList<CommandOne> zh =
            await(m_lib->api().getCommands(m_root->path(), QStringLiteral("zh-CN")));
        QCOMPARE(zh.first().title, QStringLiteral("插入今天的日期"));
        QCOMPARE(zh[zh.size() - 2].title, QStringLiteral("大喊"));
        // A tag with no text of its own falls back through zh-CN.
        const QList<CommandOne> zhTw =
            await(m_lib->api().getCommands(m_root->path(), QStringLiteral("zh-TW")));
        QCOMPARE(zhTw.first().title, QStringLiteral("插入今天的日期"));
    }

    // One broken user file fails the whole listing; the built-in commands are not returned without
    // it. The message has to lead the user to the spot, so it is checked for the relative file
    // name and a position.
    void malformedUserFileNamesFileLineAndColumn()
    {
        QVERIFY(writeFile(m_root->filePath(QStringLiteral("user/user_commands.yaml")),
                          "commands:\n  - id: a\n    title: [unclosed\n"));
        try {
            (void)await(m_lib->api().getCommands(m_root->path(), QStringLiteral("en")));
            QFAIL("a malformed file must fail the listing");
        } catch (const vesko::wire::CoreCallException& error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("user/user_commands.yaml:")),
                     qPrintable(error.message()));
            // Matches any line and column, such as ":3:12: ", because the exact position is up to
            // the YAML parser.
            QVERIFY2(error.message().contains(QRegularExpression(":\\d+:\\d+: ")),
                     qPrintable(error.message()));
        }
    }

    void insertDateInsertsTodayThroughTheCallback()
    {
        const QList<CommandOne> commands =
            await(m_lib->api().getCommands(m_root->path(), QStringLiteral("en")));
        RecordingEditor editor;
        // The built-in script acts through the editor and returns nothing, hence the absent
        // result. Exactly one command must have been sent.
        QCOMPARE(run(commands.first().script, editor), std::nullopt);
        QCOMPARE(editor.commands.size(), 1);
        const QJsonObject command =
            QJsonDocument::fromJson(editor.commands.first().toUtf8()).object();
        QCOMPARE(command.value("type").toString(), QStringLiteral("insertText"));
        // The date is expected in ISO form, year-month-day, independent of the language used for
        // the listing.
        QCOMPARE(command.value("params").toObject().value("text").toString(),
                 QDate::currentDate().toString(Qt::ISODate));
    }

    void answersAreDecodedAndAwaitKeepsItsPrecedence()
    {
        RecordingEditor editor;
        editor.answer = [](const QJsonObject& command) -> std::optional<QString> {
            // Answers are JSON text: the selection is an object, and any other command gets a
            // quoted string. The script must see the decoded values, not this text.
            if (command.value("type") == QStringLiteral("getSelection"))
                return QStringLiteral(R"({"start":1,"end":3,"text":"bc"})");
            return QStringLiteral(R"("abc")");
        };
        // The selection gives "bc" and 3 - 1 = 2, and the text answer "abc" gets its "!", which
        // makes "bc:2:abc!". The await has to apply to the call alone; if it took in the + as
        // well, the "!" would be joined to a promise instead of the answer.
        QCOMPARE(run(QStringLiteral("const sel = await editor.send('getSelection', {});\n"
                                    "const all = await editor.send(\"getAllText\") + '!';\n"
                                    "return `${sel.text}:${sel.end - sel.start}:${all}`;"),
                     editor),
                 std::optional<QString>(QStringLiteral("bc:2:abc!")));
        // "params" is always sent, also when the script passes none.
        QVERIFY(editor.commands.last().contains(QStringLiteral("\"params\":{}")));
        // Strings and comments that say await are left alone.
        QCOMPARE(run(QStringLiteral("// await here\nreturn 'await ' + (await Promise.resolve(2));"),
                     editor),
                 std::optional<QString>(QStringLiteral("await 2")));
    }

    // The C++ exception travels from the callback through the core into the script, where it can
    // be caught like any other error. Had the send succeeded, the script would return "no".
    void failingCallbackReachesTheScriptWithItsText()
    {
        RecordingEditor editor;
        editor.answer = [](const QJsonObject&) -> std::optional<QString> {
            throw std::runtime_error("bridge refused");
        };
        const std::optional<QString> result = run(
            QStringLiteral("try { await editor.send('getAllText', {}); return 'no'; }\n"
                           "catch (e) { return String(e.message); }"),
            editor);
        QVERIFY(result.has_value());
        // Only the beginning is compared: the callback's own text and a blank line. Whatever
        // follows is left open.
        QVERIFY2(result->startsWith(QStringLiteral("bridge refused\n\n")), qPrintable(*result));
    }

    void failuresBecomeCoreCallExceptions()
    {
        RecordingEditor editor;
        // Three moments of failure have to end the same way: a throw before anything was awaited,
        // a throw after an answered command, and text that does not parse at all.
        QVERIFY(failureOf(QStringLiteral("throw new Error('boom');"), editor)
                    .contains(QStringLiteral("boom")));
        QVERIFY(failureOf(QStringLiteral("await editor.send('x', {}); throw new TypeError('late');"),
                          editor)
                    .contains(QStringLiteral("TypeError: late")));
        QVERIFY(failureOf(QStringLiteral("this is not a script"), editor)
                    .contains(QStringLiteral("SyntaxError")));
    }

    void endlessScriptIsStoppedAtTheLimit()
    {
        // The test environment shortens the limit.
        RecordingEditor editor;
        // This loop never yields, so the limit must be able to interrupt running code. The next
        // script runs nothing and waits on a promise that never settles, so the limit must also
        // fire while the engine is idle.
        QCOMPARE(failureOf(QStringLiteral("while (true) {}"), editor),
                 QStringLiteral("script stopped after 1.5 seconds"));
        QCOMPARE(failureOf(QStringLiteral("await new Promise(function () {});"), editor),
                 QStringLiteral("script stopped after 1.5 seconds"));
    }

    void scriptWaitingForASilentEditorIsStopped()
    {
        // The editor takes the command and never answers.
        const TextCommandCallback silent = [](QString) -> QCoro::Task<std::optional<QString>> {
            // An hour is far beyond the script limit, so the return below is not reached during
            // the test.
            co_await QCoro::sleepFor(std::chrono::hours(1));
            co_return std::nullopt;
        };
        QElapsedTimer elapsed;
        elapsed.start();
        try {
            (void)await(m_lib->api().runCommand(
                QStringLiteral("await editor.send('getAllText', {}); return 'no';"), silent));
            QFAIL("a run whose command is never answered must be stopped");
        } catch (const vesko::wire::CoreCallException& error) {
            // The ending about the editor sets this case apart from a script that waits on its own
            // promise, where the message stops after the seconds.
            QCOMPARE(error.message(),
                     QStringLiteral("script stopped after 1.5 seconds: the editor did not answer"));
        }
        // Given up on at the limit: the waiting command is let go, no grace is waited out.
        QVERIFY2(elapsed.elapsed() < 3000, qPrintable(QString::number(elapsed.elapsed())));
        // A further run must work after the abandoned one, so the stuck command may not block the
        // core. The number 2 comes back as the text "2".
        RecordingEditor editor;
        QCOMPARE(run(QStringLiteral("return 2;"), editor), std::optional<QString>("2"));
    }

    void scriptsReachNothingButTheEditor()
    {
        RecordingEditor editor;
        // typeof on an undeclared name yields "undefined" instead of throwing, so a single script
        // can probe all six names.
        QCOMPARE(run(QStringLiteral("return [typeof XMLHttpRequest, typeof fetch, typeof require,"
                                    " typeof setTimeout, typeof Qt, typeof importScripts].join();"),
                     editor),
                 std::optional<QString>(QStringLiteral(
                     "undefined,undefined,undefined,undefined,undefined,undefined")));
        // The import has to fail as a syntax error, which means the script is turned down before
        // it could open the named file.
        QVERIFY(failureOf(QStringLiteral("const m = await import('/etc/hostname'); return m;"), editor)
                    .contains(QStringLiteral("SyntaxError")));
        // `editor` cannot be replaced by the script.
        QCOMPARE(run(QStringLiteral("try { editor = null; } catch (e) {} return typeof editor.send;"),
                     editor),
                 std::optional<QString>(QStringLiteral("function")));
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop for awaiting without
// needing a display. The moc include after it is required because the Q_OBJECT class is defined in
// a source file.
QTEST_GUILESS_MAIN(ScriptOperationsTest)
#include "script_operations_test.moc"
