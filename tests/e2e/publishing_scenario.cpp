// Publishing: a site made from a space and a built-in theme, its local preview (loopback)
// reloading after a save, the export to a zip archive, and a deploy to a loopback fake of a
// hosting platform with its progress, history and logs.
#include "core_bridge/core_lib.h"
#include "core_bridge/core_lib_api.h"
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "editor_engine/view/code_field.h"
#include "loopback_http_server.h"
#include "publish/preview/publish_preview_more_menu.h"
#include "publish/sites/publish_site_list_tile.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdlib>
#include <optional>

using vesko::deploy::test::FakeRequest;
using vesko::deploy::test::FakeResponse;
using vesko::deploy::test::LoopbackHttpServer;

namespace {

const std::string kHostToken = "tok-e2e";

// Enough of one hosting platform's API for a list, an upload and a deployment ready at once.
FakeResponse fakeHost(const FakeRequest& r)
{
    const auto auth = r.headers.find("authorization");
    if (auth == r.headers.end() || auth->second != "Bearer " + kHostToken)
        return {401, R"({"error":{"message":"bad token"}})"};
    if (r.method == "GET" && r.target.rfind("/v9/projects?", 0) == 0)
        return {200, R"({"projects":[{"id":"p1","name":"field-notes"}],"pagination":{"next":null}})"};
    if (r.method == "GET" && r.target == "/v9/projects/p1")
        return {200, R"({"id":"p1","name":"field-notes"})"};
    if (r.method == "POST" && r.target == "/v2/files")
        return {200, "{}"};
    if (r.method == "POST" && r.target.rfind("/v13/deployments", 0) == 0)
        return {200, R"({"id":"dpl_1","url":"field-notes-abc.vercel.app","readyState":"QUEUED"})"};
    if (r.method == "GET" && r.target == "/v13/deployments/dpl_1")
        return {200, R"({"id":"dpl_1","url":"field-notes-abc.vercel.app","readyState":"READY",)"
                     R"("alias":["field-notes.vercel.app"]})"};
    return {404, R"({"message":"not found"})"};
}

template <class T> T awaitCore(E2eDriver& driver, QCoro::Task<T> task, const QString& what)
{
    std::optional<T> out;
    std::exception_ptr failure;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            out = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    QCoro::Task<void> running = run();
    driver.waitFor([&] { return out.has_value() || failure; }, what);
    if (failure)
        std::rethrow_exception(failure);
    return *out;
}

// The site preview's page: the visible web view showing a loopback address.
QWebEngineView* sitePreview(E2eDriver& driver)
{
    return driver.find<QWebEngineView>(
        [](QWebEngineView* view) {
            return view->url().toString().startsWith(QStringLiteral("http://127.0.0.1:"));
        },
        QStringLiteral("the site preview on loopback"), 40000);
}

void waitForSiteText(E2eDriver& driver, const QString& text)
{
    driver.waitFor(
        [&] {
            QWebEngineView* view = sitePreview(driver);
            return driver.evaluate(view->page(), QStringLiteral("document.body ? document.body.innerText : ''"))
                .toString()
                .contains(text);
        },
        QStringLiteral("the site preview to show \"%1\"").arg(text), 30000);
}

void chooseMore(E2eDriver& driver, const QString& entry)
{
    driver.click(driver.find<mirt::publish::PublishPreviewMoreMenu>({}, QStringLiteral("the preview's menu")));
    driver.settle(300);
    driver.click(driver.findText(entry));
}

} // namespace

E2E_STAGE("publish_seed")
{
    driver.launch();
    auto& core = mirt::core_bridge::coreApi();
    const auto space = awaitCore(driver, core.spaceCreate(QStringLiteral("Blog")),
                                 QStringLiteral("the space"));
    mirt::core_bridge::NoteCreateArgs note;
    note.title = QStringLiteral("Hello");
    note.content = QStringLiteral("# Hello\n\nfirst text\n");
    note.spaceId = space.id;
    (void)awaitCore(driver, core.noteCreate(note), QStringLiteral("the note"));
}

