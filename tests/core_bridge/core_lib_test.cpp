/*
 * Checks the application's side of the core: finding and loading the library, then synchronous,
 * asynchronous, stream and callback calls with good and bad replies. A CoreLib has to finish
 * init() before its wire() or api() can reach the core. Failures are compared by type and by text,
 * because callers see both. Counters for synchronous replies, open ports and persistent handles
 * are compared around calls, to show that each ending gives back what the call took.
 */
#include "await_task.h"
#include "core_bridge/core_lib.h"
#include "core_bridge/core_lib_state_error.h"
#include "core_bridge/core_library_error.h"
#include "core_bridge/core_library_locator.h"
#include "core_bridge/core_shared.h"
#include "platform/ports.h"
#include "vesko/wire/errors.h"
#include "vesko/wire/test_operations.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <qcoro/qcorotask.h>

using namespace mirt::core_bridge;
using namespace vesko::wire;
namespace test_ops = vesko::wire::test_ops;
using mirt::testing::await;

namespace {

// Points VESKO_CORE_DIR elsewhere for one test.
class CoreDirOverride final {
public:
    // The old value is saved in the initialiser, before the body replaces it. Create the override
    // before init() or candidatePaths() is called, so that they see the new folder.
    explicit CoreDirOverride(const QString& folder) : m_saved(qgetenv("VESKO_CORE_DIR"))
    {
        qputenv("VESKO_CORE_DIR", folder.toUtf8());
    }
    // A failing check returns from the test at once; restoring in the destructor covers that way
    // out too.
    ~CoreDirOverride() { qputenv("VESKO_CORE_DIR", m_saved); }
    // A copy would put the saved value back a second time, at a moment nobody expects.
    CoreDirOverride(const CoreDirOverride&) = delete;
    CoreDirOverride& operator=(const CoreDirOverride&) = delete;

private:
    QByteArray m_saved;
};

uint64_t readU64(Reader& r)
{
    return r.readU64();
}

// Asking does not raise the count: a test below reads it twice with nothing but failed calls
// between and expects the same number.
uint64_t dispatchCount(CoreLib& lib)
{
    return lib.wire().callSync(test_ops::kDispatchCount, {}, readU64);
}

// The answer is itself a synchronous reply but is not included, so 0 means that every earlier
// reply has been freed.
uint64_t liveSyncReplies(CoreLib& lib)
{
    return lib.wire().callSync(test_ops::kLiveSyncReplies, {}, readU64);
}

// Returns the exception itself and not its text, so a test can check both its type and its
// message; null means that the task succeeded.
template <class T> std::exception_ptr failureOf(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// The pointer must not be null, as rethrowing a null one is undefined. An exception not derived
// from std::exception passes through to the caller.
QString textOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

QByteArray hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

} // namespace

// The binding layer against the real core built from this tree (with its test operations).
class CoreLibTest : public QObject {
    Q_OBJECT

private slots:
    void recordListsCompareByIdentity()
    {
        const CoreList<int> list(std::vector<int>{1, 2});
        const CoreList<int> copy = list;
        // Built separately from equal elements, so it must compare unequal. The copy shares the
        // first list's identity, and with it the hash.
        const CoreList<int> sameContents(std::vector<int>{1, 2});
        QVERIFY(list == copy);
        QCOMPARE(list.hash(), copy.hash());
        QVERIFY(!(list == sameContents));
    }

    void initLoadsTheDevelopmentCore()
    {
        CoreLib lib;
        await(lib.init());
        QVERIFY(lib.isInitialised());
        // Built from the same variable that chooses the folder, so the check holds wherever the
        // build tree lies.
        const QString expected = QDir(qEnvironmentVariable("VESKO_CORE_DIR"))
                                     .filePath(QStringLiteral("libvesko_core.so"));
        QCOMPARE(lib.libraryDescription(), QStringLiteral("by open(%1)").arg(expected));
        // A real call, to show that the loaded library answers and was not merely opened.
        QVERIFY(!await(lib.api().getTimeZone()).isEmpty());
    }

