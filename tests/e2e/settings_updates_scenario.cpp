// Settings and updates: the language switched to Chinese and back, every screen in one
// language after a live switch and after a restart, and an update found on a loopback feed: a
// manifest without the signed release statement offers nothing, the build's own Debian package
// with one byte changed is refused with a message and deleted, the signed one is downloaded and
// shown verified.
#include "accessible_controls.h"
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "editor_engine/view/code_field.h"
#include "loopback_http_server.h"
#include "other_language_texts.h"
#include "main_window.h"
#include "notes/note_list_view.h"
#include "platform/provider_container.h"
#include "preview/note_preview_screen.h"
#include "preview/preview_web_content.h"
#include "preview/preview_web_page.h"
#include "shell/locale_notifier.h"
#include "ui_kit/horizontal_edge_drawer_scaffold.h"
#include "update/app_update_controller_provider.h"
#include "update/app_update_dialog.h"
#include "update/release_statement.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>
#include <openssl/evp.h>

using vesko::deploy::test::FakeRequest;
using vesko::deploy::test::FakeResponse;
using vesko::deploy::test::LoopbackHttpServer;

namespace {

const QString kNewVersion = QStringLiteral("99.0.0");
// The variable through which a development build's core also trusts a test key.
constexpr const char* kTestKeyVariable = "VESKO_UPDATE_TEST_PUBLIC_KEY";

// Opens the settings by their chord: a modal over a wide window, a page of a narrow one.
void openSettingsModal(E2eDriver& driver, const QString& languageRow = QStringLiteral("Language"))
{
    driver.activate();
    driver.pressOnWindow(QKeySequence(QStringLiteral("Ctrl+,")));
    driver.findText(languageRow);
    // The opening transition ends before anything in it is clicked.
    driver.settle(600);
}

// A settings row found by its title, scrolled into view and clicked.
void clickRow(E2eDriver& driver, const QString& title)
{
    QWidget* row = driver.findText(title);
    driver.scrollIntoView(row);
    driver.click(row);
}

// A choice on a settings page: a click on its label, where a radio button takes it.
void chooseOption(E2eDriver& driver, const QString& label)
{
    QWidget* choice = driver.findText(label);
    driver.click(choice, QPoint(24, choice->height() / 2));
}

// Escape until the settings are gone: the modal of a wide window, the pages of a narrow one.
// A nested page goes back one page at a time.
void leaveSettings(E2eDriver& driver)
{
    const auto shown = [&] {
        return !driver
                    .visible<QWidget>([](QWidget* w) {
                        return w->objectName() == QLatin1String("DesktopSettingsRootPage") ||
                               w->objectName() == QLatin1String("DesktopSettingsSubpage") ||
                               w->objectName() == QLatin1String("SettingsRoutePageFrame");
                    })
                    .isEmpty();
    };
    // The modal fades out with its pages still drawn: each press gets time to take effect.
    for (int i = 0; i < 4 && shown(); ++i) {
        driver.press(Qt::Key_Escape);
        (void)QTest::qWaitFor([&] { return !shown(); }, 1500);
    }
    E2E_CHECK(!shown(), "Escape closes the settings");
}

// A key pair made for this run: the public half is handed to the core as the development
// build's test key; the private half never leaves this process.
class RunSigningKey final {
public:
    RunSigningKey()
    {
        EVP_PKEY* raw = nullptr;
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
            EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
        if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1)
            throw E2eFailure("no signing key could be made");
        m_key.reset(raw);
        size_t length = 32;
        m_public.resize(32);
        EVP_PKEY_get_raw_public_key(raw, reinterpret_cast<unsigned char*>(m_public.data()),
                                    &length);
    }

    [[nodiscard]] QByteArray publicKeyBase64() const { return m_public.toBase64(); }

    [[nodiscard]] QByteArray signBase64(const QByteArray& message) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                 &EVP_MD_CTX_free);
        QByteArray signature(64, '\0');
        size_t length = 64;
        if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key.get()) != 1 ||
            EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                           reinterpret_cast<const unsigned char*>(message.constData()),
                           size_t(message.size())) != 1)
            throw E2eFailure("the package could not be signed");
        return signature.toBase64();
    }

