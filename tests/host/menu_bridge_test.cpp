// The host's menu bar: key equivalents, "syncMenu" applied to the mirrored items, choices sent
// back to the application, pruning and the About panel.
#include "about_panel.h"
#include "app_delegate.h"
#include "main_menu.h"
#include "main_menu_pruning.h"
#include "main_window.h"
#include "menu_key_equivalent.h"

#include "platform/method_channel.h"
#include "ui_kit/app_alert_dialog.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using mirt::platform::MethodChannel;
using mirt::platform::MethodResult;

namespace {

// Counts from one: n = 1 gives kFirstFunctionKey itself and n = 5 the code point four above it.
// The number is not range-checked here, so rows for invalid tokens expect an empty string instead
// of calling this.
QString functionKey(int n)
{
    return QString(QChar(char16_t(MenuKeyEquivalent::kFirstFunctionKey + n - 1)));
}

// Writes the four modifier entries even when they are false. A row that needs a missing entry or
// one of the wrong type has to build its map by hand.
QVariantMap keyMap(const QString& key, bool command = false, bool shift = false)
{
    return {{"key", key}, {"command", command}, {"control", false}, {"option", false},
            {"shift", shift}};
}

// Without a key the item gets no "keyEquivalent" entry at all, which differs from an entry of the
// wrong type. The parameter is a QVariant rather than a map so that a test can pass such a wrong
// type, as with QVariant("k").
QVariantMap syncItem(const QString& id, const QString& title, std::optional<QVariant> key = {})
{
    QVariantMap item{{"id", id}, {"title", title}};
    if (key)
        item.insert("keyEquivalent", *key);
    return item;
}

// Entries are plain QVariants, so a list may also hold something that is not an item map.
QVariantMap payload(const QVariantList& items)
{
    return {{"items", items}};
}

// The object name carries the action by which the pruning recognizes an item. Left out, the name
// stays empty, and that is a case of its own in the View menu test.
QAction* addNamed(QMenu* menu, const QString& title, const QString& action = {})
{
    QAction* item = menu->addAction(title);
    item->setObjectName(action);
    return item;
}

// Separators become "---", so a single list comparison covers both the order of the items and the
// lines between them.
QStringList titles(const QMenu* menu)
{
    QStringList list;
    for (const QAction* item : menu->actions())
        list << (item->isSeparator() ? QStringLiteral("---") : item->text());
    return list;
}

// A delegate with a main window whose engine is not started; the application's end of the
// menu channel is reachable for the test.
struct HostFixture {
    // The window is built before the launch call, so its menu bar already exists when the delegate
    // starts. No attachMainWindow call is made here, unlike for the plain QMainWindow further
    // down.
    HostFixture()
    {
        window = std::make_unique<MainWindow>();
        delegate.applicationDidFinishLaunching();
    }
    // Callers dereference the result without a check, so pass only the id of a mirrored item.
    QAction* item(const char* id) const { return delegate.syncedMenuItem(QString::fromLatin1(id)); }
    // Makes a new channel object on each call, over the messenger of the same engine view. A
    // handler set through such a temporary is expected to go on receiving after the temporary is
    // gone.
    MethodChannel appChannel() const
    {
        return MethodChannel(AppDelegate::kMenuChannel, window->engineView()->appMessenger());
    }
    // Turns the asynchronous channel call into a blocking one by running the event loop until the
    // answer arrives. After a timeout the test is marked as failed and the caller gets a default
    // MethodResult.
    MethodResult call(const QString& method, const QVariant& arguments)
    {
        std::optional<MethodResult> answer;
        appChannel().invokeMethod(method, arguments,
                                  [&answer](const MethodResult& result) { answer = result; });
        // QTRY_VERIFY contains a bare "return;" for the failing case, which does not compile in a
        // function that returns a value. The lambda gives it a void function to leave.
        [&] { QTRY_VERIFY(answer.has_value()); }();
        return answer.value_or(MethodResult{});
    }

    // Members are destroyed in reverse order of declaration, so the window goes before the
    // delegate.
    AppDelegate delegate;
    std::unique_ptr<MainWindow> window;
};

// Qt Test runs the private slots in order of declaration. A slot whose name ends in _data fills
// the table for the slot without that ending, which then runs once per row. The tests build their
// own delegates and windows, so no menu state passes from one to the next.
class MenuBridgeTest final : public QObject {
    Q_OBJECT
private slots:
    // The setting is static and has to be made before the first MainWindow is constructed; it then
    // holds for the whole run.
    void initTestCase() { mirt::shell::AppEngineView::setAutoStart(false); }

