/*
 * Runs the parts around an embedded web view against real Qt widgets and a real web engine page.
 * The first tests check plain results: the shortened address, the title area and the icon row
 * inside its menu. The later ones follow a state change outward: the pointer bypass is static and
 * passes changes to a replaceable sender, while the dismiss coordinator registers an object on the
 * web channel of the page it is bound to. Page work is asynchronous, so those tests wait for load
 * signals or poll the page.
 */
#include "qtest_registry.h"
#include "ui_kit/app_popup_menu.h"
#include "ui_kit/web/web_view_chrome_title_area.h"
#include "ui_kit/web/web_view_more_menu_icon_row.h"
#include "ui_kit/web/web_view_more_menu_icon_row_menu_entry.h"
#include "ui_kit/web/web_view_more_menu_icon_row_metrics.h"
#include "ui_kit/web/web_view_pointer_bypass.h"
#include "ui_kit/web/web_view_popup_menu_dismiss_coordinator.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace mirt::ui_kit;

namespace {

// A shown web view with a page that fills it, loaded before the test goes on.
struct LoadedView {
    LoadedView()
    {
        view.resize(300, 200);
        view.show();
        // The spy has to exist before setHtml() starts the load, or a quick loadFinished would go
        // unseen and the wait would run into its timeout.
        QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
        view.setHtml(
            QStringLiteral("<html><body style='margin:0;height:100vh'>page</body></html>"));
        // On a timeout the spy's list is empty; && then stops before first() is called on it, and
        // ok stays false.
        ok = loaded.wait(20000) && loaded.first().first().toBool();
    }
    // Evaluates `script` in the page and waits for its answer.
    QVariant evaluate(const QString& script)
    {
        QVariant result;
        // A separate flag is needed because a script may itself answer with an invalid QVariant,
        // which could not be told apart from no answer yet.
        bool done = false;
        view.page()->runJavaScript(script, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        QDeadlineTimer deadline(10000);
        // The answer arrives through the event loop, which qWait() keeps running in 10 ms turns.
        // After 10 seconds without one, the caller gets an invalid QVariant.
        while (!done && !deadline.hasExpired())
            QTest::qWait(10);
        return result;
    }
    void pressInPage()
    {
        // Qt WebEngine takes input in an inner widget that it sets as the view's focus proxy; a
        // click sent to the outer view would not get to the page. The point is the middle of the
        // 300 x 200 view.
        QWidget* target = view.focusProxy() ? view.focusProxy() : &view;
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(150, 100));
    }

    QWebEngineView view;
    bool ok = false;
};

} // namespace

class WebViewChromeTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function, also after a failed one. The bypass state is
    // static and the senders below capture locals of their test by reference, so none may stay in
    // place for the next test.
    void cleanup() { WebViewPointerBypass::resetForTesting(); }

    // Supplies the rows for the test of the same name without _data, which Qt Test runs once for
    // each row. The column names must match the QFETCH names there.
    void addressLosesOnlyTheWebScheme_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown");
        QTest::newRow("https, trimmed") << " https://a.b/c "
                                        << "a.b/c";
        QTest::newRow("http") << "http://a.b"
                              << "a.b";
        QTest::newRow("other scheme unchanged") << "ftp://x"
                                                << "ftp://x";
        QTest::newRow("no scheme, trimmed") << "  a.b "
                                            << "a.b";
        // The cut is made once: repeating it until no scheme is left would turn this address into
        // "x".
        QTest::newRow("only the leading one") << "https://http://x"
                                              << "http://x";
    }
    void addressLosesOnlyTheWebScheme()
    {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        QCOMPARE(WebViewChromeTitleArea::withoutScheme(url), shown);
    }

    // A title of spaces counts as no title: no title label is built, and the address takes over
    // the title's larger font. The titled area supplies both sizes to compare with.
    void blankTitleShowsTheAddressInTheTitleStyle()
    {
        WebViewChromeTitleArea titled(QStringLiteral("  Title "), QStringLiteral("https://a.b/c"));
        titled.resize(300, 40);
        QVERIFY(titled.titleLabel() != nullptr);
        QCOMPARE(static_cast<QLabel*>(titled.titleLabel())->toolTip().isEmpty(), true);
        QCOMPARE(titled.addressLabel()->layoutDirection(), Qt::LeftToRight);
        const int addressSize = titled.addressLabel()->font().pixelSize();

        WebViewChromeTitleArea untitled(QStringLiteral("   "), QStringLiteral("https://a.b/c"));
        QVERIFY(untitled.titleLabel() == nullptr);
        QVERIFY(untitled.addressLabel()->font().pixelSize() > addressSize);
        QCOMPARE(untitled.addressLabel()->font().pixelSize(),
                 titled.titleLabel()->font().pixelSize());
    }

    void iconRowMetricsScaleWithTheTheme()
    {
        QWidget context;
        QCOMPARE(WebViewMoreMenuIconRowMetrics::of(), (WebViewMoreMenuIconRowMetrics{20, 32, 32}));
        const auto scaled = WebViewMoreMenuIconRowMetrics::scaledOf(&context);
        // 12.88 is 14 * 0.92, so the factors cancel and the expected height is 32 again. The
        // division leaves a rounding error, hence a tolerance instead of an exact comparison.
        QVERIFY(qAbs(scaled.rowHeight - 32 * 14 / 12.88 * 0.92) < 1e-9);
        QCOMPARE(WebViewMoreMenuIconRowMetrics::scaledRowPadding(&context).top(), 0.0);
    }

    void iconRowClosesTheMenuThenActs()
    {
        QWidget window;
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* menu = new AppPopupMenu;
        QStringList calls;
        QSignalSpy closed(menu, &AppPopupMenu::closed);
        // The menu and the actions write into the same list, which is what makes their order
        // visible.
        QObject::connect(menu, &AppPopupMenu::closed, [&] { calls << QStringLiteral("closed"); });
        // The last field of an item decides whether its button reacts: false for Forward, true for
        // Reload.
        auto* row =
            new WebViewMoreMenuIconRow(menu, {{AppIcon::arrowForward, QStringLiteral("Forward"),
                                               [&] { calls << QStringLiteral("forward"); }, false},
                                              {AppIcon::refresh, QStringLiteral("Reload"),
                                               [&] { calls << QStringLiteral("reload"); }, true}});
        auto* entry = WebViewMoreMenuIconRowMenuEntry::forContext(&window, row);
        QCOMPARE(entry->height(),
                 int(std::lround(WebViewMoreMenuIconRowMetrics::scaledOf(&window).rowHeight)));
        menu->addEntry(entry);
        menu->popup(&window, window.mapToGlobal(QPoint(10, 10)));
        // A click on the disabled button must neither run its action nor close the menu, since the
        // next button is clicked in that same menu.
        QTest::mouseClick(row->buttons()[0], Qt::LeftButton);
        QVERIFY(calls.isEmpty());
        QCOMPARE(row->buttons()[0]->toolTip(), QStringLiteral("Forward"));
        QTest::mouseClick(row->buttons()[1], Qt::LeftButton);
        QCOMPARE(calls, (QStringList{QStringLiteral("closed"), QStringLiteral("reload")}));
    }

    void bypassSendsOnlyChanges()
    {
        LoadedView page;
        QVERIFY(page.ok);
        WebViewPointerBypass::registerView(&page.view);
        QList<bool> sent;
        // This sender records the value and still applies it to the views, so the test sees both
        // the number of sends and their effect on the widget.
        WebViewPointerBypass::setSenderForTesting([&](bool bypassed) {
            sent << bypassed;
            return WebViewPointerBypass::applyToRegisteredViews(bypassed);
        });
        WebViewPointerBypass::enable();
        // The state is already on, so this second call must send nothing; the list below holds a
        // single true.
        WebViewPointerBypass::enable();
        QCOMPARE(sent, QList<bool>{true});
        QVERIFY(page.view.testAttribute(Qt::WA_TransparentForMouseEvents));
        WebViewPointerBypass::disable();
        QCOMPARE(sent, (QList<bool>{true, false}));
        QVERIFY(!page.view.testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    void failedBypassIsSentAgain()
    {
        int sends = 0;
        WebViewPointerBypass::setSenderForTesting([&](bool) {
            ++sends;
            // Reports failure for the first send (1 > 1 is false) and success for the second.
            return sends > 1;
        });
        WebViewPointerBypass::enable();
        // The state follows the sender's result, not the request. Were it set in spite of the
        // failure, the next enable() would count as a repeat and send nothing.
        QVERIFY(!WebViewPointerBypass::isBypassed());
        WebViewPointerBypass::enable();
        QCOMPARE(sends, 2);
        QVERIFY(WebViewPointerBypass::isBypassed());
    }

    void oneHandlerPerView()
    {
        // Declared before the pages and therefore destroyed after them: both bound pages go away
        // while the coordinator still exists.
        WebViewPopupMenuDismissCoordinator coordinator([] {});
        QWebEnginePage first;
        coordinator.bindWebViewController(&first);
        // Binding the same page again must not add a second object to its channel.
        coordinator.bindWebViewController(&first);
        QVERIFY(coordinator.isHandlerRegistered());
        QCOMPARE(first.webChannel()->registeredObjects().size(), 1);
        QWebEnginePage second;
        coordinator.bindWebViewController(&second);
        QCOMPARE(second.webChannel()->registeredObjects().size(), 1);
        QCOMPARE(coordinator.controller(), &second);
    }

    void pressInThePageClosesTheOpenMenu()
    {
        int dismissals = 0;
        WebViewPopupMenuDismissCoordinator coordinator([&] { ++dismissals; });
        QSignalSpy changed(&coordinator, &WebViewPopupMenuDismissCoordinator::changed);
        LoadedView page;
        coordinator.bindWebViewController(page.view.page());
        // The channel is in place before the page loads, as when a screen creates its view.
        QSignalSpy reloaded(&page.view, &QWebEngineView::loadFinished);
        page.view.reload();
        QVERIFY(reloaded.wait(20000));

        coordinator.onPopupMenuOpened();
        QVERIFY(coordinator.isMenuOpen());
        // The page's script is set up asynchronously. A press made before this function exists
        // could pass without being noticed, so the test polls for it first.
        QTRY_COMPARE_WITH_TIMEOUT(
            page.evaluate(QStringLiteral("typeof window.__veskoDismissPopupMenuCleanup")),
            QVariant(QStringLiteral("function")), 10000);
        page.pressInPage();
        // The press is reported back from the page's own process, so the count rises some time
        // after the click returns.
        QTRY_COMPARE_WITH_TIMEOUT(dismissals, 1, 10000);
        QVERIFY(!coordinator.isMenuOpen());
        // One change for the opening and one for the dismissal.
        QCOMPARE(changed.size(), 2);

        // No menu open: a press into the page closes nothing.
        coordinator.onPopupMenuOpened();
        // The script's function is still expected in the page after this, so the press below has
        // to be ignored although the page may still report it.
        coordinator.onPopupMenuClosed();
        QTRY_COMPARE_WITH_TIMEOUT(
            page.evaluate(QStringLiteral("typeof window.__veskoDismissPopupMenuCleanup")),
            QVariant(QStringLiteral("function")), 10000);
        page.pressInPage();
        // Nothing signals that a dismissal did not happen, so a late one gets 300 ms to show up
        // before the count is compared.
        QTest::qWait(300);
        QCOMPARE(dismissals, 1);
    }
};

// The .moc include that follows is needed because a Q_OBJECT class is defined in a source file
// here, not in a header.
MIRT_REGISTER_QTEST(WebViewChromeTest)
#include "web_view_chrome_test.moc"