private:
    struct Free {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    std::unique_ptr<EVP_PKEY, Free> m_key;
    QByteArray m_public;
};

// An update feed on loopback: the manifest of a newer release signed for `package`, and the
// package itself, served either as signed or with one byte changed.
class LocalUpdateFeed final {
public:
    LocalUpdateFeed(const RunSigningKey& key, QByteArray package)
        : m_package(std::move(package)),
          m_server([this](const FakeRequest& request) { return answer(request); })
    {
        const QByteArray digest = QCryptographicHash::hash(m_package, QCryptographicHash::Sha256);
        // What the release step signs besides the digest: the statement that binds the package
        // to its version, build and platform.
        const QByteArray statement =
            "mirt-note-update-statement-v1\nversion=" + kNewVersion.toUtf8() +
            "\nbuild=9900\nplatform=" +
            mirt::update::ReleaseStatement::platformName(
                mirt::update::OtaArtifactResolver::hostProcessor())
                .toUtf8() +
            "\nsize=" + QByteArray::number(m_package.size()) + "\nsha256=" + digest.toHex() + "\n";
        const QJsonObject manifest{
            {QStringLiteral("version"), kNewVersion},
            {QStringLiteral("build_number"), 9900},
            {QStringLiteral("release_notes"), QStringLiteral("Loopback release")},
            {QStringLiteral("artifact_download_url"),
             QString::fromStdString(m_server.url()) + QStringLiteral("/pkgs/mirt-note.deb")},
            {QStringLiteral("artifact_sha256"), QString::fromLatin1(digest.toHex())},
            {QStringLiteral("artifact_sha256_sig"), QString::fromLatin1(key.signBase64(digest))},
            {QStringLiteral("artifact_size"), m_package.size()},
            {QStringLiteral("artifact_release_sig"),
             QString::fromLatin1(key.signBase64(statement))},
        };
        m_manifest = QJsonDocument(manifest).toJson(QJsonDocument::Compact).toStdString();
        QJsonObject unbound = manifest;
        unbound.remove(QStringLiteral("artifact_release_sig"));
        m_unboundManifest = QJsonDocument(unbound).toJson(QJsonDocument::Compact).toStdString();
    }

    [[nodiscard]] QString baseUrl() const { return QString::fromStdString(m_server.url()); }
    void serveChangedByte(bool changed) { m_changed = changed; }
    // The manifest with the digest signature only: nothing binds the package to its version.
    void serveWithoutStatement(bool without) { m_withoutStatement = without; }
    [[nodiscard]] int packageRequests() const { return m_packageRequests; }

private:
    FakeResponse answer(const FakeRequest& request)
    {
        if (request.method == "GET" && request.target == "/app-pkgs/linux/latest.json")
            return {200, m_withoutStatement ? m_unboundManifest : m_manifest,
                    "application/json"};
        if (request.method == "GET" && request.target == "/pkgs/mirt-note.deb") {
            ++m_packageRequests;
            QByteArray body = m_package;
            if (m_changed)
                body[body.size() / 2] = char(body[body.size() / 2] ^ 0x20);
            return {200, body.toStdString(), "application/octet-stream"};
        }
        return {404, "missing"};
    }

    QByteArray m_package;
    std::string m_manifest;
    std::string m_unboundManifest;
    std::atomic<bool> m_changed{false};
    std::atomic<bool> m_withoutStatement{false};
    std::atomic<int> m_packageRequests{0};
    LoopbackHttpServer m_server;
};

// The Debian package of this build (packed by the packaging test, which this scenario needs).
QByteArray packageOfThisBuild()
{
    const QString path = qEnvironmentVariable("MIRT_E2E_UPDATE_PACKAGE");
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw E2eFailure("no package of this build at MIRT_E2E_UPDATE_PACKAGE=" +
                         path.toStdString());
    return file.readAll();
}