    // Covers three kinds of token: F followed by a number, named keys, and single characters. An
    // empty expected string means that the token has no key equivalent.
    void keyTokensConvert_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("expected");
        QTest::newRow("F1") << "F1" << functionKey(1);
        QTest::newRow("f12") << "f12" << functionKey(12);
        // The part after F is read as a number, not compared as text, so a leading zero or a plus
        // sign still gives 5.
        QTest::newRow("F05") << "F05" << functionKey(5);
        QTest::newRow("F+5") << "F+5" << functionKey(5);
        // Only 1 to 12 count as function keys. 13, 0 and -1 are numbers too, but they fall outside
        // that range and give an empty string.
        QTest::newRow("F13") << "F13" << "";
        QTest::newRow("F0") << "F0" << "";
        QTest::newRow("F-1") << "F-1" << "";
        // With no number behind it, F is an ordinary letter and keeps its case.
        QTest::newRow("F") << "F" << "F";
        QTest::newRow("f") << "f" << "f";
        QTest::newRow("space") << "space" << " ";
        // Named keys are case-sensitive, unlike the F of a function key: "space" converts and
        // "Space" does not.
        QTest::newRow("Space") << "Space" << "";
        QTest::newRow("a") << "a" << "a";
        QTest::newRow("A") << "A" << "A";
        QTest::newRow("comma") << "," << ",";
        QTest::newRow("tab") << "tab" << "";
        QTest::newRow("enter") << "enter" << "";
        // Two code units, e and a combining accent, form one visible character. A check for a
        // string length of 1 would reject this token.
        QTest::newRow("combined e") << QStringLiteral("e\u0301") << QStringLiteral("e\u0301");
    }
    void keyTokensConvert()
    {
        QFETCH(QString, token);
        QFETCH(QString, expected);
        QCOMPARE(MenuKeyEquivalent::macKeyEquivalentString(token), expected);
    }

    // Each row gives the map, then the expected key, modifier mask and item text. In the mask,
    // shift is 1 << 17, option 1 << 19 and command 1 << 20; in the text they read Shift, Alt and
    // Ctrl.
    void keyMapsSetTheKeyAndMask_data()
    {
        QTest::addColumn<QVariantMap>("map");
        QTest::addColumn<QString>("key");
        QTest::addColumn<quint64>("mask");
        QTest::addColumn<QString>("text");
        // Both bits add up: 1048576 for command plus 131072 for shift gives 1179648.
        QTest::newRow("command shift") << keyMap("k", true, true) << "k"
                                       << quint64((1 << 20) + (1 << 17)) << "Preview\tCtrl+Shift+K";
        QTest::newRow("no modifier entries") << QVariantMap{{"key", "k"}} << "k" << quint64(0)
                                             << "Preview\tK";
        // A modifier counts only if it is a real bool. The text "true" leaves the command bit
        // unset, so option alone remains: 1 << 19, shown as Alt+K.
        QTest::newRow("command as text")
            << QVariantMap{{"key", "k"}, {"command", "true"}, {"option", true}} << "k"
            << quint64(1 << 19) << "Preview\tAlt+K";
        QTest::newRow("function key") << keyMap("F5", true) << functionKey(5) << quint64(1 << 20)
                                      << "Preview\tCtrl+F5";
        // If the key does not convert, the modifiers go with it: command is true here, yet the
        // mask is 0 and the text has no tab part.
        QTest::newRow("not convertible") << keyMap("tab", true) << "" << quint64(0) << "Preview";
        QTest::newRow("key not a text") << QVariantMap{{"key", 5}, {"command", true}} << ""
                                        << quint64(0) << "Preview";
        QTest::newRow("empty map") << QVariantMap{} << "" << quint64(0) << "Preview";
    }
    void keyMapsSetTheKeyAndMask()
    {
        QFETCH(QVariantMap, map);
        QFETCH(QString, key);
        QFETCH(quint64, mask);
        QFETCH(QString, text);
        QAction item(QStringLiteral("Preview"));
        // Starts from an item that already has a key and a mask. The rows that expect nothing
        // would otherwise pass even if apply() left the item untouched.
        MenuKeyEquivalent::set(item, QStringLiteral(","), MenuKeyEquivalent::kCommandFlag);
        MenuKeyEquivalent::apply(item, map);
        QCOMPARE(MenuKeyEquivalent::key(item), key);
        QCOMPARE(MenuKeyEquivalent::mask(item), mask);
        QCOMPARE(item.text(), text);
        // The chord is only text behind the tab character, which a menu draws in its shortcut
        // column. A real shortcut here would make the item react to the key itself.
        QVERIFY(item.shortcut().isEmpty());
    }

