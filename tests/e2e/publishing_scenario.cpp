// Publishing: a site made from a space and a built-in theme, its local preview (loopback)
// reloading after a save, the export to a zip archive, and a deploy to a loopback fake of a
// hosting platform with its progress, history and logs.
#include "core_bridge/core_lib.h"
#include "core_bridge/core_lib_api.h"
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "editor/note_editor_save_button.h"
#include "editor_engine/view/code_field.h"
#include "hostile_peer.h"
#include "loopback_http_server.h"
#include "publish/deploy/deploy_history_tile.h"
#include "publish/preview/publish_preview_more_menu.h"
#include "platform/in_memory_secure_store.h"
#include "platform/platform_service_providers.h"
#include "platform/provider_container.h"
#include "publish/sites/publish_site_list_tile.h"
#include "shell/startup.h"
#include "ui_kit/anchored_dropdown_list_item.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cstdlib>
#include <zip.h>
#include <optional>

using vesko::deploy::test::FakeRequest;
using vesko::deploy::test::FakeResponse;
using vesko::deploy::test::LoopbackHttpServer;

namespace {

const std::string kHostToken = "tok-e2e";

// The stage's secure store, owned by the window's state container.
mirt::platform::InMemorySecureStore* g_secrets = nullptr;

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

// Types `path` into the open save dialog and confirms it. The name field's completer may pop up
// over a typed path and take the first Return, as it would a typist's: then Return again.
void answerSaveDialog(E2eDriver& driver, const QString& path)
{
    auto* dialog = driver.find<QFileDialog>({}, QStringLiteral("the save dialog"));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    E2E_CHECK(name != nullptr, "the save dialog has a name field");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, path);
    driver.settle(200);
    for (int attempt = 0; attempt < 3 && !driver.visible<QFileDialog>().isEmpty(); ++attempt) {
        if (QWidget* popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
        QTest::keyClick(name, Qt::Key_Return);
        (void)QTest::qWaitFor([&] { return driver.visible<QFileDialog>().isEmpty(); }, 3000);
    }
    E2E_CHECK(driver.visible<QFileDialog>().isEmpty(), "the save dialog closes");
}

// Clicks the link showing `text` in the site preview, where the page draws it.
void clickSiteLink(E2eDriver& driver, const QString& text)
{
    QWebEngineView* view = sitePreview(driver);
    // Where the link is drawn now: a page whose styles or fonts arrive late moves it.
    const auto linkAt = [&]() -> std::optional<QPoint> {
        const QVariantList at =
            driver
                .evaluate(view->page(),
                          QStringLiteral("(() => { if (document.readyState !== 'complete') return [];"
                                         " const a = [...document.querySelectorAll('a')]"
                                         ".find(e => e.innerText.trim() === '%1');"
                                         " if (!a) return [];"
                                         " const r = a.getBoundingClientRect();"
                                         " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                              .arg(text))
                .toList();
        if (at.size() != 2)
            return std::nullopt;
        const qreal zoom = view->zoomFactor();
        return QPoint(qRound(at[0].toDouble() * zoom), qRound(at[1].toDouble() * zoom));
    };
    std::optional<QPoint> point;
    driver.waitFor([&] { return (point = linkAt()).has_value(); },
                   QStringLiteral("the site to show a link \"%1\"").arg(text));
    QWidget* surface = view->focusProxy() ? view->focusProxy() : view;
    const auto opened = [&] {
        return !view->url().path().isEmpty() && view->url().path() != QLatin1String("/");
    };
    // A hand moves to the link before it presses, and holds the button a moment; a page still
    // settling after its load may miss the first click, as it would a quick user's.
    for (int attempt = 0; attempt < 4 && !opened(); ++attempt) {
        if (attempt > 0) {
            if (const std::optional<QPoint> again = linkAt())
                point = again;
        }
        QTest::mouseMove(surface, *point);
        driver.settle(150);
        QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, *point);
        driver.settle(60);
        QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, *point);
        (void)QTest::qWaitFor(opened, 5000);
    }
    E2E_CHECK(opened(), QStringLiteral("the preview opens the link \"%1\"").arg(text));
}

// Opens a dropdown field and clicks its row that starts with `label`.
void pickRow(E2eDriver& driver, QWidget* field, const QString& label, int timeoutMs = 15000)
{
    const auto matches = [&](mirt::ui_kit::AnchoredDropdownListItem* item) {
        const QList<QLabel*> texts = item->findChildren<QLabel*>();
        return std::any_of(texts.begin(), texts.end(),
                           [&](QLabel* text) { return text->text().startsWith(label); });
    };
    // A page that slides in (a narrow window's full-screen form) takes the click once it stands.
    driver.settle(400);
    driver.click(field);
    if (!QTest::qWaitFor([&] { return !driver.visible<mirt::ui_kit::AnchoredDropdownListItem>().isEmpty(); },
                         2000))
        driver.click(field);
    auto* row = driver.find<mirt::ui_kit::AnchoredDropdownListItem>(
        matches, QStringLiteral("the row \"%1\"").arg(label), timeoutMs);
    driver.click(row);
    driver.settle(300);
}

// Closes the settings window with its close button (a page of it goes back first).
void closeSettings(E2eDriver& driver)
{
    for (int i = 0; i < 4 && !driver.visible<QWidget>([](QWidget* w) {
                                    return w->objectName() == QLatin1String("DeploySettingsScreen");
                                }).isEmpty();
         ++i) {
        const QList<QAbstractButton*> close = driver.visible<QAbstractButton>([](QAbstractButton* b) {
            return b->toolTip() == QLatin1String("Close") || b->toolTip() == QLatin1String("Back");
        });
        E2E_CHECK(!close.isEmpty(), "the settings have a close button");
        driver.click(close.last());
        driver.settle(400);
    }
}

// The zip holds the site: its front page and the saved note's page with the new text.
void checkArchive(const QString& path)
{
    int error = 0;
    zip_t* zip = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error);
    QVERIFY2(zip != nullptr, qPrintable(QStringLiteral("the archive opens: ") + path));
    bool front = false;
    bool note = false;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        const QString name = QString::fromUtf8(zip_get_name(zip, static_cast<zip_uint64_t>(i), 0));
        if (name == QLatin1String("index.html") || name.endsWith(QLatin1String("/index.html")))
            front = front || !name.contains(QLatin1Char('/'));
        if (!name.endsWith(QLatin1String(".html")))
            continue;
        zip_stat_t stat;
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat) != 0)
            continue;
        QByteArray bytes(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
        if (zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0)) {
            zip_fread(file, bytes.data(), stat.size);
            zip_fclose(file);
        }
        note = note || bytes.contains("second text");
    }
    zip_close(zip);
    QVERIFY2(front, "the archive has the site's front page");
    QVERIFY2(note, "the archive has the saved note's new text");
}