// This build's package signed for this run, its feed on loopback, and the program told where
// both are: the feed's address and the run's public key.
struct LocalRelease {
    RunSigningKey key;
    QByteArray package = packageOfThisBuild();
    LocalUpdateFeed feed{key, package};
    QString cache = E2eDriver::documentsRoot() + QStringLiteral("/cache/app_update");

    LocalRelease()
    {
        qputenv(kTestKeyVariable, key.publicKeyBase64());
        qputenv("MIRT_UPDATE_BASE_URL", feed.baseUrl().toUtf8());
    }
};

QStringList packagesIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.deb"), QStringLiteral("*.part")},
                                  QDir::Files);
}


// No widget in sight shows a text of the other language.
// Every text shown, and every name a screen reader reads, is in the language in effect; every
// control a screen reader reaches has a name and shows as what the screen shows.
void checkOneLanguage(E2eDriver& driver, bool chinese, const QString& where)
{
    E2eDriver::settle(400);
    const QStringList other = otherLanguageTexts(shownTexts(true), chinese);
    if (!other.isEmpty())
        driver.shot(QStringLiteral("other-language"));
    E2E_CHECK(other.isEmpty(), QStringLiteral("%1 in %2 only, yet shows: %3")
                                   .arg(where, chinese ? QStringLiteral("Chinese")
                                                       : QStringLiteral("English"),
                                        other.join(QStringLiteral(" | "))));
    const QStringList unreadable = accessibilityFaults();
    E2E_CHECK(unreadable.isEmpty(), QStringLiteral("%1, read through the accessibility tree: %2")
                                        .arg(where, unreadable.join(QStringLiteral(" | "))));
}

QString inLanguage(bool chinese, const char* en, const char* zh)
{
    return chinese ? QString::fromUtf8(zh) : QString::fromUtf8(en);
}

bool shownByName(E2eDriver& driver, const char* name)
{
    return !driver.visible<QWidget>([name](QWidget* w) {
                      return w->objectName() == QLatin1String(name);
                  }).isEmpty();
}

// The language switched to the other one and back while what is open stays built. A narrow
// window's settings take the place of its pages, so the switch is the choice the language page
// makes, set on the program's locale.
void switchWhileOpen(E2eDriver& driver, bool chinese, const QString& what)
{
    mirt::platform::ProviderContainer* container = driver.container();
    E2E_CHECK(container != nullptr, "the program's providers");
    auto& locale = container->read(mirt::shell::localeProvider);
    const std::optional<mirt::shell::AppLocale> before = locale.state();
    locale.setLocale(chinese ? mirt::shell::AppLocale{QStringLiteral("en"), {}, {}}
                             : mirt::shell::AppLocale{QStringLiteral("zh"), {}, QStringLiteral("CN")});
    checkOneLanguage(driver, !chinese, what + QStringLiteral(" switched while open"));
    locale.setLocale(before);
    checkOneLanguage(driver, chinese, what + QStringLiteral(" switched back while open"));
}

