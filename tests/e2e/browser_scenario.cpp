// The in-app browser on a loopback help site: the editor's Help command opens it over a note (a
// wide window; a narrow one has no palette), the Help row of the settings opens it in both
// sizes. It shows the page's title and text, follows a link inside the page and goes back.
// "Open in system browser" hands the page to the desktop's opener (a stand-in that writes down
// what it was given), which must run with the user's file mask and environment, not the ones the
// program keeps for itself. Links inside a note's preview leave for the system browser; the share
// of a note opening in it is the preview scenario's.
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "editor_engine/view/code_field.h"
#include "loopback_http_server.h"
#include "preview/web_browser_screen.h"
#include "ui_kit/app_popup_menu_item.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <sys/stat.h>

using mirt::preview::WebBrowserScreen;

namespace {

// The documentation site: a start page with a link to a second page.
struct LoopbackHelpSite {
    vesko::deploy::test::LoopbackHttpServer server{
        [](const vesko::deploy::test::FakeRequest& request) -> vesko::deploy::test::FakeResponse {
            if (request.target == "/docs")
                return {200,
                        "<!doctype html><html><head><title>Loopback help</title></head><body>"
                        "<h1>Help on loopback</h1>"
                        "<p><a id=\"keys\" href=\"/docs/keys\" style=\"font-size:40px\">Keys</a>"
                        "</p></body></html>",
                        "text/html; charset=utf-8"};
            if (request.target == "/docs/keys")
                return {200,
                        "<!doctype html><html><head><title>Loopback keys</title></head><body>"
                        "<h1>Every key on loopback</h1></body></html>",
                        "text/html; charset=utf-8"};
            return {404, "missing", "text/plain"};
        }};
    [[nodiscard]] QString docs() const
    {
        return QString::fromStdString(server.url()) + QStringLiteral("/docs");
    }
};

WebBrowserScreen* browserOn(E2eDriver& driver, const QString& title)
{
    auto* browser = driver.find<WebBrowserScreen>({}, QStringLiteral("the in-app browser"), 20000);
    driver.waitFor([&] { return browser->pageTitle() == title; },
                   QStringLiteral("the page title \"%1\" (shown: \"%2\")")
                       .arg(title, browser->pageTitle()),
                   20000);
    return browser;
}

QString pageText(E2eDriver& driver, WebBrowserScreen* browser)
{
    return driver.evaluate(browser->webView()->page(), QStringLiteral("document.body.innerText"))
        .toString();
}

// The environment this process was started with, before it set anything for itself.
QMap<QString, QString> startingEnvironment()
{
    QFile file(QStringLiteral("/proc/self/environ"));
    E2E_CHECK(file.open(QIODevice::ReadOnly), "this process's starting environment");
    QMap<QString, QString> variables;
    for (const QByteArray& entry : file.readAll().split('\0')) {
        const qsizetype equals = entry.indexOf('=');
        if (equals > 0)
            variables.insert(QString::fromLocal8Bit(entry.left(equals)),
                             QString::fromLocal8Bit(entry.mid(equals + 1)));
    }
    return variables;
}

// "Open in system browser": the stand-in opener records its mask on the first line, then its
// environment, to `record`.
void handToSystemBrowser(E2eDriver& driver, const LoopbackHelpSite& site, const QString& record)
{
    driver.click(driver.findByName(QStringLiteral("WebBrowserMore")));
    driver.click(driver.find<mirt::ui_kit::AppPopupMenuItem>(
        [](auto* item) {
            return item->value().toInt() == int(WebBrowserScreen::MenuItem::openInSystemBrowser);
        },
        QStringLiteral("the menu item \"Open in system browser\"")));
    QStringList lines;
    driver.waitFor(
        [&] {
            QFile file(record);
            lines = file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).split(u'\n')
                                                   : QStringList();
            return lines.contains(QStringLiteral("END"));
        },
        QStringLiteral("the system browser's stand-in to write down what it was given"));
    E2E_CHECK(lines.value(0) == site.docs(), lines.value(0));
    // The scenario starts the program under 027, which the program narrows for its own files.
    E2E_CHECK(lines.value(1) == QLatin1String("0027"), "the opener's mask: " + lines.value(1));
    QMap<QString, QString> given;
    for (const QString& line : lines.mid(2)) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            given.insert(line.left(equals), line.mid(equals + 1));
    }
    const QMap<QString, QString> starting = startingEnvironment();
    // What the program set for its own windows stays with the program.
    for (const char* name : {"QT_QUICK_BACKEND", "QT_XCB_GL_INTEGRATION"}) {
        const QString key = QString::fromLatin1(name);
        E2E_CHECK(given.contains(key) == starting.contains(key) && given.value(key) == starting.value(key),
                  key + QStringLiteral(" reached the opener as \"") + given.value(key) + u'"');
    }
    E2E_CHECK(given.value(QStringLiteral("PATH")) == starting.value(QStringLiteral("PATH")),
              given.value(QStringLiteral("PATH")));
}