    // Runs several syncs on one window, so each step builds on the titles and keys that the
    // previous one left. Keep the order when adding a step.
    void syncSetsTitlesAndKeysOfTheMirroredItems()
    {
        HostFixture f;
        // Four items are mirrored: openSettings and the three panel toggles. The sync below also
        // names an id outside this set, which must not disturb the entries next to it.
        QCOMPARE(f.delegate.syncedMenuItemIds().size(), 4);
        f.delegate.applyMenuSync(payload({
            syncItem("openSettings", QStringLiteral("设置…"), keyMap(",", true)),
            syncItem("togglePreview", "Preview", keyMap("p", true, true)),
            syncItem("unknownItem", "Nope", keyMap("u", true)),
        }));
        QCOMPARE(f.item("openSettings")->text(), QStringLiteral("设置…\tCtrl+,"));
        QCOMPARE(f.item("togglePreview")->text(), QStringLiteral("Preview\tCtrl+Shift+P"));
        // This id was not in the payload, so the item keeps the title it was built with.
        QCOMPARE(f.item("toggleNavigation")->text(), QStringLiteral("Navigation"));

        // Without a key map the key goes; an empty title keeps the title; later ones win.
        f.delegate.applyMenuSync(payload({
            syncItem("openSettings", ""),
            syncItem("togglePreview", "First", keyMap("a", true)),
            syncItem("togglePreview", "", keyMap("b", true)),
        }));
        QCOMPARE(f.item("openSettings")->text(), QStringLiteral("设置…"));
        // Entries for one id are applied in turn. The first sets "First" and the key a; the second
        // has an empty title, so "First" stays, and its key b replaces a.
        QCOMPARE(f.item("togglePreview")->text(), QStringLiteral("First\tCtrl+B"));
        QCOMPARE(MenuKeyEquivalent::key(*f.item("openSettings")), QString());
        QCOMPARE(MenuKeyEquivalent::mask(*f.item("openSettings")), quint64(0));

        // Malformed "items" and an empty list change nothing.
        const QString before = f.item("togglePreview")->text();
        // The list with a valid item and the number 5 matters most: one entry that is no map
        // rejects the whole list, so the title "Bad" must not show up either.
        for (const QVariantMap& malformed :
             {QVariantMap{}, QVariantMap{{"items", "x"}}, payload({}),
              payload({syncItem("togglePreview", "Bad"), QVariant(5)}),
              QVariantMap{{"other", QVariantList{}}}}) {
            f.delegate.applyMenuSync(malformed);
            QCOMPARE(f.item("togglePreview")->text(), before);
        }
        // A non-map key equivalent clears.
        f.delegate.applyMenuSync(payload({syncItem("togglePreview", "", QVariant("k"))}));
        // The empty title kept "First", and the text "k" in place of a key map removed Ctrl+B.
        QCOMPARE(f.item("togglePreview")->text(), QStringLiteral("First"));
        // Labels only: Quit alone has a real shortcut, which no key layer of the application runs.
        for (QAction* item : AppDelegate::allMenuItems(f.window->menuBar()->actions()))
            QVERIFY2(item->shortcut().isEmpty() || item->objectName() == MainMenu::kQuitAction,
                     qPrintable(item->objectName()));
    }