// A narrow note page's properties drawer and its preview page, each opened from the page as a
// hand would, walked, walked again across a switch of the language, and left.
void walkNarrowNotePage(E2eDriver& driver, bool chinese, const QString& when)
{
    // The button shows once the note has loaded.
    driver.click(driver.findByName(QStringLiteral("NoteDetailProperties"), 30000));
    driver.findByName(QStringLiteral("note_editor_properties"));
    auto* drawer = qobject_cast<mirt::ui_kit::HorizontalEdgeDrawerScaffold*>(
        driver.findByName(QStringLiteral("NoteDetailDrawer")));
    driver.waitFor([&] { return drawer && drawer->isRightOpen(); },
                   QStringLiteral("the properties drawer to open"));
    checkOneLanguage(driver, chinese, QStringLiteral("the properties ") + when);
    switchWhileOpen(driver, chinese, QStringLiteral("the properties"));
    driver.shot(QStringLiteral("properties-") + inLanguage(chinese, "en", "zh"));
    driver.press(Qt::Key_Escape);
    driver.waitFor([&] { return drawer && drawer->progress() == 0.0; },
                   QStringLiteral("the properties drawer to shut"));

    driver.click(driver.findButton(inLanguage(chinese, "Preview", "预览")));
    auto* preview = driver.find<mirt::preview::NotePreviewScreen>(
        {}, QStringLiteral("the note's preview"), 30000);
    // Rendered: what the page adds once its content is in is walked too.
    driver.waitFor(
        [&] {
            QWebEnginePage* page = preview->webContent() ? preview->webContent()->page() : nullptr;
            return page != nullptr &&
                   driver.evaluate(page, QStringLiteral("document.body ? document.body.innerText : ''"))
                       .toString()
                       .contains(QStringLiteral("1 2 3"));
        },
        QStringLiteral("the preview to show the note"), 30000);
    checkOneLanguage(driver, chinese, QStringLiteral("the preview ") + when);
    switchWhileOpen(driver, chinese, QStringLiteral("the preview"));
    driver.shot(QStringLiteral("preview-") + inLanguage(chinese, "en", "zh"));
    driver.press(Qt::Key_Escape);
    driver.waitFor([&] { return driver.visible<mirt::preview::NotePreviewScreen>().isEmpty() &&
                                shownByName(driver, "NoteDetailScreen"); },
                   QStringLiteral("the note's page to come back"));
}

} // namespace

// Every screen in the language the program starts in (arguments[0], "en" or "zh"): the home, a
// note with its properties and preview, the settings and the publish list. With "switch" the
// language is switched on the settings' language page while all of them are open, and each is
// walked again in the other language. A narrow window shows one page at a time and its settings
// replace the note's page: the note's page, its properties drawer and its preview are walked
// before the settings and again, opened from the list, after them.
E2E_STAGE("language_screens")
{
    bool chinese = driver.arguments().value(0) == QLatin1String("zh");
    const bool switches = driver.arguments().value(1) == QLatin1String("switch");
    const bool narrow = driver.variant().narrow();
    driver.launch();
    driver.findText(inLanguage(chinese, "All Notes", "全部笔记"));
    checkOneLanguage(driver, chinese, QStringLiteral("the home"));

    mirt::engine::CodeField* field = newNote(driver);
    driver.type(QStringLiteral("# 2024\n\n1 2 3"));
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    if (!narrow) {
        // A narrow window has no palette.
        openCommandPalette(driver);
        checkOneLanguage(driver, chinese, QStringLiteral("the command palette"));
        driver.press(Qt::Key_Escape);
        driver.waitFor([&] { return !shownByName(driver, "command-palette"); },
                       QStringLiteral("the command palette to close"));
    }
    if (narrow) {
        // The page shows one of them at a time: each is opened and walked on its own.
        checkOneLanguage(driver, chinese, QStringLiteral("the note's page"));
        walkNarrowNotePage(driver, chinese, QStringLiteral("at start"));
    } else {
        if (!shownByName(driver, "note_editor_properties"))
            openProperties(driver);
        driver.findByName(QStringLiteral("note_editor_properties"));
        if (!shownByName(driver, "NotePreviewTitle")) {
            driver.focus(field);
            driver.press(QKeySequence(QStringLiteral("Ctrl+Shift+V")));
        }
        driver.findByName(QStringLiteral("NotePreviewTitle"));
        checkOneLanguage(driver, chinese, QStringLiteral("the editor, properties and preview"));
    }

    openSettingsModal(driver, inLanguage(chinese, "Language", "语言"));
    checkOneLanguage(driver, chinese, QStringLiteral("the settings"));
    if (switches) {
        clickRow(driver, inLanguage(chinese, "Language", "语言"));
        chooseOption(driver, chinese ? QStringLiteral("English") : QStringLiteral("简体中文"));
        chinese = !chinese;
        driver.findText(inLanguage(chinese, "Follow system", "跟随系统"));
        checkOneLanguage(driver, chinese, QStringLiteral("the settings after the switch"));
        driver.shot(QStringLiteral("switched"));
    }
    leaveSettings(driver);
    checkOneLanguage(driver, chinese, QStringLiteral("the home with the note"));
    if (narrow) {
        // The narrow settings took the place of the note's page: the note opens again from the
        // list, and its page, properties and preview are walked once more.
        clickNoteRow(driver, 0);
        driver.findByName(QStringLiteral("NoteDetailProperties"), 30000);
        checkOneLanguage(driver, chinese, QStringLiteral("the note's page again"));
        walkNarrowNotePage(driver, chinese,
                           switches ? QStringLiteral("after the switch") : QStringLiteral("again"));
        driver.press(Qt::Key_Escape);
        driver.find<mirt::notes::NoteListView>({}, QStringLiteral("the note list"));
    }
    driver.click(driver.findByName(QStringLiteral("ListTabPublish")));
    checkOneLanguage(driver, chinese, QStringLiteral("the publish list"));
    driver.shot(QStringLiteral("publish"));
    driver.click(driver.findByName(QStringLiteral("ListTabNotes")));
}