    void aChosenFolderWithoutTheCoreIsReportedNotReplaced()
    {
        // The folder exists but is empty, so the missing library is the one thing that can fail.
        QTemporaryDir empty;
        const CoreDirOverride dir(empty.path());
        CoreLib lib;
        const std::exception_ptr failure = failureOf(lib.init());
        // Checked first, because the next steps rethrow the pointer and a null one must not be
        // rethrown.
        QVERIFY(failure);
        QVERIFY_THROWS_EXCEPTION(CoreLibraryError, std::rethrow_exception(failure));
        // The text names the one file tried, spelt as it was tried.
        const QString text = textOf(failure);
        QVERIFY2(text.contains(QStringLiteral("after trying %1/libvesko_core.so but it does not "
                                              "exist")
                                   .arg(empty.path())),
                 qPrintable(text));
        // "liblib" would appear if the prefix were added to a file name that already has it.
        QVERIFY2(!text.contains(QStringLiteral("liblib")), qPrintable(text));
        QVERIFY(!lib.isInitialised());
    }

    void withoutAChosenFolderOnlyTheProgramsAndTheBuildsFoldersCount()
    {
        const CoreDirOverride dir(QString{});
        // A folder that looks like a build tree, made the working folder.
        QTemporaryDir planted;
        // Gives the working folder the layout of a build tree, so a search relative to it would
        // have something to find.
        QVERIFY(QDir(planted.path()).mkpath(QStringLiteral("build/debug/lib")));
        const QString saved = QDir::currentPath();
        QVERIFY(QDir::setCurrent(planted.path()));
        const QStringList paths = CoreLibraryLocator::candidatePaths();
        // The working folder belongs to the whole process, so it is put back before the checks
        // below, any of which may leave the test.
        QVERIFY(QDir::setCurrent(saved));

        const QString programFolder = QCoreApplication::applicationDirPath();
        // The order matters as well as the paths: the program's own folder comes first, then the
        // two library folders beside it. value() gives an empty string for a missing entry, so a
        // short list fails the comparison instead of crashing.
        QCOMPARE(paths.value(0), QDir(programFolder).filePath(QStringLiteral("libvesko_core.so")));
        QCOMPARE(paths.value(1),
                 QDir::cleanPath(programFolder + QStringLiteral("/../lib/libvesko_core.so")));
        QCOMPARE(paths.value(2), QDir::cleanPath(programFolder +
                                                 QStringLiteral("/../lib/mirt-note/libvesko_core.so")));
        for (const QString& path : paths) {
            QVERIFY2(!path.startsWith(planted.path()), qPrintable(path));
        }
    }

    void coreFromAnotherTableIsRefusedWithBothNumbers()
    {
        // The library in this folder answers with the real content hash XORed with a constant. As
        // the constant is not zero, the two numbers differ whatever the table's hash is.
        const CoreDirOverride dir(QStringLiteral(VESKO_BADHASH_CORE_DIR));
        CoreLib lib;
        const std::exception_ptr failure = failureOf(lib.init());
        QVERIFY(failure);
        QVERIFY_THROWS_EXCEPTION(CoreLibStateError, std::rethrow_exception(failure));
        const QString text = textOf(failure);
        QVERIFY2(text.contains(QString::number(kContentHash)), qPrintable(text));
        QVERIFY2(text.contains(QString::number(kContentHash ^ 0x00A5A5A5)), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("different operation tables")));
        // The library could be opened and asked for its hash, yet a mismatch must leave the object
        // unusable.
        QVERIFY(!lib.isInitialised());
    }

