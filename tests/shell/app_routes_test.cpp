/*
 * Drives a router through locations and checks the page each one resolves to, the stack it leaves
 * and the widgets a view keeps for it. Table tests resolve the current route to a page value and
 * turn it into words, without a view. The others attach a view to the router and watch its current
 * page while go, push and pop change the stack. Screen callbacks replace real pages where a test
 * needs to see focus or updates. Routers and views are local to a test; the active localization is
 * shared.
 */
#include "platform/localized_text.h"
#include "qtest_registry.h"
#include "shell/app_router_view.h"
#include "shell/app_routes.h"
#include "shell/plain_message_page.h"
#include "ui_kit/overlay_portal_scope.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace mirt::shell;

namespace {

// The page of the router's current route, in words, so that a table row reads like the rule.
QString describe(const AppRoutePage& page)
{
    using namespace route_pages;
    // A missing noteId means a note not created yet: with source new_note the text is "note (new)
    // from new_note".
    if (const auto* note = std::get_if<NoteDetail>(&page))
        return QStringLiteral("note %1 from %2")
            .arg(note->noteId.value_or(QStringLiteral("(new)")), note->openSource);
    // Takes the English text directly, so the expected rows do not depend on the active language.
    if (const auto* message = std::get_if<Message>(&page))
        return QStringLiteral("message: ") + message->en;
    if (const auto* web = std::get_if<WebBrowser>(&page))
        return QStringLiteral("browser ") + web->url.toString();
    if (const auto* site = std::get_if<PublishPreview>(&page))
        return QStringLiteral("site preview %1").arg(site->siteId);
    if (const auto* settings = std::get_if<Settings>(&page))
        return QStringLiteral("settings page ") + settings->routeName +
               (settings->isInSettingsModal ? QStringLiteral(" in modal") : QString());
    if (std::holds_alternative<NotePreview>(page))
        return QStringLiteral("preview");
    // An alternative without a branch above also ends here, so a new page kind needs its own
    // branch to be told apart from home.
    return QStringLiteral("home");
}

// A page that takes the keyboard when it shows, as the PDF export page does.
class FocusTakingPage final : public QWidget {
protected:
    void showEvent(QShowEvent* event) override
    {
        // The base handler runs first, then the page asks for focus, which pulls the keyboard away
        // from the page below as soon as this one is shown.
        QWidget::showEvent(event);
        setFocus();
    }
};

} // namespace