// The language switched on the settings' language page and back: the modal over a wide window,
// the settings' own pages in a narrow one. The page and what shows around it change their words
// at once, and Escape, pressed right after, still goes back and closes the settings.
E2E_STAGE("settings_language")
{
    const bool narrow = driver.variant().narrow();
    driver.launch();
    driver.shot(QStringLiteral("home"));
    openSettingsModal(driver);
    clickRow(driver, QStringLiteral("Language"));
    chooseOption(driver, QStringLiteral("简体中文"));
    driver.findText(QStringLiteral("语言"));
    driver.findText(QStringLiteral("跟随系统"));
    // A narrow page's bar follows as well: no English word is left on it.
    E2E_CHECK(!driver.showsText(QStringLiteral("Language")), "the page's title follows the language");
    // The list shows around a wide window's modal; a narrow window's page covers it.
    if (!narrow)
        driver.findText(QStringLiteral("全部笔记"));
    driver.shot(QStringLiteral("chinese"));
    driver.press(Qt::Key_Escape);
    driver.findText(QStringLiteral("检查更新"));
    driver.findText(QStringLiteral("字体"));
    E2E_CHECK(!driver.showsText(QStringLiteral("Check for updates")) &&
                  !driver.showsText(QStringLiteral("Settings")),
              "no English row or title is left");
    driver.shot(QStringLiteral("chinese-home"));
    if (narrow) {
        // Back on the list, which speaks Chinese too; the settings open again from there.
        leaveSettings(driver);
        driver.findText(QStringLiteral("全部笔记"));
        driver.shot(QStringLiteral("chinese-list"));
        openSettingsModal(driver, QStringLiteral("语言"));
    }

    clickRow(driver, QStringLiteral("语言"));
    chooseOption(driver, QStringLiteral("English"));
    driver.findText(QStringLiteral("Language"));
    if (!narrow)
        driver.findText(QStringLiteral("All Notes"));
    driver.press(Qt::Key_Escape);
    driver.findText(QStringLiteral("Check for updates"));
    E2E_CHECK(!driver.showsText(QStringLiteral("检查更新")), "no Chinese row is left");
    driver.shot(QStringLiteral("english-again"));
    leaveSettings(driver);
    driver.findText(QStringLiteral("All Notes"));
}