void chooseMore(E2eDriver& driver, const QString& entry)
{
    driver.click(driver.find<mirt::publish::PublishPreviewMoreMenu>({}, QStringLiteral("the preview's menu")));
    driver.settle(300);
    driver.click(driver.findText(entry));
}

} // namespace

// A space with one note, made through the core before the window that uses them starts.
E2E_STAGE("publish_seed")
{
    driver.launch();
    auto& core = mirt::core_bridge::coreApi();
    const auto space = awaitTask(driver, core.spaceCreate(QStringLiteral("Blog")),
                                 QStringLiteral("the space"));
    mirt::core_bridge::NoteCreateArgs note;
    note.title = QStringLiteral("Hello");
    note.content = QStringLiteral("# Hello\n\nfirst text\n");
    note.spaceId = space.id;
    (void)awaitTask(driver, core.noteCreate(note), QStringLiteral("the note"));
    driver.report(QStringLiteral("seeded"), true);
}

E2E_STAGE("publish_site")
{
    const QString out = driver.arguments().value(0);
    LoopbackHttpServer host(fakeHost);
    // No keyring runs here: the window gets a secure store in memory, as the unit tests do.
    mirt::shell::setContainerPreparationForTesting([](mirt::platform::ProviderContainer& container) {
        container.overrideWith(mirt::platform::secureStoreProvider, [](mirt::platform::ProviderContainer&) {
            auto store = std::make_unique<mirt::platform::InMemorySecureStore>();
            g_secrets = store.get();
            return store;
        });
    });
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

    // The saved note's page reloads with an edit made on the note: beside the list in a wide
    // window, on the note's own page in a narrow one, which its back key leaves.
    driver.click(driver.findByName(QStringLiteral("ListTabNotes")));
    driver.clickItem(QStringLiteral("Hello"));
    driver.waitFor([&] { return driver.editorText().contains(QStringLiteral("first text")); },
                   QStringLiteral("the note to open"));
    // A click below the last line puts the caret at the note's end, and the keys typed right
    // after it land there.
    mirt::engine::CodeField* field = driver.editor();
    driver.click(field->viewport(),
                 QPoint(field->viewport()->width() / 2, field->viewport()->height() - 40));
    E2E_CHECK(E2eDriver::holdsFocus(field) && field->selection().extentIndex > 1,
              "the caret at the note's end");
    // The note ends with a line break: its last line is empty and takes the new text.
    driver.type(QStringLiteral("second text"));
    E2E_CHECK(driver.editorText().endsWith(QStringLiteral("first text\n\nsecond text")) ||
                  driver.editorText().endsWith(QStringLiteral("first text\nsecond text")),
              QStringLiteral("the text goes to the note's end: ") + driver.editorText());
    E2E_CHECK(E2eDriver::holdsFocus(field), "the editor keeps the keyboard while typing");
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    driver.find<mirt::editor::NoteEditorSaveButton>(
        [](auto* button) { return button->shown() == mirt::editor::NoteEditorSaveButton::Shown::more; },
        QStringLiteral("the note to be saved"), 30000);
    if (driver.variant().narrow()) {
        driver.press(Qt::Key_Escape);
        driver.waitFor([&] { return driver.visible<QWidget>([](QWidget* w) {
                                        return w->objectName() == QLatin1String("NoteDetailScreen");
                                    }).isEmpty(); },
                       QStringLiteral("Escape to leave the note's page for the list"));
    }
    driver.click(driver.findByName(QStringLiteral("ListTabPublish")));
    // A narrow window's publish tab comes back on the site's preview it was left on.
    if (driver.variant().narrow())
        driver.waitUntilReachable(sitePreview(driver));
    else
        driver.click(driver.find<mirt::publish::PublishSiteListTile>({}, QStringLiteral("the site")));
    waitForSiteText(driver, QStringLiteral("Hello"));
    clickSiteLink(driver, QStringLiteral("Hello"));
    waitForSiteText(driver, QStringLiteral("second text"));
    driver.shot(QStringLiteral("site-reloaded"));

    // The export to a zip archive, saved where the user says.
    chooseMore(driver, QStringLiteral("Export"));
    driver.findText(QStringLiteral("Export completed"), 60000);
    driver.shot(QStringLiteral("exported"));
    const QString archive = QDir(out).filePath(QStringLiteral("field-notes.zip"));
    driver.click(driver.findByName(QStringLiteral("PublishSiteExportSaveAs")));
    answerSaveDialog(driver, archive);
    driver.waitFor([&] { return QFileInfo(archive).size() > 100; }, QStringLiteral("the saved archive"));
    driver.shot(QStringLiteral("export-saved"));
    driver.report(QStringLiteral("archive"), archive);
    driver.click(driver.findByName(QStringLiteral("PublishSiteExportClose")));
    driver.waitFor([&] { return !driver.showsText(QStringLiteral("Export completed")); },
                   QStringLiteral("the export dialog to close"));

    // The preview server's log: the reload fetched the saved note's page.
    chooseMore(driver, QStringLiteral("Logs"));
    driver.findText(QStringLiteral("Preview logs"), 20000);
    driver.shot(QStringLiteral("preview-logs"));
    if (!E2eDriver::focused())
        driver.activate();
    driver.press(Qt::Key_Escape);
    driver.waitFor([&] { return !driver.showsText(QStringLiteral("Preview logs")); },
                   QStringLiteral("the log to close"));

    // The deploy form: the platform has no token yet, so it leads to the settings.
    chooseMore(driver, QStringLiteral("Deploy…"));
    pickRow(driver, driver.findByName(QStringLiteral("DeployPlatformField")), QStringLiteral("Vercel"));
    driver.shot(QStringLiteral("deploy-form"));
    driver.click(driver.findByName(QStringLiteral("DeployOpenSettings")));

    // The token, validated against the platform and kept in the (in-memory) secure store.
    auto* section = driver.find<QWidget>(
        [](QWidget* w) {
            if (w->objectName() != QLatin1String("DeployPlatformSection"))
                return false;
            auto* title = w->findChild<QLabel*>(QStringLiteral("DeployPlatformSectionTitle"));
            return title && title->text() == QLatin1String("Vercel");
        },
        QStringLiteral("the platform's credentials"));
    auto* token = section->findChild<QLineEdit*>(QStringLiteral("DeployTokenField"));
    E2E_CHECK(token != nullptr, "the section has a token field");
    driver.click(token);
    driver.type(QString::fromStdString(kHostToken));
    driver.click(section->findChild<QPushButton*>(QStringLiteral("DeployValidateButton")));
    driver.waitFor(
        [&] {
            auto* status = section->findChild<QLabel*>(QStringLiteral("DeployStatusLine"));
            return status && status->isVisible() && status->text().startsWith(QStringLiteral("Validated"));
        },
        QStringLiteral("the token to validate"), 20000);
    driver.click(section->findChild<QPushButton*>(QStringLiteral("DeploySaveButton")));
    driver.findText(QStringLiteral("Saved"));
    driver.shot(QStringLiteral("deploy-credentials"));
    E2E_CHECK(g_secrets != nullptr, "the deploy settings use the secure store");
    const auto kept = awaitTask(driver, g_secrets->read(QStringLiteral("deploy_credentials_v1")),
                                QStringLiteral("the stored credentials"));
    E2E_CHECK(kept && kept->contains(QString::fromStdString(kHostToken)),
              "the token is kept in the secure store");
    closeSettings(driver);

    // Deploy with its progress.
    chooseMore(driver, QStringLiteral("Deploy…"));
    pickRow(driver, driver.findByName(QStringLiteral("DeployPlatformField")), QStringLiteral("Vercel"));
    pickRow(driver, driver.findByName(QStringLiteral("DeployRemoteField")), QStringLiteral("field-notes"),
            20000);
    driver.click(driver.findByName(QStringLiteral("DeployStartButton")));
    driver.findText(QStringLiteral("Deploy succeeded"), 60000);
    driver.shot(QStringLiteral("deploy-progress"));
    const auto sent = host.requests();
    E2E_CHECK(std::count_if(sent.begin(), sent.end(),
                            [](const FakeRequest& r) {
                                return r.method == "POST" && r.target.rfind("/v13/deployments", 0) == 0;
                            }) == 1,
              "one deployment was made");

    // Its entry in the history, and the entry's record of the run.
    driver.click(driver.findByName(QStringLiteral("DeployProgressBack")));
    driver.click(driver.findByName(QStringLiteral("DeployHistoryButton")));
    auto* entry = driver.findByName(QStringLiteral("DeployHistoryTile"), 20000);
    auto* line = entry->findChild<QLabel*>(QStringLiteral("DeployHistoryFirstLine"));
    E2E_CHECK(line && line->text().startsWith(QStringLiteral("field-notes · Vercel")),
              "the history names the project and the platform");
    driver.shot(QStringLiteral("deploy-history"));
    driver.click(entry);
    driver.waitFor([&] { return driver.visible<QWidget>([](QWidget* w) {
                                    return w->objectName() == QLatin1String("DeployHistoryTile");
                                }).isEmpty(); },
                   QStringLiteral("the entry's record to open"));
    driver.findText(QStringLiteral("Deploy succeeded"), 20000);
    auto* address = qobject_cast<QLabel*>(driver.findByName(QStringLiteral("DeployAddress")));
    E2E_CHECK(address && address->text().contains(QStringLiteral("field-notes.vercel.app")),
              "the record shows the site's address");
    driver.shot(QStringLiteral("deploy-record"));

    // A platform that takes the request and never answers: the progress says it tries again,
    // and Cancel stops the run.
    vesko::deploy::test::HostilePeer silent(
        [](vesko::deploy::test::PeerConnection& c) { (void)c.idle(std::chrono::minutes(5)); });
    ::setenv("VESKO_DEPLOY_VERCEL_API_BASE", silent.url().c_str(), 1);
    ::setenv("VESKO_DEPLOY_REQUEST_TIMEOUT_MS", "1000", 1);
    driver.click(driver.findByName(QStringLiteral("DeployModalClose")));
    driver.waitFor([&] { return !driver.showsText(QStringLiteral("Deploy succeeded")); },
                   QStringLiteral("the deploy window to close"));
    chooseMore(driver, QStringLiteral("Deploy…"));
    // The form takes the last run's platform and project once the history has loaded.
    const auto startWhenReady = [&] {
        auto* start = qobject_cast<QPushButton*>(driver.findByName(QStringLiteral("DeployStartButton")));
        E2E_CHECK(start != nullptr, "the form has a start button");
        driver.waitFor([&] { return start->isEnabled(); }, QStringLiteral("the start button"), 20000);
        driver.click(start);
    };
    startWhenReady();
    driver.findText(QStringLiteral("No answer from Vercel, trying again (2/4)…"), 30000);
    driver.shot(QStringLiteral("deploy-retrying"));
    driver.click(driver.findByName(QStringLiteral("DeployCancelButton")));
    driver.findText(QStringLiteral("Deploy cancelled"));

    // Again, with the window closed: the failure is told all the same.
    startWhenReady();
    driver.findByName(QStringLiteral("DeployCancelButton"), 20000);
    driver.click(driver.findByName(QStringLiteral("DeployModalClose")));
    driver.waitFor([&] { return driver.showsText(QStringLiteral("Deploy failed: Vercel · field-notes")); },
                   QStringLiteral("a notice of the failed run"), 60000);
    driver.shot(QStringLiteral("deploy-failed-notice"));

    // The history names the project for the failed run too, and the cancelled one was stopped.
    chooseMore(driver, QStringLiteral("Deploy…"));
    driver.findText(QStringLiteral("Deploy failed"), 20000);
    driver.click(driver.findByName(QStringLiteral("DeployProgressBack")));
    driver.click(driver.findByName(QStringLiteral("DeployHistoryButton")));
    driver.waitFor([&] { return driver.visible<mirt::publish::DeployHistoryTile>().size() == 3; },
                   QStringLiteral("three runs in the history"), 20000);
    const auto tiles = driver.visible<mirt::publish::DeployHistoryTile>();
    QStringList statuses;
    for (auto* tile : tiles) {
        statuses << tile->entry().status;
        E2E_CHECK(tile->entry().remoteSiteName == QLatin1String("field-notes"),
                  QStringLiteral("each run names the project: ") + tile->entry().remoteSiteName);
    }
    E2E_CHECK(statuses.contains(QStringLiteral("failed")) &&
                  statuses.contains(QStringLiteral("cancelled")),
              QStringLiteral("a failed and a cancelled run: ") + statuses.join(QLatin1Char(' ')));
    driver.shot(QStringLiteral("deploy-history-after-failures"));
    driver.close();
}

class PublishingScenario final : public QObject {
    Q_OBJECT
private slots:
    void siteFromASpacePreviewedExportedAndDeployed()
    {
        E2eHome home;
        {
            E2eProgram seed(home, QStringLiteral("publish_seed"));
            QVERIFY2(seed.finish(), seed.failure().constData());
        }
        const QString out = home.path(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        E2eProgram program(home, QStringLiteral("publish_site"), {out});
        QVERIFY2(program.finish(), program.failure().constData());
        checkArchive(program.reported(QStringLiteral("archive")).toString());
        // The token lives in the secure store only: no file of the user's holds it.
        QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.size() < 64 * 1024 * 1024 && file.open(QIODevice::ReadOnly))
                QVERIFY2(!file.readAll().contains(kHostToken.c_str()), qPrintable(file.fileName()));
        }
    }
};

E2E_REGISTER_SCENARIO(PublishingScenario)
#include "publishing_scenario.moc"
