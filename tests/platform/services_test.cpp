/*
 * Exercises the small services the application stands on: stored preferences, the configuration
 * folder, the message codec and method channels, logging, and texts that follow the language.
 * Stores are written through one instance and read through another, so that values must pass
 * through the file. Channel calls are coroutines started by callInto, whose results are awaited on
 * the event loop. Logging, the active language and the environment are shared by the whole
 * process, so tests that change them put them back for the tests that run later.
 */
#include "platform/config_paths.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/linked_binary_messenger.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/method_channel.h"
#include "platform/settings_preferences_store.h"
#include "platform/standard_message_codec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

using namespace mirt::platform;

Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

MIRT_LOGGING_CATEGORY(lcServicesTest, "mirt.tests.services")

QCoro::Task<> callInto(MethodChannel& channel, QString method, QVariant arguments, QVariant& result,
                       QString& errorCode)
{
    // The method and arguments are taken by value and live in the coroutine, while result and
    // errorCode are references, so the caller's variables must outlive the call. A successful call
    // leaves errorCode as it was, and a failed one leaves result as it was.
    try {
        result = co_await channel.call(std::move(method), std::move(arguments));
    } catch (const MethodChannelError& e) {
        errorCode = e.code();
    }
}

} // namespace

class ServicesTest final : public QObject {
    Q_OBJECT
private slots:
    void settingsStoreKeepsTypedValuesAcrossInstances()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("nested/preferences.ini"));
        {
            // The inner scope destroys this store before the file is read again, so no value can
            // come from its memory.
            SettingsPreferencesStore store(file);
            store.setString(QStringLiteral("app_locale"), QStringLiteral("zh-CN"));
            store.setInt(QStringLiteral("desktop_note_list_width_v1"), 300);
            store.setDouble(QStringLiteral("ratio"), 0.25);
            store.setBool(QStringLiteral("flag"), true);
            // A comma separates list entries in QSettings INI files, so this text must still come
            // back as one string.
            store.setString(QStringLiteral("list_like"), QStringLiteral("a, b"));
        }
        QVERIFY(QFile::exists(file)); // written at once, folder created
        SettingsPreferencesStore store(file);
        QCOMPARE(store.getString(QStringLiteral("app_locale")), QStringLiteral("zh-CN"));
        QCOMPARE(store.getInt(QStringLiteral("desktop_note_list_width_v1")), qint64(300));
        QCOMPARE(store.getDouble(QStringLiteral("ratio")), 0.25);
        QCOMPARE(store.getBool(QStringLiteral("flag")), true);
        QCOMPARE(store.getString(QStringLiteral("list_like")), QStringLiteral("a, b"));
        // A value of another kind reads as absent, not as a converted or default value such as
        // false.
        QCOMPARE(store.getBool(QStringLiteral("app_locale")), std::nullopt); // wrong kind
        QCOMPARE(store.getInt(QStringLiteral("missing")), std::nullopt);

        store.remove(QStringLiteral("app_locale"));
        // A fresh instance on the same file shows that the removal was written out, not just made
        // in the first store's memory.
        QVERIFY(!SettingsPreferencesStore(file).contains(QStringLiteral("app_locale")));
    }

    // INI files flatten a one-entry list to its text and keep an empty list as nothing.
    void settingsStoreKeepsListsOfAnyLength()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("preferences.ini"));
        // Lengths 0, 1 and 2; the last list also has a comma inside an entry, which must not split
        // it into three.
        const QList<QStringList> lists{{}, {QStringLiteral("INFO")},
                                       {QStringLiteral("WARN"), QStringLiteral("a, b")}};
        for (const QStringList& list : lists) {
            // Writing and reading use separate temporary stores, so each list passes through the
            // file. All rounds share one key, so a shorter or longer list must fully replace the
            // one before.
            SettingsPreferencesStore(file).setStringList(QStringLiteral("levels"), list);
            QCOMPARE(SettingsPreferencesStore(file).getStringList(QStringLiteral("levels")), list);
        }
        SettingsPreferencesStore store(file);
        store.setBool(QStringLiteral("flag"), true);
        // A missing key gives no list at all, which differs from the stored empty list that the
        // first round read back.
        QCOMPARE(store.getStringList(QStringLiteral("missing")), std::nullopt);
        InMemoryPreferencesStore memory;
        memory.setInt(QStringLiteral("k"), 1);
        QCOMPARE(memory.getStringList(QStringLiteral("k")), std::nullopt); // wrong kind
    }

    void unreadableStoreRaises()
    {
        QTemporaryDir dir;
        // A folder where the file should be: neither readable as INI nor writable.
        const QString file = dir.filePath(QStringLiteral("preferences.ini"));
        QVERIFY(QDir().mkpath(file));
        SettingsPreferencesStore store(file);
        // Building the store on an unusable path does not raise; the error arrives with the write.
        QVERIFY_THROWS_EXCEPTION(PreferencesUnavailableError,
                                 store.setString(QStringLiteral("k"), QStringLiteral("v")));
    }

    void inMemoryStoreCanFail()
    {
        InMemoryPreferencesStore store;
        store.setInt(QStringLiteral("k"), 1);
        QCOMPARE(store.getInt(QStringLiteral("k")), qint64(1));
        // The wrong kind gives nothing here as well, matching the store that is kept in a file.
        QCOMPARE(store.getString(QStringLiteral("k")), std::nullopt);
        // From here on reads and changes both raise, which lets callers be tested against a broken
        // store without touching the disk.
        store.setFailing(true);
        QVERIFY_THROWS_EXCEPTION(PreferencesUnavailableError,
                                 (void)store.getInt(QStringLiteral("k")));
        QVERIFY_THROWS_EXCEPTION(PreferencesUnavailableError, store.remove(QStringLiteral("k")));
    }

    void configFolderFollowsTheEnvironment()
    {
        // qgetenv gives an empty array for an unset variable too, so at the end an empty saved
        // value simply leaves the variable unset.
        const QByteArray saved = qgetenv(ConfigPaths::kConfigDirVariable);
        qputenv(ConfigPaths::kConfigDirVariable, "/tmp/mirt-config-test/");
        // The trailing slash is dropped, so joining a file name to the folder gives a single
        // separator.
        QCOMPARE(ConfigPaths::configDir(), QStringLiteral("/tmp/mirt-config-test"));
        QCOMPARE(ConfigPaths::preferencesFile(),
                 QStringLiteral("/tmp/mirt-config-test/preferences.ini"));
        qunsetenv(ConfigPaths::kConfigDirVariable);
        // The harness points the platform folder at the test home.
        QVERIFY(ConfigPaths::configDir().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
        if (!saved.isEmpty()) {
            qputenv(ConfigPaths::kConfigDirVariable, saved);
        }
    }

    void codecRoundTrips_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("null") << QVariant();
        QTest::newRow("true") << QVariant(true);
        QTest::newRow("false") << QVariant(false);
        // This is -1099511627776, which does not fit into 32 bits, so a codec that narrowed
        // integers would be caught. The negative sign checks sign handling too.
        QTest::newRow("int") << QVariant::fromValue(qint64(-1) << 40);
        QTest::newRow("double") << QVariant(-2.5);
        QTest::newRow("empty string") << QVariant(QString(""));
        QTest::newRow("chinese string") << QVariant(QStringLiteral("笔记 ✓"));
        // The explicit length keeps the leading zero byte, at which a plain C string would end.
        QTest::newRow("bytes") << QVariant(QByteArray("\x00\xff", 2));
        QTest::newRow("nested list") << QVariant(
            QVariantList{qint64(1), QStringLiteral("a"), QVariantList{QVariant(), true}});
        QTest::newRow("map") << QVariant(
            QVariantMap{{QStringLiteral("ready"), true},
                        {QStringLiteral("items"), QVariantList{qint64(2), 3.5}}});
    }

    void codecRoundTrips()
    {
        QFETCH(QVariant, value);
        const QVariant decoded = StandardMessageCodec::decode(StandardMessageCodec::encode(value));
        QCOMPARE(decoded, value);
        // QVariant can call two numbers of different types equal, so comparing values alone would
        // miss an integer that came back as another numeric type.
        QCOMPARE(decoded.typeId(), value.typeId());
    }

    void codecRefusesMalformedBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("unknown tag") << QByteArray("\x09", 1);
        QTest::newRow("cut integer") << QByteArray("\x03\x01\x02", 3);
        // The literal is split because "a" is a hex digit and would otherwise be read as part of
        // the escape before it. The explicit length keeps the zero bytes in the row.
        QTest::newRow("string longer than message") << QByteArray("\x05\xff\x00\x00\x00"
                                                                  "a",
                                                                  6);
        QTest::newRow("trailing bytes") << QByteArray("\x01\x01", 2);
        QTest::newRow("map with integer key")
            << QByteArray("\x08\x01\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00", 15);
    }

    void codecRefusesMalformedBytes()
    {
        QFETCH(QByteArray, bytes);
        // Bad input must raise. A null result would not do as a sign of failure, since null is
        // itself a value that can be encoded.
        QVERIFY_THROWS_EXCEPTION(MessageCodecError, (void)StandardMessageCodec::decode(bytes));
    }

    void codecRefusesUnsupportedValues()
    {
        // QVariant can hold a QPoint but the codec has no form for it, so encoding raises instead
        // of sending something else in its place.
        QVERIFY_THROWS_EXCEPTION(MessageCodecError,
                                 (void)StandardMessageCodec::encode(QVariant(QPoint(1, 2))));
    }

    void methodCallsCrossTheLink()
    {
        LinkedBinaryMessenger host;
        LinkedBinaryMessenger app;
        // The two messengers stand for the two ends of a connection. The channels on them are
        // paired by name, so both sides must use the same one.
        LinkedBinaryMessenger::link(host, app);
        MethodChannel hostSide(QStringLiteral("loading_complete"), host);
        MethodChannel appSide(QStringLiteral("loading_complete"), app);

        QVariantList received;
        // A returned value becomes the caller's result, and a thrown MethodChannelError reaches
        // the caller with its code. The arguments are recorded before the method is looked at, so
        // failed calls are recorded too.
        hostSide.setMethodCallHandler([&](const MethodCall& call) -> QVariant {
            received.append(call.arguments);
            if (call.method == QLatin1String("ready")) {
                return QStringLiteral("ok");
            }
            if (call.method == QLatin1String("fail")) {
                throw MethodChannelError(QStringLiteral("busy"), QStringLiteral("稍后再试"));
            }
            throw MethodChannelError(MethodChannelError::kNotImplemented, {});
        });

        QVariantList sent{qint64(1)};
        QVariant result;
        QString errorCode;
        // The task is kept in a local, and QTRY_COMPARE turns the event loop until the answer has
        // arrived.
        auto ready = callInto(appSide, QStringLiteral("ready"), sent, result, errorCode);
        sent.append(qint64(2)); // the sender's later changes never reach the receiver
        QTRY_COMPARE(result, QVariant(QStringLiteral("ok")));
        // The first recorded call holds [1], although sent has become [1, 2] by now.
        QCOMPARE(received.value(0), QVariant(QVariantList{qint64(1)}));

        auto fail = callInto(appSide, QStringLiteral("fail"), {}, result, errorCode);
        QTRY_COMPARE(errorCode, QStringLiteral("busy"));

        errorCode.clear();
        auto unknown = callInto(appSide, QStringLiteral("unknown"), {}, result, errorCode);
        QTRY_COMPARE(errorCode, MethodChannelError::kNotImplemented);

        // Without clearing, the code left by the call before would satisfy the next check at once,
        // even if no answer ever came.
        errorCode.clear();
        // Nothing on the host listens to this channel. The caller gets the same code as for a
        // method the handler does not know, and is not left waiting.
        MethodChannel unheard(QStringLiteral("menu"), app);
        auto missing = callInto(unheard, QStringLiteral("open"), {}, result, errorCode);
        QTRY_COMPARE(errorCode, MethodChannelError::kNotImplemented);
    }

    void failureLogLinesCarryTheStack()
    {
        const QString text =
            Logging::formatFailure(QStringLiteral("初始化失败:"), QStringLiteral("boom"),
                                   QStringLiteral("frame 1\nframe 2"));
        // A space joins the heading and the message, and the stack starts on a line of its own
        // with its line breaks kept.
        QCOMPARE(text, QStringLiteral("初始化失败: boom\n堆栈跟踪: frame 1\nframe 2"));
        QVERIFY(!Logging::captureStackTrace().isEmpty());
        // The exception's text is taken as UTF-8, so Chinese messages survive.
        QCOMPARE(Logging::describe(std::make_exception_ptr(std::runtime_error("磁盘已满"))),
                 QStringLiteral("磁盘已满"));
    }

    void categoriesAreSilentWhenLoggingIsOff()
    {
        // Logging starts out following the kind of build, so this check relies on earlier tests
        // not having changed the switch.
        QCOMPARE(Logging::isEnabled(), Logging::isDevelopmentBuild());
        QCOMPARE(lcServicesTest().isDebugEnabled(), Logging::isDevelopmentBuild());
        Logging::setEnabled(false);
        // The switch silences warnings and critical lines too, not just debug output.
        QVERIFY(!lcServicesTest().isDebugEnabled());
        QVERIFY(!lcServicesTest().isWarningEnabled());
        QVERIFY(!lcServicesTest().isCriticalEnabled());
        Logging::setEnabled(true);
        QVERIFY(lcServicesTest().isDebugEnabled());
        QVERIFY(lcServicesTest().isWarningEnabled());
        // Back to the build's default, as the switch holds for the whole process.
        Logging::setEnabled(Logging::isDevelopmentBuild());
    }

    void keystrokeLinesAreOffUnlessAskedFor()
    {
        Logging::setEnabled(true);
        // Turning logging on opens other categories' debug lines but not those about keystrokes,
        // whose warnings still pass. They need a rule of their own, as set below.
        QVERIFY(!lcKeystrokes().isDebugEnabled());
        QVERIFY(lcKeystrokes().isWarningEnabled());
        QVERIFY(lcServicesTest().isDebugEnabled());

        QLoggingCategory::setFilterRules(QStringLiteral("mirt.editor.keys.debug=true"));
        QVERIFY(lcKeystrokes().isDebugEnabled());
        // A rule never opens the application's lines while logging is off.
        Logging::setEnabled(false);
        // The rule is still in force here, yet the switch wins over it.
        QVERIFY(!lcKeystrokes().isDebugEnabled());

        // setFilterRules replaces the earlier rules, so an empty text removes the one added above.
        QLoggingCategory::setFilterRules(QString());
        Logging::setEnabled(Logging::isDevelopmentBuild());
    }

    void localizedTextFollowsTheActiveKind_data()
    {
        QTest::addColumn<int>("kind"); // -1: none
        QTest::addColumn<QString>("expected");
        // With no language chosen the English text is used. The regional kinds follow their
        // language, so en_US reads as en and zh_CN as zh.
        QTest::newRow("none") << -1 << QStringLiteral("Close");
        QTest::newRow("en") << int(LocalizationKind::En) << QStringLiteral("Close");
        QTest::newRow("en_US") << int(LocalizationKind::EnUs) << QStringLiteral("Close");
        QTest::newRow("zh") << int(LocalizationKind::Zh) << QStringLiteral("关闭");
        QTest::newRow("zh_CN") << int(LocalizationKind::ZhCn) << QStringLiteral("关闭");
    }

    void localizedTextFollowsTheActiveKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        const auto active =
            kind < 0 ? std::nullopt : std::optional(static_cast<LocalizationKind>(kind));
        // The active language is one object for the whole process; it is set back to none at the
        // end so that the next row or test does not inherit it.
        ActiveLocalization::instance().setKind(active);
        QCOMPARE(localized("Close", "关闭"), expected);
        // The overload for QString must choose in the same way as the one for literals.
        QCOMPARE(localized(QStringLiteral("Close"), QStringLiteral("关闭")), expected);
        ActiveLocalization::instance().setKind(std::nullopt);
    }

    // What a widget sets through followLanguage is set at once, anew on every language change
    // and never again once the widget is gone.
    void followLanguageSetsNowOnEveryChangeAndWhileTheOwnerLives()
    {
        auto& active = ActiveLocalization::instance();
        active.setKind(LocalizationKind::En);
        QStringList seen;
        auto owner = std::make_unique<QObject>();
        // The first call happens inside followLanguage, so seen has an entry before any change is
        // made.
        followLanguage(owner.get(), [&seen] { seen << localized("Close", "关闭"); });
        QCOMPARE(seen, QStringList{QStringLiteral("Close")});

        active.setKind(LocalizationKind::ZhCn);
        active.setKind(LocalizationKind::ZhCn); // the same kind is no change
        // Going back to none is a change as well and brings back the English text. The calls so
        // far give Close, 关闭 and Close, with nothing added by the repeated ZhCn.
        active.setKind(std::nullopt);
        QCOMPARE(seen, (QStringList{QStringLiteral("Close"), QStringLiteral("关闭"),
                                    QStringLiteral("Close")}));

        owner.reset();
        active.setKind(LocalizationKind::Zh);
        // Had the callback outlived its owner, the switch to Zh would have added a fourth entry.
        QCOMPARE(seen.size(), 3);
        active.setKind(std::nullopt);
    }
};

QTEST_GUILESS_MAIN(ServicesTest)
#include "services_test.moc"