E2E_STAGE("settings_update")
{
    LocalRelease release;
    LocalUpdateFeed& feed = release.feed;
    const QString& cache = release.cache;
    const QByteArray& package = release.package;
    feed.serveChangedByte(true);

    driver.launch();
    openSettingsModal(driver);

    // A manifest whose version no signature covers: nothing is downloaded, and the user told.
    feed.serveWithoutStatement(true);
    clickRow(driver, QStringLiteral("Check for updates"));
    driver.waitFor([&] { return driver.showsText(QStringLiteral("Update metadata is incomplete")); },
                   QStringLiteral("the message that the update data is incomplete"), 30000);
    driver.shot(QStringLiteral("unbound"));
    E2E_CHECK(feed.packageRequests() == 0, "no package was downloaded");
    E2E_CHECK(driver.visible<mirt::update::AppUpdateDialog>().isEmpty(), "no update is offered");
    feed.serveWithoutStatement(false);
    driver.waitFor(
        [&] { return !driver.showsText(QStringLiteral("Update metadata is incomplete")); },
        QStringLiteral("the message to go"), 15000);

    // One byte changed on the way: the package is refused, deleted, and the user told why.
    clickRow(driver, QStringLiteral("Check for updates"));
    driver.waitFor([&] { return driver.showsText(QStringLiteral("verification")); },
                   QStringLiteral("the refusal's message"), 30000);
    driver.shot(QStringLiteral("refused"));
    E2E_CHECK(feed.packageRequests() == 1, "the package was downloaded once");
    E2E_CHECK(packagesIn(cache).isEmpty(), packagesIn(cache).join(u' '));
    E2E_CHECK(driver.visible<mirt::update::AppUpdateDialog>().isEmpty(),
              "no install is offered for a refused package");

    // The package as signed: downloaded, verified and offered for installation.
    feed.serveChangedByte(false);
    driver.waitFor([&] { return !driver.showsText(QStringLiteral("verification")); },
                   QStringLiteral("the refusal's message to go"), 15000);
    clickRow(driver, QStringLiteral("Check for updates"));
    auto* dialog = driver.find<mirt::update::AppUpdateDialog>(
        [](auto* d) { return d->title() == QStringLiteral("Ready to install ") + kNewVersion; },
        QStringLiteral("the verified package offered for installation"), 30000);
    driver.shot(QStringLiteral("verified"));
    E2E_CHECK(packagesIn(cache) == QStringList{QStringLiteral("mirt-note.deb")},
              packagesIn(cache).join(u' '));
    QFile saved(QDir(cache).filePath(QStringLiteral("mirt-note.deb")));
    E2E_CHECK(saved.open(QIODevice::ReadOnly) && saved.readAll() == package,
              "the kept package is the signed one");

    // Nothing on this computer opens the package: the dialog says so and where it lies.
    QTemporaryDir tools;
    QFile opener(tools.filePath(QStringLiteral("xdg-open")));
    E2E_CHECK(opener.open(QIODevice::WriteOnly), "a stand-in opener");
    opener.write("#!/bin/sh\nexit 3\n");
    opener.close();
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    qputenv("PATH", tools.path().toUtf8() + ':' + qgetenv("PATH"));
    driver.click(driver.findButtonIn(dialog, QStringLiteral("Install now")));
    driver.waitFor(
        [&] { return dialog->title() == QStringLiteral("The update package could not be opened"); },
        QStringLiteral("the package that nothing opens to be told"), 15000);
    const QString path = QDir(cache).filePath(QStringLiteral("mirt-note.deb"));
    driver.waitFor([&] { return driver.showsText(path); },
                   QStringLiteral("the package's place to be shown"));
    driver.findButtonIn(dialog, QStringLiteral("Show in Folder"));
    driver.shot(QStringLiteral("not-opened"));
    QPointer<QWidget> open = dialog;
    driver.click(driver.findButtonIn(dialog, QStringLiteral("Close")));
    driver.waitFor([&] { return !open || !open->isVisible(); },
                   QStringLiteral("the update dialog to close"));
    leaveSettings(driver);
}

// Shuts a narrow window's navigation drawer by a tap on the dimmed page beside it.
void shutDrawer(E2eDriver& driver)
{
    if (navigationHidden(driver))
        return;
    const QSize size = driver.window().size();
    driver.clickAt(QPoint(size.width() - 16, size.height() / 2));
    driver.waitFor([&] { return navigationHidden(driver); },
                   QStringLiteral("the navigation drawer to shut"));
}