    void wrapperBeforeInitFailsAndSendsNothing()
    {
        // A second, initialised library does the counting, because the fresh one cannot ask the
        // core anything.
        CoreLib ready;
        await(ready.init());
        const uint64_t before = dispatchCount(ready);

        CoreLib fresh;
        // A task reports the missing init() when it is awaited; callSync and callStream below have
        // to throw from the call itself.
        const std::exception_ptr failure = failureOf(fresh.api().getTimeZone());
        QVERIFY_THROWS_EXCEPTION(CoreLibStateError, std::rethrow_exception(failure));
        QVERIFY(textOf(failure).contains(QStringLiteral("has not been initialised")));
        QVERIFY_THROWS_EXCEPTION(
            CoreLibStateError, (void)fresh.wire().callSync(test_ops::kDispatchCount, {}, readU64));
        QVERIFY_THROWS_EXCEPTION(CoreLibStateError,
                                 (void)fresh.wire().callStream<uint32_t>(
                                     test_ops::kStream, {}, [](Reader& r) { return r.readU32(); }));

        // None of the three failed attempts may have reached the core.
        QCOMPARE(dispatchCount(ready), before);
    }

    void secondInitFailsAndKeepsTheFirst()
    {
        CoreLib lib;
        await(lib.init());
        const std::exception_ptr failure = failureOf(lib.init());
        QVERIFY_THROWS_EXCEPTION(CoreLibStateError, std::rethrow_exception(failure));
        QVERIFY(textOf(failure).contains(QStringLiteral("twice")));
        // The failed second init() must not undo the first, so the library still answers the call
        // below.
        QVERIFY(lib.isInitialised());
        QVERIFY(!await(lib.api().getTimeZone()).isEmpty());
    }

    void asyncRepliesFollowTheErrorStyle()
    {
        CoreLib lib;
        await(lib.init());
        // The length is given because the data starts with a zero byte, at which a plain C string
        // would end.
        const QByteArray echoed = await(lib.wire().callAsync(
            test_ops::kEcho, [](Writer& w) { w.writeBytes(QByteArrayView("\x00\x01", 2)); },
            [](Reader& r) { return r.readBytes(); }));
        QCOMPARE(echoed, QByteArray("\x00\x01", 2));

        // The first argument chooses how the operation fails: 0 gives an error reply, 1 a fault.
        // Both carry "abc", so the results differ in exception type and in the prefix of the text.
        const auto fail = [&lib](int32_t how) {
            return failureOf(lib.wire().callAsync(
                test_ops::kFail,
                [how](Writer& w) {
                    w.writeI32(how);
                    w.writeUtf8("abc");
                },
                [](Reader&) {}));
        };
        const std::exception_ptr error = fail(0);
        QVERIFY_THROWS_EXCEPTION(CoreCallException, std::rethrow_exception(error));
        QCOMPARE(textOf(error), QStringLiteral("CoreCallException(abc)"));
        const std::exception_ptr fault = fail(1);
        QVERIFY_THROWS_EXCEPTION(CoreFaultException, std::rethrow_exception(fault));
        QCOMPARE(textOf(fault), QStringLiteral("CoreFaultException(abc)"));
    }

    void brokenReplyStillCompletesTheCallWithAFault()
    {
        CoreLib lib;
        await(lib.init());
        // Throwing after decoding with the reply broken, and returning with it broken: the
        // call completes once, with a fault, instead of waiting for ever.
        for (const int32_t how : {0, 1}) {
            const std::exception_ptr fault = failureOf(lib.wire().callAsync(
                test_ops::kBreakReply, [how](Writer& w) { w.writeI32(how); }, [](Reader&) {}));
            QVERIFY_THROWS_EXCEPTION(CoreFaultException, std::rethrow_exception(fault));
            QVERIFY(textOf(fault).contains(QStringLiteral("testBreakReply lost its reply")));
        }
        // An ordinary call afterwards shows that the two broken replies left the connection
        // usable.
        const QByteArray after = await(lib.wire().callAsync(
            test_ops::kEcho, [](Writer& w) { w.writeBytes(QByteArrayView("after")); },
            [](Reader& r) { return r.readBytes(); }));
        QCOMPARE(after, QByteArray("after"));
    }