class AppRoutesTest : public QObject {
    Q_OBJECT

private slots:
    // A row gives a location and its extra, then the expected page in words and the expected page
    // key.
    void pageBuildingRules_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QVariant>("extra");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("key");
        // The key is the fixed "note-new", not the path, and the source stays new_note even though
        // the extra says "share".
        QTest::newRow("new note ignores its extra")
            << "/note/new" << QVariant(QStringLiteral("share")) << "note (new) from new_note"
            << "note-new";
        QTest::newRow("note with a source")
            << "/note/abc" << QVariant(QStringLiteral("share")) << "note abc from share"
            << "/note/abc";
        QTest::newRow("note without a source")
            << "/note/abc" << QVariant() << "note abc from open_note"
            << "/note/abc";
        // A number is not turned into text: 7 falls back to open_note, as a missing extra does.
        QTest::newRow("note with a non-text extra")
            << "/note/abc" << QVariant(7) << "note abc from open_note"
            << "/note/abc";
        QTest::newRow("preview without arguments")
            << "/preview" << QVariant() << "message: No preview data"
            << "/preview";
        QTest::newRow("pdf export with the wrong kind of arguments")
            << "/pdf-export" << QVariant(42) << "message: No preview data"
            << "/pdf-export";
        // The query is left out of the key, so "/webBrowser?url=" and "/webBrowser" share one.
        QTest::newRow("web browser with an empty url")
            << "/webBrowser?url=" << QVariant() << "message: No URL provided"
            << "/webBrowser";
        QTest::newRow("web browser without url")
            << "/webBrowser" << QVariant() << "message: No URL provided"
            << "/webBrowser";
        QTest::newRow("web browser with a script address")
            << "/webBrowser?url=javascript%3Aalert(1)" << QVariant()
            << "message: Only web addresses (http or https) can be opened"
            << "/webBrowser";
        QTest::newRow("web browser with a local file")
            << "/webBrowser?url=file%3A%2F%2F%2Fetc%2Fpasswd" << QVariant()
            << "message: Only web addresses (http or https) can be opened"
            << "/webBrowser";
        // The escaped %3F and %3D keep the address's own query inside the url parameter; decoding
        // turns them back into "?b=1".
        QTest::newRow("web browser with a web address")
            << "/webBrowser?url=https%3A%2F%2Fexample.com%2Fa%3Fb%3D1" << QVariant()
            << "browser https://example.com/a?b=1"
            << "/webBrowser";
        // The decoded address has a space at both ends, and they are trimmed before the address is
        // used.
        QTest::newRow("web browser with a padded address")
            << "/webBrowser?url=%20https%3A%2F%2Fexample.com%2Fa%20" << QVariant()
            << "browser https://example.com/a"
            << "/webBrowser";
        // Trimming leaves nothing, so this counts as a missing address and not as one of the wrong
        // kind.
        QTest::newRow("web browser with only spaces")
            << "/webBrowser?url=%20%20" << QVariant() << "message: No URL provided"
            << "/webBrowser";
        // "x1" is not a number. The route still matches and go succeeds; the failure shows up as a
        // message page when the route is resolved.
        QTest::newRow("publish preview of a bad id")
            << "/publish-preview/x1" << QVariant() << "message: Preview failed"
            << "/publish-preview/x1";
        QTest::newRow("publish preview of site 12")
            << "/publish-preview/12" << QVariant() << "site preview 12"
            << "/publish-preview/12";
        QTest::newRow("settings page")
            << "/settings/language" << QVariant() << "settings page languageSettings"
            << "/settings/language";
        QTest::newRow("home") << "/" << QVariant() << "home"
                              << "/";
    }

    void pageBuildingRules()
    {
        QFETCH(QString, location);
        QFETCH(QVariant, extra);
        QFETCH(QString, page);
        QFETCH(QString, key);
        const auto router = AppRoutes::makeRouter();
        // The extra travels with the navigation and is read back from the current route when the
        // page is resolved.
        QVERIFY(router->go(location, extra));
        QCOMPARE(describe(AppRoutes().resolve(router->current())), page);
        QCOMPARE(router->current().pageKey, key);
    }

    // Names run from the bottom of the stack to the current page, so going to "/settings/deploy"
    // also puts home and settings beneath it.
    void goStacksTheRoutesAbove_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("home alone") << "/" << QStringList{"home"};
        QTest::newRow("note over home") << "/note/a" << QStringList{"home", "noteDetail"};
        QTest::newRow("settings page over settings")
            << "/settings/deploy" << QStringList{"home", "settings", "deploySettings"};
    }

    void goStacksTheRoutesAbove()
    {
        QFETCH(QString, location);
        QFETCH(QStringList, names);
        const auto router = AppRoutes::makeRouter();
        QVERIFY(router->go(location));
        QStringList actual;
        for (const RouteMatch& match : router->stack())
            actual << match.name;
        QCOMPARE(actual, names);
    }

    // A refused go returns false and leaves the earlier location in place, both for an unknown
    // path and for one without a leading slash.
    void unknownLocationChangesNothing()
    {
        const auto router = AppRoutes::makeRouter();
        QVERIFY(router->go(QStringLiteral("/note/a")));
        QVERIFY(!router->go(QStringLiteral("/nowhere")));
        QVERIFY(!router->go(QStringLiteral("relative")));
        QCOMPARE(router->location(), QStringLiteral("/note/a"));
    }

    void pushAndPopKeepPagesBelow()
    {
        const auto router = AppRoutes::makeRouter();
        // Router and routes are declared before the view that uses them, so they are destroyed
        // after it.
        const AppRoutes routes;
        AppRouterView view(*router, routes);
        QVERIFY(router->go(QStringLiteral("/note/x")));
        QWidget* note = view.currentPage();
        QVERIFY(router->push(QStringLiteral("/settings/deploy")));
        // Push adds just the new page: home, the note and the deploy page make 3. Using go for the
        // same location would have placed settings beneath it instead.
        QCOMPARE(router->stack().size(), 3);
        QVERIFY(view.currentPage() != note);
        QVERIFY(router->pop());
        // Comparing pointers shows that the note page was kept while covered, not rebuilt with
        // lost state.
        QCOMPARE(view.currentPage(), note);
        QCOMPARE(router->location(), QStringLiteral("/note/x"));
        QVERIFY(router->pop());
        // The previous pop left home alone, and the last page cannot be popped, so the location
        // stays "/".
        QVERIFY(!router->pop());
        QCOMPARE(router->location(), QStringLiteral("/"));
    }

    // Back from a page that held the keyboard, it returns to the field of the page below that
    // held it before, not to the first field of the window.
    void goingBackGivesTheKeyboardToThePageBelow()
    {
        const auto router = AppRoutes::makeRouter();
        QPointer<QLineEdit> editor;
        AppRouteScreens screens;
        screens.home = [&editor]() -> QWidget* {
            auto* home = new QWidget;
            auto* column = new QVBoxLayout(home);
            // This first field is the one focus would reach by default; it is there so that a
            // wrong return of the keyboard is noticed.
            column->addWidget(new QLineEdit(home));
            editor = new QLineEdit(home);
            column->addWidget(editor);
            return home;
        };
        QPointer<QWidget> cover;
        screens.webBrowser = [&cover](const route_pages::WebBrowser&) -> QWidget* {
            cover = new FocusTakingPage;
            cover->setFocusPolicy(Qt::StrongFocus);
            return cover;
        };
        const AppRoutes routes(screens);
        AppRouterView view(*router, routes);
        view.show();
        view.activateWindow();
        // hasFocus is true only inside the active window, so the focus checks below need this
        // wait.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        QVERIFY(router->push(QStringLiteral("/webBrowser?url=https%3A%2F%2Fexample.org")));
        QTRY_VERIFY(cover && cover->hasFocus());
        QVERIFY(router->pop());
        // Checked without retrying: the keyboard must be back in the editor by the time pop
        // returns.
        QVERIFY(editor->hasFocus());
    }

    // Both visits to "/note/new" share the key "note-new", so the view keeps the widget although
    // the extra changes from "a" to "b". A note with another key replaces it.
    void newNotePageKeepsItsWidget()
    {
        const auto router = AppRoutes::makeRouter();
        const AppRoutes routes;
        AppRouterView view(*router, routes);
        QVERIFY(router->go(QStringLiteral("/note/new"), QStringLiteral("a")));
        QPointer<QWidget> first = view.currentPage();
        QVERIFY(router->go(QStringLiteral("/note/new"), QStringLiteral("b")));
        QCOMPARE(view.currentPage(), first.data());
        QVERIFY(router->go(QStringLiteral("/note/other")));
        // Retried because the old page may be destroyed later from the event loop; the QPointer
        // turns null once that has happened.
        QTRY_VERIFY(first.isNull());
    }

    // Opening the note of a kept page again hands that page the new source; an unchanged
    // navigation hands it nothing.
    void keptNotePageTakesTheNewNavigation()
    {
        const auto router = AppRoutes::makeRouter();
        QPointer<QWidget> built;
        QStringList given;
        AppRouteScreens screens;
        // Remembers the page it builds, so the update callback can check that it is handed that
        // same widget.
        screens.noteDetail = [&built](const route_pages::NoteDetail&) -> QWidget* {
            built = new QWidget;
            return built;
        };
        screens.updateNoteDetail = [&](QWidget* page, const route_pages::NoteDetail& note) {
            QCOMPARE(page, built.data());
            given << note.noteId.value_or(QStringLiteral("(new)")) + u' ' + note.openSource;
        };
        const AppRoutes routes(screens);
        AppRouterView view(*router, routes);
        // The first visit builds the page with source app_restore and reports no update. The
        // second has no extra, so the source becomes open_note and is reported; the third is the
        // same and stays silent; the fourth reports share. That leaves the two entries compared
        // below.
        QVERIFY(router->go(QStringLiteral("/note/a"), QStringLiteral("app_restore")));
        QPointer<QWidget> first = view.currentPage();
        QVERIFY(router->go(QStringLiteral("/note/a")));
        QVERIFY(router->go(QStringLiteral("/note/a")));
        QVERIFY(router->go(QStringLiteral("/note/a"), QStringLiteral("share")));
        QCOMPARE(view.currentPage(), first.data());
        QCOMPARE(given, QStringList({QStringLiteral("a open_note"), QStringLiteral("a share")}));
    }

    // Home and the settings pages have no portal of their own. The rows without arguments show
    // that a message page standing in for a preview or an export still gets one.
    void pagesOverHomeHaveTheirOwnOverlayPortal_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("ownPortal");
        QTest::newRow("home") << "/" << false;
        QTest::newRow("note") << "/note/abc" << true;
        QTest::newRow("new note") << "/note/new" << true;
        QTest::newRow("preview placeholder") << "/preview" << true;
        QTest::newRow("pdf export placeholder") << "/pdf-export" << true;
        QTest::newRow("web browser") << "/webBrowser?url=https%3A%2F%2Fexample.org" << true;
        QTest::newRow("site preview") << "/publish-preview/12" << true;
        QTest::newRow("settings") << "/settings" << false;
        QTest::newRow("settings page") << "/settings/theme" << false;
    }

    void pagesOverHomeHaveTheirOwnOverlayPortal()
    {
        QFETCH(QString, location);
        QFETCH(bool, ownPortal);
        const auto router = AppRoutes::makeRouter();
        const AppRoutes routes;
        AppRouterView view(*router, routes);
        QVERIFY(router->go(location));
        QWidget* page = view.currentPage();
        // Comparing with the page itself matters: a portal found elsewhere counts as not its own,
        // just like finding none.
        QCOMPARE(mirt::ui_kit::OverlayPortalScope::of(page) == page, ownPortal);
    }

    void placeholderTextsFollowTheLanguage()
    {
        const auto router = AppRoutes::makeRouter();
        const AppRoutes routes;
        AppRouterView view(*router, routes);
        QVERIFY(router->go(QStringLiteral("/preview")));
        // findChild searches below the current page, so the message page is expected inside the
        // widget the view shows, not as that widget itself.
        auto* page = view.currentPage()->findChild<PlainMessagePage*>();
        QVERIFY(page != nullptr);
        QCOMPARE(page->text(), QStringLiteral("No preview data"));
        mirt::platform::ActiveLocalization::instance().setKind(
            mirt::platform::LocalizationKind::ZhCn);
        // The same page object is read again without a new navigation, so it has to follow the
        // language change by itself.
        QCOMPARE(page->text(), QStringLiteral("无预览数据"));
        // The localization instance is shared, so the choice is cleared to keep Chinese texts out
        // of tests that run later.
        mirt::platform::ActiveLocalization::instance().setKind(std::nullopt);
    }
};

MIRT_REGISTER_QTEST(AppRoutesTest)
#include "app_routes_test.moc"