// A narrow window finds the release at start: the banner in the navigation drawer opens the
// offer, "Update now" downloads and checks. Argument "changed": the package arrives with one
// byte changed.
E2E_STAGE("update_from_banner")
{
    LocalRelease release;
    const bool changed = driver.arguments().value(0) == QLatin1String("changed");
    release.feed.serveChangedByte(changed);
    driver.launch();
    mirt::platform::ProviderContainer* container = driver.container();
    E2E_CHECK(container != nullptr, "the program's providers");
    auto& updates = container->read(mirt::update::appUpdateControllerProvider);
    driver.waitFor(
        [&] { return updates.state().phase == mirt::update::AppUpdatePhase::optionalDiscoveryBanner; },
        QStringLiteral("the release found at start"), 30000);
    if (navigationHidden(driver)) {
        const auto menu = driver.visible<QWidget>(
            [](QWidget* w) { return w->objectName() == QLatin1String("home-open-drawer"); });
        E2E_CHECK(!menu.isEmpty(), "the home's menu button");
        driver.click(menu.first());
    }
    QWidget* banner = driver.findByName(QStringLiteral("OptionalDiscoveryBannerOpen"));
    driver.settle(400);
    driver.shot(changed ? QStringLiteral("banner") : QStringLiteral("banner-again"));
    driver.click(banner);
    auto* dialog = driver.find<mirt::update::AppUpdateDialog>(
        [](auto* d) { return d->title() == QStringLiteral("New version ") + kNewVersion; },
        QStringLiteral("the offer"));
    driver.click(driver.findButtonIn(dialog, QStringLiteral("Update now")));
    if (changed) {
        driver.waitFor([&] { return driver.showsText(QStringLiteral("verification")); },
                       QStringLiteral("the refusal's message"), 30000);
        driver.shot(QStringLiteral("refused"));
        E2E_CHECK(packagesIn(release.cache).isEmpty(), packagesIn(release.cache).join(u' '));
        shutDrawer(driver);
            return;
    }
    dialog = driver.find<mirt::update::AppUpdateDialog>(
        [](auto* d) { return d->title() == QStringLiteral("Ready to install ") + kNewVersion; },
        QStringLiteral("the verified package offered for installation"), 30000);
    driver.shot(QStringLiteral("verified"));
    E2E_CHECK(packagesIn(release.cache) == QStringList{QStringLiteral("mirt-note.deb")},
              packagesIn(release.cache).join(u' '));
    QPointer<QWidget> open = dialog;
    driver.click(driver.findButtonIn(dialog, QStringLiteral("Later")));
    driver.waitFor([&] { return !open || !open->isVisible(); },
                   QStringLiteral("the update dialog to close"));
    shutDrawer(driver);
}

class SettingsUpdatesScenario final : public QObject {
    Q_OBJECT
private slots:
    void languageToChineseAndBack()
    {
        E2eHome home;
        E2E_RUN(home, QStringLiteral("settings_language"));
    }

    // Every screen in one language: switched live in English, after a restart in Chinese and
    // switched back live, after a restart in English.
    void everyScreenInOneLanguage()
    {
        E2eHome home;
        E2E_RUN(home, QStringLiteral("language_screens"),
                {QStringLiteral("en"), QStringLiteral("switch")});
        E2E_RUN(home, QStringLiteral("language_screens"),
                {QStringLiteral("zh"), QStringLiteral("switch")});
        E2E_RUN(home, QStringLiteral("language_screens"), {QStringLiteral("en")});
    }

    void updateFromALocalFeed()
    {
        E2eHome home;
        if (!E2eVariant::fromEnvironment().narrow()) {
            // From the settings row: refused with one byte changed, then verified.
            E2E_RUN(home, QStringLiteral("settings_update"));
            return;
        }
        // A narrow window takes the offer found at start from the banner in its navigation
        // drawer, once with a byte changed, then as signed.
        E2E_RUN(home, QStringLiteral("update_from_banner"), {QStringLiteral("changed")});
        E2E_RUN(home, QStringLiteral("update_from_banner"));
    }
};

E2E_REGISTER_SCENARIO(SettingsUpdatesScenario)
#include "settings_updates_scenario.moc"