    // Follows the check marks through three sources: the initial state, a sync with a "checked"
    // entry, and a click by the user. Only the sync may change a mark.
    void thePanelTogglesShowTheReportedState()
    {
        HostFixture f;
        for (const char* id : {"toggleNavigation", "toggleProperties", "togglePreview"})
            QVERIFY2(f.item(id)->isCheckable() && !f.item(id)->isChecked(), id);
        // Settings opens something rather than switching it, so it must not take part in the check
        // marks.
        QVERIFY(!f.item("openSettings")->isCheckable());
        QVariantMap navigation = syncItem("toggleNavigation", "Navigation");
        navigation.insert("checked", true);
        QVariantMap preview = syncItem("togglePreview", "Preview");
        preview.insert("checked", false);
        f.delegate.applyMenuSync(payload({navigation, preview}));
        QVERIFY(f.item("toggleNavigation")->isChecked());
        QVERIFY(!f.item("togglePreview")->isChecked());
        // Choosing an item asks for the toggle; the mark waits for the application's answer.
        f.item("toggleNavigation")->trigger();
        // A checkable QAction flips its own mark when triggered. The mark has to be back at the
        // last reported value, true, until the next sync says otherwise.
        QVERIFY(f.item("toggleNavigation")->isChecked());
        navigation.insert("checked", false);
        f.delegate.applyMenuSync(payload({navigation}));
        QVERIFY(!f.item("toggleNavigation")->isChecked());
        // A state that is no bool changes nothing.
        preview.insert("checked", "yes");
        // QVariant would convert the text "yes" to true. The mark staying off shows that the type
        // is tested before the value is used.
        f.delegate.applyMenuSync(payload({preview}));
        QVERIFY(!f.item("togglePreview")->isChecked());
    }

    // Leaves out applicationDidFinishLaunching on purpose. The index starts empty, and
    // applyMenuSync has to build it before it can look up an id; otherwise the first sync would be
    // lost.
    void aSyncBeforeLaunchIndexesFirst()
    {
        AppDelegate delegate;
        MainWindow window;
        QVERIFY(delegate.syncedMenuItemIds().isEmpty());
        delegate.applyMenuSync(payload({syncItem("toggleNavigation", "导航", keyMap("1", true))}));
        QCOMPARE(delegate.syncedMenuItemIds().size(), 4);
        QCOMPARE(delegate.syncedMenuItem("toggleNavigation")->text(), QStringLiteral("导航\tCtrl+1"));
    }

    // Goes through the real channel instead of calling applyMenuSync, so it also covers how the
    // method name is dispatched and what is answered.
    void theChannelAnswersSyncAndRefusesOtherMethods()
    {
        HostFixture f;
        QCOMPARE(f.call("syncMenu", payload({syncItem("togglePreview", "预览", keyMap("p", true))}))
                     .kind,
                 MethodResult::Kind::Success);
        QCOMPARE(f.item("togglePreview")->text(), QStringLiteral("预览\tCtrl+P"));
        // A call without arguments is still answered as a success, with an invalid QVariant as its
        // value.
        const MethodResult nullArgument = f.call("syncMenu", QVariant());
        QCOMPARE(nullArgument.kind, MethodResult::Kind::Success);
        QVERIFY(!nullArgument.value.isValid());
        // The payload is well formed, so the method name alone causes the refusal.
        QCOMPARE(f.call("refresh", payload({})).kind, MethodResult::Kind::NotImplemented);
        QCOMPARE(f.item("togglePreview")->text(), QStringLiteral("预览\tCtrl+P"));
        // The handler is installed once.
        QVERIFY(f.delegate.menuChannelHandlerInstalled());
    }

    // The test takes the application's end of the channel and records the method names. A chosen
    // item sends its id as the method name.
    void choosingAnItemSendsItsIdOnceAndKeysTriggerNoItem()
    {
        HostFixture f;
        QStringList received;
        f.appChannel().setMethodCallHandler([&](const mirt::platform::MethodCall& call) {
            received << call.method;
            return QVariant();
        });
        for (const char* id : {"openSettings", "toggleNavigation", "toggleProperties", "togglePreview"})
            f.item(id)->trigger();
        // Polls, because a message need not have arrived when trigger() returns. Comparing the
        // whole list checks the order and also that no id came twice.
        QTRY_COMPARE(received, (QStringList{"openSettings", "toggleNavigation", "toggleProperties",
                                            "togglePreview"}));
        // A key equivalent is only a label: its chord reaches the window, not the item.
        f.delegate.applyMenuSync(payload({syncItem("togglePreview", "Preview", keyMap("p", true))}));
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QTest::keyClick(f.window.get(), Qt::Key_P, Qt::ControlModifier);
        // An unwanted message cannot be polled for, so the event loop gets a short while to
        // deliver one before the count is compared with the earlier 4.
        QTest::qWait(30);
        QCOMPARE(received.size(), 4);

        // Without its engine the window sends nothing.
        AppDelegate lone;
        // A plain QMainWindow has a menu bar but no engine view, so the delegate can index its
        // items and still has nowhere to send a choice.
        QMainWindow plain;
        MainMenu::populate(*plain.menuBar(), QStringLiteral("Mirt Note"));
        // The window is handed over before the launch call, and its menu is already filled by
        // then.
        lone.attachMainWindow(plain);
        lone.applicationDidFinishLaunching();
        lone.syncedMenuItem("togglePreview")->trigger();
        QTest::qWait(30);
        QCOMPARE(received.size(), 4);
    }