    // A reply that cannot be written (or, written, cannot be read) still ends each kind of
    // call exactly once: the encoder's failure as a fault, a failure that cannot be written
    // either as the fixed fault, an unreadable reply as the application's own decoding error.
    void everyKindOfCallEndsOnceWhenItsReplyIsBad_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("expected");
        // The two arrays run in parallel: the index is the kind of call the test makes, and the
        // name is the operation that appears in the expected text. Three kinds with three sorts of
        // failure make nine rows.
        const char* const kinds[] = {"async", "sync", "stream"};
        const char* const names[] = {"testBadReply", "testSyncBadReply", "testBadStream"};
        for (int kind = 0; kind < 3; ++kind) {
            const QString name = QString::fromLatin1(names[kind]);
            QTest::addRow("%s, encoder fails", kinds[kind])
                << kind << 0
                << QStringLiteral("CoreFaultException(malformed data in operation %1: text to "
                                  "write is not valid UTF-8)")
                       .arg(name);
            QTest::addRow("%s, failure unwritable too", kinds[kind])
                << kind << 1
                << QStringLiteral("CoreFaultException(the core could not write its answer)");
            // No CoreFaultException around this text: the core did send a result, and the decoder
            // on this side is what fails.
            QTest::addRow("%s, reply unreadable", kinds[kind])
                << kind << 2 << QStringLiteral("malformed UTF-8 in the text at offset 1");
        }
    }

    void everyKindOfCallEndsOnceWhenItsReplyIsBad()
    {
        QFETCH(int, kind);
        QFETCH(int, how);
        QFETCH(QString, expected);
        CoreLib lib;
        await(lib.init());
        // Compared again at the end: a port opened for the call must be closed however the call
        // ended.
        const int openPorts = mirt::platform::PortRegistry::instance().openCount();
        const auto writeHow = [how](Writer& w) { w.writeI32(how); };
        const auto readText = [](Reader& r) { return r.readText(); };

        QString failure;
        if (kind == 0) {
            // Bounded, so a call that never completes fails the test instead of hanging it.
            // TaskNotFinished is a std::exception too, so its handler has to come before the
            // general one.
            try {
                (void)mirt::testing::awaitWithin(
                    lib.wire().callAsync(test_ops::kBadReply, writeHow, readText),
                    std::chrono::seconds(60));
                QFAIL("the call succeeded");
            } catch (const mirt::testing::TaskNotFinished&) {
                QFAIL("the call never completed");
            } catch (const std::exception& error) {
                failure = QString::fromUtf8(error.what());
            }
        } else if (kind == 1) {
            try {
                (void)lib.wire().callSync(test_ops::kSyncBadReply, writeHow, readText);
                QFAIL("the call succeeded");
            } catch (const std::exception& error) {
                failure = QString::fromUtf8(error.what());
            }
        } else {
            const auto stream =
                lib.wire().callStream<QString>(test_ops::kBadStream, writeHow, readText);
            QStringList events;
            std::optional<QString> error;
            // Counts errors and normal ends together, so an error followed by a normal end would
            // be noticed as 2.
            int endings = 0;
            stream.listen(
                nullptr, [&events](const QString& event) { events << event; },
                [&error, &endings](const mirt::platform::StreamError& e) {
                    error = e.text();
                    ++endings;
                },
                [&endings] { ++endings; });
            QTRY_VERIFY_WITH_TIMEOUT(endings > 0, 60'000);
            // The event sent before the bad one must still be delivered.
            QCOMPARE(events, QStringList{QStringLiteral("ok")});
            QVERIFY(error.has_value());
            failure = *error;
            // Nothing arrives after the ending.
            QTest::qWait(50);
            QCOMPARE(endings, 1);
        }
        QCOMPARE(failure, expected);
        QCOMPARE(liveSyncReplies(lib), 0u);
        // Retried with the event loop running, since the port may close a little after the ending
        // has been seen.
        QTRY_COMPARE(mirt::platform::PortRegistry::instance().openCount(), openPorts);
    }

    void syncRepliesAreAlwaysFreed()
    {
        CoreLib lib;
        await(lib.init());
        QCOMPARE(liveSyncReplies(lib), 0u);
        // The decoder is a parameter of its own, so one helper serves good replies, error replies
        // and replies that cannot be decoded.
        const auto echo = [&lib](const char* text, auto decode) {
            return lib.wire().callSync(
                test_ops::kSyncEcho, [text](Writer& w) { w.writeUtf8(text); }, decode);
        };
        const auto readText = [](Reader& r) { return r.readText(); };

        QCOMPARE(echo("hi", readText), QStringLiteral("hi"));
        QVERIFY_THROWS_EXCEPTION(CoreCallException, echo("fail:no", readText));
        // A reply the application cannot decode is freed all the same.
        QVERIFY_THROWS_EXCEPTION(WireRangeError,
                                 echo("hi", [](Reader& r) { return r.readEnumIndex(1); }));
        // The last call read "hi" as an enum index. Its reply begins with the text's length, 2,
        // which is out of range for the limit of 1. That exception, like the error reply before
        // it, must not keep the buffer alive.
        QCOMPARE(liveSyncReplies(lib), 0u);
    }

    void syncEncodingFailureIsAnAbortFault()
    {
        CoreLib lib;
        await(lib.init());
        try {
            (void)lib.wire().callSync(
                test_ops::kSyncEcho, [](Writer&) { throw std::runtime_error("boom"); },
                [](Reader& r) { return r.readText(); });
            QFAIL("no fault");
        } catch (const CoreFaultException& fault) {
            // The encoder fails on this side, yet the caller gets a CoreFaultException, as for a
            // fault from the core, and not the runtime_error.
            QVERIFY2(fault.message().startsWith(QStringLiteral("EXECUTE_SYNC_ABORT boom ")),
                     qPrintable(fault.message()));
            // Something must follow the fixed beginning; what it says is left open here.
            QVERIFY(fault.message().size() > QStringLiteral("EXECUTE_SYNC_ABORT boom ").size());
        }
    }

    void streamEventsPostedBeforeListeningArriveInOrder()
    {
        CoreLib lib;
        await(lib.init());
        const int openPorts = mirt::platform::PortRegistry::instance().openCount();

        const auto stream = lib.wire().callStream<uint32_t>(
            test_ops::kStream,
            [](Writer& w) {
                // Five events numbered from 0, then the way to end: 0 is a normal end, while 1 and
                // 2 are the failures tested below.
                w.writeU32(5);
                w.writeI32(0);
            },
            [](Reader& r) { return r.readU32(); });
        // Every event and the end arrive while nobody listens.
        QTRY_VERIFY(stream.isEnded());

        QList<uint32_t> events;
        bool done = false;
        // Listening starts only after the stream has ended, so the events come from what the
        // stream kept, and the end must follow them and not get lost.
        stream.listen(
            nullptr, [&events](const uint32_t& event) { events << event; },
            [](const mirt::platform::StreamError& error) { QFAIL(qPrintable(error.text())); },
            [&done] { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(events, (QList<uint32_t>{0, 1, 2, 3, 4}));
        QCOMPARE(mirt::platform::PortRegistry::instance().openCount(), openPorts);
    }

    void streamEndsWithTheCoresFailure_data()
    {
        QTest::addColumn<int>("ending");
        QTest::addColumn<QString>("expected");
        QTest::newRow("error reply") << 1 << QStringLiteral("CoreCallException(stream failed)");
        QTest::newRow("fault reply") << 2 << QStringLiteral("CoreFaultException(stream aborted)");
    }

    void streamEndsWithTheCoresFailure()
    {
        QFETCH(int, ending);
        QFETCH(QString, expected);
        CoreLib lib;
        await(lib.init());
        const auto stream = lib.wire().callStream<uint32_t>(
            test_ops::kStream,
            [ending](Writer& w) {
                // One event before the failure, to show that a failing stream still delivers what
                // came earlier.
                w.writeU32(1);
                w.writeI32(ending);
            },
            [](Reader& r) { return r.readU32(); });
        int events = 0;
        std::optional<QString> failure;
        stream.listen(
            nullptr, [&events](const uint32_t&) { ++events; },
            [&failure](const mirt::platform::StreamError& error) { failure = error.text(); });
        // The failure arrives through the event loop, which this check keeps running while it
        // waits.
        QTRY_VERIFY(failure.has_value());
        QCOMPARE(events, 1);
        QCOMPARE(*failure, expected);
    }

    void callbackAnswersReachTheCoreAndTheHandleIsReleased()
    {
        CoreLib lib;
        await(lib.init());
        // Taken before the function is registered, so the comparison at the end covers the handle
        // made for it.
        const int64_t liveHandles = mirt::platform::livePersistentHandleCount();

        // The text is taken by value, so the coroutine owns it while suspended. The lambda
        // captures nothing, so its coroutines do not depend on the lambda's lifetime.
        std::function<QCoro::Task<std::optional<QString>>(QString)> command =
            [](QString input) -> QCoro::Task<std::optional<QString>> {
            if (input == QStringLiteral("throw")) {
                throw std::runtime_error("boom");
            }
            if (input == QStringLiteral("none")) {
                co_return std::nullopt;
            }
            co_return input.toUpper();
        };
        // The two functions translate around the command: the first decodes its input, the second
        // encodes its result, with a missing value kept distinct from a present one.
        const int64_t handle = lib.wire().registerFunction<QString, std::optional<QString>>(
            command, [](Reader& r) { return r.readText(); },
            [](Writer& w, const std::optional<QString>& out) {
                w.writeOption(out, [](Writer& x, const QString& text) { x.writeText(text); });
            });

        // One input for each outcome: a value, no value, an empty text and an exception.
        const std::vector<QString> inputs{QStringLiteral("abc"), QStringLiteral("none"), QString(),
                                          QStringLiteral("throw")};
        const auto outputs = await(lib.wire().callAsync(
            test_ops::kCallback,
            [&](Writer& w) {
                // The handle goes before the inputs because the core reads the arguments in this
                // order. The operation returns each answer as raw bytes, so the encoding itself
                // can be checked.
                w.writeFunctionHandle(handle);
                w.writeList(inputs, [](Writer& x, const QString& text) { x.writeText(text); });
            },
            [](Reader& r) { return r.readList([](Reader& x) { return x.readBytes(); }); }));

        QCOMPARE(outputs.size(), 4u);
        // Kind 0, a 1 for a present value, the length 3 and "ABC" in capitals.
        QCOMPARE(outputs[0], hex("00 01 03 00 00 00 41 42 43"));
        // Kind 0 and a 0 for no value. An empty text, next, has a 1 and the length 0 instead, so
        // the two cannot be confused.
        QCOMPARE(outputs[1], hex("00 00"));
        QCOMPARE(outputs[2], hex("00 01 00 00 00 00"));

        // A throwing function: kind 1 and its text, two line feeds and the stack trace.
        Reader failure{QByteArrayView(outputs[3])};
        QCOMPARE(failure.readU8(), uint8_t{1});
        const QString text = failure.readText();
        QVERIFY2(text.startsWith(QStringLiteral("boom\n\n")), qPrintable(text));
        // Skips the four letters of "boom" and the two line feeds; what remains has to be more
        // than white space.
        const QString trace = text.mid(6);
        QVERIFY2(!trace.trimmed().isEmpty(), qPrintable(text));

        // The release travels from the core as a message, so it may arrive after the call's result
        // and is waited for.
        QTRY_COMPARE(mirt::platform::livePersistentHandleCount(), liveHandles);
    }
};

// No windows are needed, but await() and the retried checks need an application object for their
// event loop.
QTEST_GUILESS_MAIN(CoreLibTest)
#include "core_lib_test.moc"
