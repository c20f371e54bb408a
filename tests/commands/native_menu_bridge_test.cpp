// The native menu bridge's payload tables, its pushes with retries over a fake sink and clock,
// and the host's calls that run commands.
#include "commands/command_palette_bus.h"
#include "commands/command_shortcut_bindings_notifier.h"
#include "commands/macos_menu_channel_sink.h"
#include "commands/macos_menu_sink.h"
#include "commands/macos_menu_sync.h"
#include "commands/macos_native_menu_bridge.h"
#include "commands/user_command_shortcuts_repository.h"
#include "log_capture.h"
#include "platform/fake_clock.h"
#include "platform/localized_text.h"
#include "platform/provider_container.h"
#include "qtest_registry.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace mirt::commands;
using mirt::platform::LocalizationKind;
using mirt::platform::ProviderContainer;

namespace {

// Answers each send at once: no handler until `handlerFromAttempt`, delivered from then on.
class FakeMenuSink final : public MacosMenuSink {
public:
    // Calls `done` before returning, so a push sees its answer synchronously. The attempt is
    // counted first: with `handlerFromAttempt` 5, attempts 1 to 4 answer noHandler and the fifth
    // is delivered. `sent` keeps the payload of failed attempts too, `delivered` just the accepted
    // ones.
    void syncMenu(const QVariantMap& payload, Done done) override
    {
        ++attempts;
        sent << payload;
        // A set error wins over `handlerFromAttempt`, so such a payload never lands in
        // `delivered`.
        if (failWith) {
            done(Outcome::failed, *failWith);
            return;
        }
        done(attempts >= handlerFromAttempt ? Outcome::delivered : Outcome::noHandler, {});
        if (attempts >= handlerFromAttempt)
            delivered << payload;
    }
    void setCallHandler(CallHandler handler) override { callHandler = std::move(handler); }

    int handlerFromAttempt = 1;
    std::optional<QString> failWith;
    int attempts = 0;
    QList<QVariantMap> sent;
    QList<QVariantMap> delivered;
    CallHandler callHandler;
};

// JSON objects are written with their keys in sorted order, so the expected strings can be
// compared as text however the payload was filled.
QString compact(const QVariant& value)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
}

// Wires the bridge to a container with its own shortcut storage and default chords, a fake sink
// and a fake clock. A test creates the bridge with makeBridge() once its sink is set up, then
// drives it through the frame scheduler or the clock.
struct BridgeFixture {
    explicit BridgeFixture(CommandChordMap defaults = {})
    {
        // The repository's root is the fixture's temporary directory, so a chord set in one test
        // is not found by the next.
        container.overrideWith(userCommandShortcutsRepositoryProvider, [this](ProviderContainer&) {
            return std::make_unique<UserCommandShortcutsRepository>([this] { return root.path(); });
        });
        // The defaults are captured by value because the notifier calls this function after the
        // constructor's argument is gone.
        container.overrideWith(commandShortcutBindingsProvider, [defaults](ProviderContainer& c) {
            return std::make_unique<CommandShortcutBindingsNotifier>(
                [defaults] { return defaults; }, c.read(userCommandShortcutsRepositoryProvider));
        });
        // Answers true for whatever reaches it, so `dispatched` lists the ids in the order the
        // bridge sent them.
        container.read(commandPaletteBusProvider)
            .registerHandler(QStringLiteral("recorder"),
                             makeCommandHandler([this](const CommandExecuteRequest& request) {
                                 dispatched << request.commandId;
                                 return true;
                             }));
    }
    MacosNativeMenuBridge* makeBridge()
    {
        bridge = std::make_unique<MacosNativeMenuBridge>(container, sink, clock, [] {
            return new QWidget;
        });
        return bridge.get();
    }
    // The key map of an item in the last delivered payload, as compact JSON ("" for none).
    QString keyOf(const char* menuId) const
    {
        // last() needs a delivered payload, so a test flushes the frame scheduler before it asks.
        for (const QVariant& item : sink.delivered.last().value("items").toList()) {
            const QVariantMap map = item.toMap();
            if (map.value("id") == QLatin1String(menuId))
                return map.contains("keyEquivalent") ? compact(map.value("keyEquivalent")) : QString();
        }
        // Differs from the empty string, so an item that is absent is not mistaken for one without
        // a key.
        return QStringLiteral("<missing>");
    }