    // Quit is the exception to the label rule: its shortcut is real and must work wherever the
    // focus is.
    void ctrlQQuitsFromAnyWidgetAndTheItemSaysSo()
    {
        HostFixture f;
        QAction* quit = AppDelegate::menuItem(f.window->menuBar(), MainMenu::kQuitAction);
        QVERIFY(quit != nullptr);
        QCOMPARE(quit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        // Qt matches a shortcut only within the active window, so the key must not be sent before
        // activation has gone through.
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        // Pressed in a field deep in the window, as on any screen.
        auto* field = new QLineEdit(f.window->centralWidget());
        // A child added to a window that is already visible stays hidden until it is shown itself,
        // and a hidden field would not get the focus.
        field->show();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!f.window->isVisible());
        // The chord must be taken by the shortcut and leave no text in the field.
        QCOMPARE(field->text(), QString());
    }

    // An item goes if its action is a tab action or if its title speaks of tabs. "Next" can only
    // be found by its action, while "Show All Tabs" and "Something with TAB BAR" have unrelated
    // actions and are found by title, regardless of case.
    void viewMenuLosesTabItems()
    {
        QMenuBar bar;
        QMenu* view = bar.addMenu("View");
        addNamed(view, "Navigation", MainMenu::kNavigationAction);
        addNamed(view, "Show Tab Bar", "toggleTabBar:");
        addNamed(view, "Show All Tabs", "anything:");
        addNamed(view, "Something with TAB BAR", "other:");
        addNamed(view, "Tab bar without action");
        addNamed(view, "Next", "selectNextTab:");
        view->addSeparator();
        view->addSeparator();
        MainMenuPruning::removeViewMenuTabBarItems(&bar);
        // The item without an action stays although its title says "Tab bar". This call leaves
        // separators alone too, even two in a row.
        QCOMPARE(titles(view), (QStringList{"Navigation", "Tab bar without action", "---", "---"}));
    }