// The help page, its link followed by a click into the page and the back button, handed to the
// system browser when `record` names the stand-in's record, then closed.
void walkHelpSite(E2eDriver& driver, const LoopbackHelpSite& site, const QString& shotName,
                  const QString& record = {})
{
    WebBrowserScreen* browser = browserOn(driver, QStringLiteral("Loopback help"));
    E2E_CHECK(browser->currentUrl() == site.docs(), browser->currentUrl());
    E2E_CHECK(pageText(driver, browser).contains(QStringLiteral("Help on loopback")),
              pageText(driver, browser));
    E2E_CHECK(driver.showsText(QStringLiteral("Loopback help")), "the app bar shows the title");
    driver.settle(300);
    driver.shot(shotName);

    // Where the link is drawn, read from the page; the click itself is a real one.
    const QVariantList box =
        driver
            .evaluate(browser->webView()->page(),
                      QStringLiteral("(() => { const r = document.getElementById('keys')"
                                     ".getBoundingClientRect();"
                                     " return [Math.round(r.left + r.width / 2),"
                                     " Math.round(r.top + r.height / 2)]; })()"))
            .toList();
    E2E_CHECK(box.size() == 2, "the link has a box");
    QWidget* surface = browser->webView()->focusProxy() ? browser->webView()->focusProxy()
                                                        : browser->webView();
    driver.click(surface, QPoint(box.at(0).toInt(), box.at(1).toInt()));
    browserOn(driver, QStringLiteral("Loopback keys"));
    E2E_CHECK(pageText(driver, browser).contains(QStringLiteral("Every key on loopback")),
              pageText(driver, browser));
    driver.waitFor([&] { return browser->canGoBack() && browser->backButton()->isEnabled(); },
                   QStringLiteral("the back button after a followed link"));
    driver.click(browser->backButton());
    browserOn(driver, QStringLiteral("Loopback help"));
    E2E_CHECK(browser->currentUrl() == site.docs(), browser->currentUrl());
    if (!record.isEmpty())
        handToSystemBrowser(driver, site, record);

    driver.click(driver.findByName(QStringLiteral("WebBrowserClose")));
    driver.waitFor([&] { return driver.visible<WebBrowserScreen>().isEmpty(); },
                   QStringLiteral("the in-app browser to close"));
}

} // namespace

E2E_STAGE("browser_help")
{
    LoopbackHelpSite site;
    qputenv("MIRT_DOCUMENTATION_URL", site.docs().toUtf8());
    driver.launch();
    driver.activate();

    if (!driver.variant().narrow()) {
        // From the open note: the editor's Help command, and back to the note afterwards.
        mirt::engine::CodeField* field = newNote(driver);
        driver.type(QStringLiteral("A note before help"));
        (void)openCommandPalette(driver);
        queryCommandPalette(driver, QStringLiteral("help"));
        driver.press(Qt::Key_Return);
        walkHelpSite(driver, site, QStringLiteral("editor-help"));
        driver.waitFor([&] { return field->isVisible(); },
                       QStringLiteral("the note's editor after the browser closed"));
        E2E_CHECK(driver.editorText().contains(QStringLiteral("A note before help")),
                  driver.editorText());
    }

    // From the settings: the modal of a wide window closes first, a narrow window's settings page
    // stays under the browser.
    driver.activate();
    driver.pressOnWindow(QKeySequence(QStringLiteral("Ctrl+,")));
    QWidget* help = driver.findText(QStringLiteral("Help"));
    driver.settle(600);
    driver.scrollIntoView(help);
    driver.click(help);
    walkHelpSite(driver, site, QStringLiteral("settings-help"), driver.arguments().value(0));
    if (!driver.variant().narrow())
        E2E_CHECK(!driver.showsText(QStringLiteral("Documentation")), "the settings modal closed");
    else
        driver.findText(QStringLiteral("Documentation"));
}

class BrowserScenario final : public QObject {
    Q_OBJECT
private slots:
    void helpOpensInTheInAppBrowser()
    {
        E2eHome home;
        // The desktop's opener, first on the program's path: the address, its mask and its
        // environment, then a closing mark.
        QTemporaryDir tools;
        const QString record = tools.filePath(QStringLiteral("opened.txt"));
        QFile opener(tools.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write(QStringLiteral("#!/bin/sh\n{ echo \"$1\"; umask; env; echo END; } > '%1.part'\n"
                                    "mv '%1.part' '%1'\n")
                         .arg(record)
                         .toLocal8Bit());
        opener.close();
        opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QProcessEnvironment path;
        path.insert(QStringLiteral("PATH"), tools.path() + u':' + qEnvironmentVariable("PATH"));
        // The user's own mask, which the program narrows for its own files.
        const mode_t before = ::umask(027);
        E2eProgram program(home, QStringLiteral("browser_help"), {record}, path);
        ::umask(before);
        QVERIFY2(program.finish(), program.failure().constData());
    }
};

E2E_REGISTER_SCENARIO(BrowserScenario)
#include "browser_scenario.moc"