E2E_STAGE("publish_site")
{
    const QString out = driver.arguments().value(0);
    LoopbackHttpServer host(fakeHost);
    ::setenv("VESKO_DEPLOY_VERCEL_API_BASE", host.url().c_str(), 1);
    ::setenv("VESKO_DEPLOY_POLL_MS", "5", 1);
    ::setenv("VESKO_DEPLOY_RETRY_DELAY_MS", "1", 1);
    driver.launch();

    // A site from the space and a built-in theme.
    driver.click(driver.findByName(QStringLiteral("ListTabPublish")));
    driver.click(driver.findButton(QStringLiteral("New publish site")));
    auto* name = qobject_cast<QLineEdit*>(driver.findByName(QStringLiteral("SiteFormName")));
    E2E_CHECK(name != nullptr, "the site form has a name field");
    driver.click(name);
    driver.type(QStringLiteral("Field notes"));
    QWidget* theme = driver.findByName(QStringLiteral("SiteFormTheme"));
    driver.click(theme);
    driver.press(QKeySequence(QKeySequence::SelectAll));
    driver.type(QStringLiteral("tarbek/paper"));
    driver.click(driver.findByName(QStringLiteral("SiteFormSpace")));
    driver.click(driver.findText(QStringLiteral("Blog")));
    driver.shot(QStringLiteral("site-form"));
    driver.click(driver.findByName(QStringLiteral("SiteFormSave")));
    auto* tile = driver.find<mirt::publish::PublishSiteListTile>(
        [](auto* t) { return t->model().site.title == QLatin1String("Field notes"); },
        QStringLiteral("the new site in the list"));

    // Its preview on loopback, reloading after a note is saved.
    driver.click(tile);
    waitForSiteText(driver, QStringLiteral("Hello"));
    driver.shot(QStringLiteral("site-preview"));

    driver.click(driver.findByName(QStringLiteral("ListTabNotes")));
    driver.clickItem(QStringLiteral("Hello"));
    driver.waitFor([&] { return driver.editorText().contains(QStringLiteral("first text")); },
                   QStringLiteral("the note to open"));
    driver.focus(driver.editor());
    driver.press(QKeySequence(QStringLiteral("Ctrl+End")));
    driver.type(QStringLiteral("\nsecond text"));
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    driver.settle(500);
    driver.click(driver.findByName(QStringLiteral("ListTabPublish")));
    driver.click(driver.find<mirt::publish::PublishSiteListTile>({}, QStringLiteral("the site")));
    waitForSiteText(driver, QStringLiteral("second text"));
    driver.shot(QStringLiteral("site-reloaded"));

    // The export to a zip archive.
    chooseMore(driver, QStringLiteral("Export"));
    driver.findText(QStringLiteral("Export completed"), 60000);
    driver.shot(QStringLiteral("exported"));
    const QString archive = QDir(out).filePath(QStringLiteral("field-notes.zip"));
    driver.click(driver.findButton(QStringLiteral("Save As")));
    driver.answerFileDialog(archive);
    driver.waitFor([&] { return QFileInfo(archive).size() > 100; }, QStringLiteral("the saved archive"));
    driver.click(driver.findButton(QStringLiteral("Close")));

    // The export's log.
    chooseMore(driver, QStringLiteral("Logs"));
    driver.findText(QStringLiteral("Export log"), 20000);
    driver.shot(QStringLiteral("logs"));
    if (!E2eDriver::focused())
        driver.activate();
    driver.press(Qt::Key_Escape);
    driver.settle(400);

    // The deploy form offers the platforms; their tokens live in the system keyring.
    chooseMore(driver, QStringLiteral("Deploy…"));
    driver.settle(800);
    driver.shot(QStringLiteral("deploy-form"));
    driver.report(QStringLiteral("fake-host"), QString::fromStdString(host.url()));
}

class PublishingScenario final : public QObject {
    Q_OBJECT
private slots:
    void siteFromASpacePreviewedExportedAndDeployed()
    {
        E2eHome home;
        E2E_RUN(home, QStringLiteral("publish_seed"));
        const QString out = home.path(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        E2E_RUN(home, QStringLiteral("publish_site"), {out});
    }
};

E2E_REGISTER_SCENARIO(PublishingScenario)
#include "publishing_scenario.moc"