    QTemporaryDir root;
    ProviderContainer container;
    FakeMenuSink sink;
    mirt::platform::FakeClock clock;
    // Declared after the container, sink and clock it was given, so it is destroyed before them.
    std::unique_ptr<MacosNativeMenuBridge> bridge;
    QStringList dispatched;
};

class NativeMenuBridgeTest final : public QObject {
    Q_OBJECT
private slots:
    void payloadTitlesAndKeyMaps_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("settingsChord");
        QTest::addColumn<QString>("expected");
        const QString none = QStringLiteral(R"({"id":"toggleNavigation","title":"%1"})");
        // The toggles have no chord in this table, so just the settings item carries a key map;
        // "mod" becomes the command flag.
        QTest::newRow("en, comma")
            << false << "mod+,"
            << R"({"items":[{"id":"openSettings","keyEquivalent":{"command":true,"control":false,"key":",","option":false,"shift":false},"title":"Settings…"},{"id":"toggleNavigation","title":"Navigation"},{"id":"toggleProperties","title":"Properties"},{"id":"togglePreview","title":"Preview"}]})";
        // A function key is written in upper case, "f5" as "F5", while letters stay lower case, as
        // the "p" and "v" of the next test show.
        QTest::newRow("zh, f5")
            << true << "mod+f5"
            << R"({"items":[{"id":"openSettings","keyEquivalent":{"command":true,"control":false,"key":"F5","option":false,"shift":false},"title":"设置…"},{"id":"toggleNavigation","title":"导航"},{"id":"toggleProperties","title":"属性"},{"id":"togglePreview","title":"预览"}]})";
        // A chord without a key gives no key map at all, rather than one with an empty key.
        QTest::newRow("modifiers only")
            << false << "mod+shift"
            << R"({"items":[{"id":"openSettings","title":"Settings…"},{"id":"toggleNavigation","title":"Navigation"},{"id":"toggleProperties","title":"Properties"},{"id":"togglePreview","title":"Preview"}]})";
        QTest::newRow("blank")
            << false << "  "
            << R"({"items":[{"id":"openSettings","title":"Settings…"},{"id":"toggleNavigation","title":"Navigation"},{"id":"toggleProperties","title":"Properties"},{"id":"togglePreview","title":"Preview"}]})";
    }
    void payloadTitlesAndKeyMaps()
    {
        QFETCH(bool, chinese);
        QFETCH(QString, settingsChord);
        QFETCH(QString, expected);
        // The row's chord is the single default, bound to the settings command.
        BridgeFixture f({{"app.cmd.open_settings", settingsChord}});
        const auto& bindings = f.container.read(commandShortcutBindingsProvider).bindingsOrEmpty();
        // buildPayload is static and works on the bindings and language passed in, so this test
        // needs neither bridge nor sink. No language gives the English titles.
        const auto payload = MacosMenuSync::buildPayload(
            &bindings, chinese ? std::optional(LocalizationKind::Zh) : std::nullopt);
        QCOMPARE(compact(payload), expected);
        // Without bindings no item carries a key map.
        QVERIFY(!compact(MacosMenuSync::buildPayload(nullptr, std::nullopt)).contains("keyEquivalent"));
    }

    // Follows one item's key through three states, each read from the last payload after a flush:
    // the default mod+shift+p, the user's mod+alt+v, then the default again. The changes go to the
    // bindings notifier and not to the bridge, so this also shows that the bridge listens to it.
    void aUserChordOnPreviewReachesTheMenuAndClearingItRestoresTheDefault()
    {
        BridgeFixture f({{"app.cmd.toggle_preview", "mod+shift+p"}});
        f.makeBridge()->frameScheduler().flush();
        QCOMPARE(f.keyOf("togglePreview"),
                 QStringLiteral(R"({"command":true,"control":false,"key":"p","option":false,"shift":true})"));
        auto& bindings = f.container.read(commandShortcutBindingsProvider);
        // A result that tests false means the chord was taken on; the next payload confirms it
        // with "v" and the option flag set.
        QVERIFY(!bindings.setUserChord("mod+alt+v", "app.cmd.toggle_preview"));
        f.bridge->frameScheduler().flush();
        QCOMPARE(f.keyOf("togglePreview"),
                 QStringLiteral(R"({"command":true,"control":false,"key":"v","option":true,"shift":false})"));
        // Removing the override does not leave the item without a key: the default chord shows
        // through again.
        bindings.clearUserOverride("app.cmd.toggle_preview");
        f.bridge->frameScheduler().flush();
        QCOMPARE(f.keyOf("togglePreview"),
                 QStringLiteral(R"({"command":true,"control":false,"key":"p","option":false,"shift":true})"));
        // A language change retitles at the next frame.
        const int before = f.sink.delivered.size();
        // The language is one object shared by the whole process, not part of the fixture.
        mirt::platform::ActiveLocalization::instance().setKind(LocalizationKind::ZhCn);
        f.bridge->frameScheduler().flush();
        // Reset before the checks, because a failing QVERIFY leaves the function at once and the
        // language would then stay changed for later tests.
        mirt::platform::ActiveLocalization::instance().setKind(std::nullopt);
        QVERIFY(f.sink.delivered.size() > before);
        // `before` is the old count and so the index of the first payload delivered after the
        // change.
        QCOMPARE(f.sink.delivered.at(before).value("items").toList().first().toMap().value("title"),
                 QVariant(QStringLiteral("设置…")));
    }

    void thePanelTogglesCarryTheirPanelsState()
    {
        BridgeFixture f;
        MacosNativeMenuBridge* bridge = f.makeBridge();
        bridge->frameScheduler().flush();
        // Returns an invalid QVariant when the item has no "checked" entry, which keeps "no state"
        // apart from false. The text for an absent item is valid, so the isValid() checks fail on
        // it too.
        const auto checkedOf = [&f](const char* menuId) {
            for (const QVariant& item : f.sink.delivered.last().value("items").toList()) {
                if (item.toMap().value("id") == QLatin1String(menuId))
                    return item.toMap().value("checked");
            }
            return QVariant(QStringLiteral("<missing>"));
        };
        // Until the shell reports the panels, no item claims a state.
        QVERIFY(!checkedOf("togglePreview").isValid());
        // The settings item is left out of the map and must stay without a state.
        bridge->setCheckedItems({{"toggleNavigation", true},
                                 {"toggleProperties", false},
                                 {"togglePreview", true}});
        bridge->frameScheduler().flush();
        QCOMPARE(checkedOf("toggleNavigation"), QVariant(true));
        QCOMPARE(checkedOf("toggleProperties"), QVariant(false));
        QCOMPARE(checkedOf("togglePreview"), QVariant(true));
        QVERIFY(!checkedOf("openSettings").isValid());
        // The same state again sends nothing new.
        const int before = f.sink.delivered.size();
        bridge->setCheckedItems(bridge->checkedItems());
        bridge->frameScheduler().flush();
        QCOMPARE(f.sink.delivered.size(), before);
    }

    void aLateHandlerGetsThePushAndAMissingOneGetsTwelveAttempts_data()
    {
        QTest::addColumn<int>("handlerFromAttempt");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("delivered");
        QTest::addColumn<bool>("warned");
        // A handler that is there from the start costs one attempt, and one that appears at the
        // fifth costs the push and four retries. With 1000 it never appears within the limit, so
        // the push gives up after twelve attempts and logs a warning.
        QTest::newRow("first") << 1 << 1 << 1 << false;
        QTest::newRow("fifth") << 5 << 5 << 1 << false;
        QTest::newRow("never") << 1000 << 12 << 0 << true;
    }
    void aLateHandlerGetsThePushAndAMissingOneGetsTwelveAttempts()
    {
        QFETCH(int, handlerFromAttempt);
        QFETCH(int, attempts);
        QFETCH(int, delivered);
        QFETCH(bool, warned);
        BridgeFixture f;
        f.sink.handlerFromAttempt = handlerFromAttempt;
        // Installed before the push, so that it sees a warning from the first attempt onwards.
        LogCapture log("mirt.commands.native_menu");
        f.makeBridge()->push();
        // The first attempt is made inside push() itself, without a frame or any time passing.
        QCOMPARE(f.sink.attempts, 1);
        // Each retry waits 50 ms on the clock.
        f.clock.advance(std::chrono::milliseconds(49));
        // One millisecond short of the first retry, so the count is still 1 in all three rows.
        QCOMPARE(f.sink.attempts, std::min(attempts, 1));
        // Twelve attempts need eleven retries, or 550 ms. These steps add 1000 ms, which leaves
        // room for a thirteenth attempt to show up if the limit did not hold.
        for (int i = 0; i < 20; ++i)
            f.clock.advance(std::chrono::milliseconds(50));
        QCOMPARE(f.sink.attempts, attempts);
        QCOMPARE(f.sink.delivered.size(), delivered);
        QCOMPARE(!log.lines().isEmpty(), warned);
    }

    // Retrying is for a missing handler alone. An error from the host ends the push, and its text
    // goes to the log.
    void anotherFailureEndsThePushAtOnce()
    {
        BridgeFixture f;
        f.sink.failWith = QStringLiteral("codec_error: broken");
        LogCapture log("mirt.commands.native_menu");
        f.makeBridge()->push();
        // Enough time for twenty retry intervals, yet the count below stays at 1.
        f.clock.advance(std::chrono::milliseconds(1000));
        QCOMPARE(f.sink.attempts, 1);
        QVERIFY(log.lines().join('\n').contains("broken"));
    }

    void hostCallsRunTheirCommandOnce()
    {
        BridgeFixture f;
        f.makeBridge();
        // Constructing the bridge is enough to install the handler; nothing has been pushed yet.
        QVERIFY(f.sink.callHandler);
        // The first four names map to commands. The last two, one of them the bridge's own
        // outgoing call, must run nothing, so four ids are expected from six calls.
        for (const char* method : {"openSettings", "toggleNavigation", "toggleProperties",
                                   "togglePreview", "syncMenu", "somethingElse"})
            f.sink.callHandler(QString::fromLatin1(method));
        QCOMPARE(f.dispatched,
                 (QStringList{"app.cmd.open_settings", "app.cmd.toggle_navigation",
                              "app.cmd.toggle_properties", "app.cmd.toggle_preview"}));
        // A bridge that has gone takes its handler with it.
        f.bridge.reset();
        // The destructor empties the sink's handler, so a later call from the host cannot reach a
        // destroyed bridge.
        QVERIFY(!f.sink.callHandler);
    }

    void aBridgeOutlivingItsContainerTouchesNothing()
    {
        // The frame goes after the container when the engine view tears down.
        QTemporaryDir root;
        auto container = std::make_unique<ProviderContainer>();
        auto sink = std::make_unique<FakeMenuSink>();
        mirt::platform::FakeClock clock;
        // Kept because `sink` is emptied when the provider moves it into the container. The
        // pointer is valid until container.reset() and is not used after it.
        FakeMenuSink* sinkSeen = sink.get();
        container->overrideWith(userCommandShortcutsRepositoryProvider, [&root](ProviderContainer&) {
            return std::make_unique<UserCommandShortcutsRepository>([&root] { return root.path(); });
        });
        // Gives its sink away, so this provider can build its value once.
        container->overrideWith(macosMenuSinkProvider,
                                [&sink](ProviderContainer&) { return std::move(sink); });
        auto bridge = std::make_unique<MacosNativeMenuBridge>(
            *container, container->read(macosMenuSinkProvider), clock, nullptr);
        QVERIFY(sinkSeen->callHandler);
        container.reset();
        // Container and sink are both gone here. The push and the destructor after it must not
        // reach for either; there is nothing left to compare, so the test passes by getting
        // through these two calls.
        bridge->push();
        bridge.reset();
    }
};

} // namespace

MIRT_REGISTER_QTEST(NativeMenuBridgeTest)
#include "native_menu_bridge_test.moc"