    // An item is written as "title|action", a title alone means that it has no action, and "---"
    // is a separator. Each row contains an "undo" action, since that is what marks a menu as the
    // Edit menu.
    void editMenuLosesSystemTextItems_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("english") << QStringList{"Undo|undo", "Copy|copy:", "---",
                                                "Find", "Spelling and Grammar", "Speak|startSpeaking:",
                                                "Start Dictation…|x:", "Emoji & Symbols|y:", "---",
                                                "---"}
                                 << QStringList{"Undo", "Copy"};
        // The titles without an action can only be recognized by their Chinese wording, so the
        // title lists must cover more than English.
        QTest::newRow("chinese") << QStringList{"撤销|undo", "查找", "拼写和语法", "替换", "转换",
                                                "语音", "自动填充", "粘贴|paste:"}
                                 << QStringList{"撤销", "粘贴"};
        // "Look" and "Upper" are titles that give nothing away, so these two must be found by
        // their actions. "Keep" shows that an unknown action is no reason to remove an item.
        QTest::newRow("by action") << QStringList{"Undo|undo", "Look|performFindPanelAction:",
                                                  "Upper|uppercaseWord:", "Keep|keep:"}
                                   << QStringList{"Undo", "Keep"};
    }
    void editMenuLosesSystemTextItems()
    {
        QFETCH(QStringList, items);
        QFETCH(QStringList, kept);
        QMenuBar bar;
        QMenu* edit = bar.addMenu("Edit");
        for (const QString& spec : items) {
            // For a title without a bar, section() returns an empty action, and the item then gets
            // an empty object name.
            if (spec == QLatin1String("---"))
                edit->addSeparator();
            else
                addNamed(edit, spec.section('|', 0, 0), spec.section('|', 1, 1));
        }
        QCOMPARE(MainMenuPruning::editMenu(&bar), edit);
        // Pruned before it opens; a menu without "undo" is left alone.
        MainMenuPruning::menuNeedsUpdate(edit);
        QStringList shown = titles(edit);
        // Separators between the remaining items are not compared. The last check reads the titles
        // anew, because this copy no longer has any, and demands only that none is left at the
        // end.
        shown.removeAll("---");
        QCOMPARE(shown, kept);
        QVERIFY(!titles(edit).endsWith("---"));
    }

    // The fixture has launched once already, so the two lists show that a second launch call
    // neither removes nor adds nor reorders items.
    void ourOwnMenuHasNothingToPrune()
    {
        HostFixture f;
        QMenuBar* bar = f.window->menuBar();
        QStringList before;
        for (const QAction* item : AppDelegate::allMenuItems(bar->actions()))
            before << item->objectName();
        f.delegate.applicationDidFinishLaunching();
        QStringList after;
        for (const QAction* item : AppDelegate::allMenuItems(bar->actions()))
            after << item->objectName();
        QCOMPARE(after, before);
        // The host's menu has no item with the "undo" action, so no Edit menu is found, while the
        // View menu is.
        QVERIFY(!MainMenuPruning::editMenu(bar));
        QVERIFY(MainMenuPruning::viewMenu(bar));
    }

    void aboutOptionsFallBack_data()
    {
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::newRow("display name") << QVariantMap{{"CFBundleDisplayName", "Shown"},
                                                     {"CFBundleName", "Bundle"},
                                                     {"CFBundleShortVersionString", "1.2"},
                                                     {"CFBundleVersion", "7"}}
                                      << "Shown" << "1.2" << "7";
        // An empty display name still counts as present, so the bundle name is not used in its
        // place.
        QTest::newRow("empty display name") << QVariantMap{{"CFBundleDisplayName", ""},
                                                           {"CFBundleName", "Bundle"}}
                                            << "" << "" << "<none>";
        // For the build number, an empty text counts as missing, unlike for the display name.
        QTest::newRow("bundle name") << QVariantMap{{"CFBundleName", "Bundle"},
                                                    {"CFBundleVersion", ""}}
                                     << "Bundle" << "" << "<none>";
        // A value that is not text is passed over like a missing one, which leads to the built-in
        // name.
        QTest::newRow("neither") << QVariantMap{{"CFBundleName", 3}} << "Mirt Note" << ""
                                 << "<none>";
    }
    void aboutOptionsFallBack()
    {
        QFETCH(QVariantMap, info);
        QFETCH(QString, name);
        QFETCH(QString, version);
        QFETCH(QString, build);
        const auto options = AboutPanel::options(info, "Maker", "https://maker.example/");
        QCOMPARE(options.name, name);
        QCOMPARE(options.version, version);
        QCOMPARE(options.buildNumber.value_or("<none>"), build);
        QCOMPARE(options.copyright, AboutPanel::kBuiltInCopyright);
        QCOMPARE(options.creditsUrl, QUrl("https://maker.example/"));
    }

    // Checks the rule for the credits link first and the dialog itself afterwards.
    void aboutLinksOnlyToWebAddresses()
    {
        // An address without a scheme is refused along with the javascript and file schemes. The
        // link is then left empty.
        for (const char* bad : {"", "javascript:alert(1)", "file:///etc/passwd", "relative/path"})
            QVERIFY(AboutPanel::options({}, "Maker", bad).creditsUrl.isEmpty());
        // With no maker name given, the host of the address serves as the label.
        QCOMPARE(AboutPanel::options({}, "", "http://maker.example").creditsName,
                 QStringLiteral("maker.example"));

        QWidget window;
        window.resize(800, 600);
        window.show();
        auto* dialog = AboutPanel::show(&window);
        QVERIFY(dialog->isOpen());
        // The title is the application's display name as Qt reports it, not the name from the
        // options tested above.
        QCOMPARE(dialog->title(), QGuiApplication::applicationDisplayName());
        QVERIFY(dialog->text().contains(AboutPanel::kBuiltInCopyright));
        dialog->done();
    }
};

} // namespace

// Creates a QApplication, which the widgets in these tests need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(MenuBridgeTest)
#include "menu_bridge_test.moc"
