// The note preview's share entries with the core faked: which entries More Actions offers,
// create opening the in-app browser, copy, delete after the question, failures as toasts, and
// the progress dialog closing only itself. Needs an X server (the screen holds a web view).

#include "platform/notifier.h"
#include "core_bridge/core_lib_api.h"
#include "platform/provider_container.h"
#include "preview/note_preview_screen.h"
#include "preview/share_site_settings.h"
#include "ui_kit/app_alert_dialog.h"
#include "ui_kit/app_popup_menu.h"
#include "ui_kit/app_snack_bar.h"
#include "ui_kit/modal_overlay.h"
#include "vesko/wire/errors.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using mirt::core_bridge::ShareResult;
using mirt::preview::NotePreviewScreen;
using MoreAction = NotePreviewScreen::MoreAction;

namespace {

// The three share operations, answering at once from what the test set.
class FakeShareCore final : public mirt::core_bridge::CoreLibApi {
public:
    // The share the fake holds for whatever note is asked about: get returns it, a successful post
    // fills it and delete empties it. A test that needs an already shared note sets it before
    // making the screen.
    std::optional<ShareResult> existing;
    // When set, post throws with this message before it touches the stored share, so a failed post
    // leaves the note unshared.
    std::optional<QString> postFailure;
    // Runs inside post, after the call is logged and before it answers or throws. It gives a test
    // the moment when the screen is still waiting for the core.
    std::function<void()> whilePosting;
    // Share calls in order with their arguments, such as "get n1". Markdown rendering is not
    // logged, so exact comparisons of this list see share traffic only.
    QStringList calls;

    QCoro::Task<QString> markdownToHtml(QString markdown) override { co_return markdown.toHtmlEscaped(); }
    QCoro::Task<std::optional<ShareResult>> pavrinShareGet(QString noteId) override
    {
        calls << QStringLiteral("get ") + noteId;
        co_return existing;
    }
    QCoro::Task<ShareResult> pavrinSharePost(QString docRoot, QString noteId) override
    {
        calls << QStringLiteral("post ") + docRoot + QLatin1Char(' ') + noteId;
        // The hook comes before the failure check, so one test can both open something during the
        // post and have that post fail.
        if (whilePosting)
            whilePosting();
        if (postFailure)
            throw vesko::wire::CoreCallException(*postFailure);
        existing = ShareResult{QStringLiteral("s1"), 1, 1, QStringLiteral("https://share.test/s/s1")};
        co_return *existing;
    }
    QCoro::Task<void> pavrinShareDelete(QString noteId) override
    {
        calls << QStringLiteral("delete ") + noteId;
        existing.reset();
        co_return;
    }
};

} // namespace

// Each test that needs a screen builds one over the fake core and a temporary documents folder.
// The fake records what the screen asks of it, and the services record what it opens.
class NotePreviewShareTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<mirt::platform::ProviderContainer> m_container;
    FakeShareCore m_core;
    // One folder for the whole run, not one per test, so a settings file written by one test stays
    // until init removes it.
    QTemporaryDir m_root;
    // Addresses the screen handed to openWebBrowser; they are only recorded, and no browser
    // starts.
    QStringList m_opened;
    std::unique_ptr<QWidget> m_window;

    // Builds a shown screen whose services lead back to this fixture. The window owns the returned
    // screen, so the pointer is good until cleanup or until the next call replaces the window.
    NotePreviewScreen* makeScreen(std::optional<QString> noteId,
                                  const std::function<void(NotePreviewScreen::Services&)>& more = {})
    {
        mirt::notes::NotePreviewArgs args;
        args.title = QStringLiteral("Trip");
        args.content = QStringLiteral("# Trip");
        args.noteId = std::move(noteId);
        NotePreviewScreen::Services services{.container = *m_container};
        services.core = [this]() -> mirt::core_bridge::CoreLibApi& { return m_core; };
        services.documentsRoot = [this] { return m_root.path(); };
        services.openWebBrowser = [this](const QString& url) { m_opened << url; };
        // Runs after the defaults are set and before the services are moved into the screen, so a
        // test can add to them or replace them.
        if (more)
            more(services);
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 700);
        auto* screen = new NotePreviewScreen(std::move(args), std::move(services), m_window.get());
        screen->resize(900, 700);
        m_window->show();
        return screen;
    }

    void writeSettings(const QByteArray& json)
    {
        // Opening a file for writing does not create its folder, so the folder has to be made
        // first.
        QDir(m_root.path()).mkpath(QStringLiteral("user"));
        QFile file(m_root.filePath(QStringLiteral("user/share_service.json")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }

    // With MIRT_PREVIEW_SHOT_DIR set, the open More Actions menu is saved there.
    void saveMenuShot(NotePreviewScreen* screen, const QString& name)
    {
        const QString folder = qEnvironmentVariable("MIRT_PREVIEW_SHOT_DIR");
        if (folder.isEmpty())
            return;
        screen->openMoreMenu();
        QWidget* menu = nullptr;
        // Searches every widget of the application, since a popup need not be found under the
        // screen. The visibility check passes over a menu of the same name that is hidden.
        for (QWidget* widget : QApplication::allWidgets())
            if (widget->objectName() == QLatin1String("NotePreviewMoreMenu") && widget->isVisible())
                menu = widget;
        QVERIFY(menu != nullptr);
        QTest::qWait(100);
        QVERIFY(menu->grab().save(QDir(folder).filePath(name)));
        // The menu is closed again so that the rest of the test goes on without an open popup.
        if (auto* popup = qobject_cast<mirt::ui_kit::AppPopupMenu*>(menu))
            popup->closeMenu();
    }

    // Gives an empty string while no snack bar is shown, so a test can poll it until the expected
    // text appears.
    QString snackText() const
    {
        auto* bar = mirt::ui_kit::AppSnackBar::current(m_window.get());
        return bar != nullptr ? bar->text() : QString();
    }

private slots:
    void init()
    {
        m_container = std::make_unique<mirt::platform::ProviderContainer>();
        // Besides the log and the stored share, this drops the whilePosting hook, whose captured
        // references to the previous test's locals are no longer valid.
        m_core = {};
        m_opened.clear();
        QFile::remove(m_root.filePath(QStringLiteral("user/share_service.json")));
    }

    void cleanup()
    {
        // The window goes first because its screen was built on the container.
        m_window.reset();
        m_container.reset();
    }

    // The full-page preview is a page of its own: Escape goes back from it like its arrow, also
    // once the page itself has the keyboard.
    void escapeLeavesTheFullPagePreview()
    {
        mirt::notes::NotePreviewArgs args;
        args.content = QStringLiteral("# Trip");
        int backs = 0;
        NotePreviewScreen::Services services{.container = *m_container};
        services.core = [this]() -> mirt::core_bridge::CoreLibApi& { return m_core; };
        services.goBack = [&backs] { ++backs; };
        m_window = std::make_unique<QWidget>();
        m_window->resize(500, 800);
        // The page it covers had the keyboard.
        auto* covered = new QLineEdit(m_window.get());
        // The line edit takes the focus before the screen exists, so the test passes only if the
        // screen takes the keyboard over by itself. This order is why makeScreen is not used here.
        covered->setFocus();
        auto* screen = new NotePreviewScreen(std::move(args), std::move(services), m_window.get());
        screen->resize(500, 800);
        m_window->show();
        m_window->activateWindow();
        // QApplication reports no focus widget until one of its windows is active, so the focus
        // check below depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTRY_VERIFY(QApplication::focusWidget() != nullptr && screen->isAncestorOf(QApplication::focusWidget()));
        // The key goes to whichever inner widget has the focus, not to the screen itself, so
        // Escape must find its way from there to goBack.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(backs, 1);
    }

    void aNoteWithoutIdHasNoShareEntries()
    {
        NotePreviewScreen* screen = makeScreen(std::nullopt);
        // Lets queued work run first; otherwise a share lookup that was merely late would go
        // unnoticed by the empty log check.
        QCoreApplication::processEvents();
        QCOMPARE(screen->moreActions(), (QList<MoreAction>{MoreAction::exportPdf, MoreAction::screenshot}));
        QVERIFY(m_core.calls.isEmpty());
    }

    void aNewNoteTakesItsIdFromTheEditorOnItsFirstSave()
    {
        // The editor's note, with no id until its first save.
        struct EditorNote final : mirt::platform::Notifier<std::optional<QString>> {
            EditorNote() : Notifier(std::nullopt) {}
            void save(const QString& id) { setState(id); }
        } editorNote;
        // The screen gets both halves: a getter for the current id, and the notifier that tells it
        // when to look again.
        NotePreviewScreen* screen = makeScreen(std::nullopt, [&](NotePreviewScreen::Services& services) {
            services.editorNoteId = [&editorNote] { return editorNote.state(); };
            services.editorNoteChanges = &editorNote;
        });
        QCoreApplication::processEvents();
        QCOMPARE(screen->moreActions(), (QList<MoreAction>{MoreAction::exportPdf, MoreAction::screenshot}));
        editorNote.save(QStringLiteral("n1"));
        // Compared without waiting, so the id has to arrive during the notification itself. The
        // share lookup that follows may come later and is polled.
        QCOMPARE(screen->args().noteId, std::optional<QString>(QStringLiteral("n1")));
        QTRY_COMPARE(m_core.calls, QStringList{QStringLiteral("get n1")});
        QCOMPARE(screen->moreActions(),
                 (QList<MoreAction>{MoreAction::exportPdf, MoreAction::screenshot, MoreAction::pavrinShare}));
    }

    void createOpensTheBrowserAndOffersTheFourEntries()
    {
        NotePreviewScreen* screen = makeScreen(QStringLiteral("n1"));
        QTRY_COMPARE(m_core.calls, QStringList{QStringLiteral("get n1")});
        QCOMPARE(screen->moreActions(),
                 (QList<MoreAction>{MoreAction::exportPdf, MoreAction::screenshot, MoreAction::pavrinShare}));
        bool dialogWhilePosting = false;
        // Sampled from inside the post, because the fake answers at once and the dialog is already
        // gone when the test gets control back.
        m_core.whilePosting = [&] { dialogWhilePosting = screen->loadingDialog() != nullptr; };

        screen->runMoreAction(MoreAction::pavrinShare);
        QTRY_COMPARE(m_opened, QStringList{QStringLiteral("https://share.test/s/s1")});
        QVERIFY(dialogWhilePosting);
        QCOMPARE(m_core.calls.last(), QStringLiteral("post ") + m_root.path() + QStringLiteral(" n1"));
        QCOMPARE(screen->loadingDialog(), nullptr);
        // The single create entry has given way to four entries for the existing share, while the
        // two export entries keep their places.
        QCOMPARE(screen->moreActions(),
                 (QList<MoreAction>{MoreAction::exportPdf, MoreAction::screenshot, MoreAction::pavrinView,
                                    MoreAction::pavrinCopyLink, MoreAction::pavrinUpdate,
                                    MoreAction::pavrinDelete}));

        saveMenuShot(screen, QStringLiteral("share-menu.png"));

        screen->runMoreAction(MoreAction::pavrinView);
        // The first address was opened by the creation, the second by the view entry.
        QCOMPARE(m_opened.size(), 2);
        screen->runMoreAction(MoreAction::pavrinCopyLink);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://share.test/s/s1"));
        QCOMPARE(snackText(), QStringLiteral("URL copied"));
    }

    void deleteAsksFirstThenClearsTheShare()
    {
        // Both a site name and a service address are set; the dialog text checked below must use
        // the name.
        writeSettings("{\"serviceUrl\":\"https://share.example.org\",\"siteName\":\"Notes Board\"}");
        m_core.existing = ShareResult{QStringLiteral("s1"), 1, 1, QStringLiteral("https://share.test/s/s1")};
        NotePreviewScreen* screen = makeScreen(QStringLiteral("n1"));
        QTRY_VERIFY(screen->share().has_value());

        // Cancel comes first, on the same share. The log must end up with exactly one delete,
        // which shows that cancelling sent nothing to the core.
        for (const QString& answer : {QStringLiteral("cancel"), QStringLiteral("delete")}) {
            screen->runMoreAction(MoreAction::pavrinDelete);
            QTRY_COMPARE(mirt::ui_kit::AppAlertDialog::openDialogs(screen).size(), 1);
            auto* dialog = mirt::ui_kit::AppAlertDialog::openDialogs(screen).constFirst();
            QCOMPARE(dialog->title(), QStringLiteral("Delete Pavrin share?"));
            QCOMPARE(dialog->text(), QStringLiteral("This note will no longer be shared on Notes Board."));
            dialog->done(answer);
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY(!screen->share().has_value());
        QCOMPARE(m_core.calls.filter(QStringLiteral("delete")), QStringList{QStringLiteral("delete n1")});
        QCOMPARE(snackText(), QStringLiteral("Share deleted"));
        QCOMPARE(screen->moreActions().last(), MoreAction::pavrinShare);
    }

    void aFailedShareClosesOnlyItsOwnDialog()
    {
        NotePreviewScreen* screen = makeScreen(QStringLiteral("n1"));
        QTRY_COMPARE(m_core.calls.size(), 1);
        m_core.postFailure = QStringLiteral("Sharing service is not configured");
        QPointer<mirt::ui_kit::ModalOverlay> other;
        m_core.whilePosting = [&] {
            // Opened after the progress dialog, so this overlay is the newest. Code that closed
            // whatever is on top would close this one and leave its own dialog open.
            other = new mirt::ui_kit::ModalOverlay(screen); // opened on top while sharing
            other->open();
        };
        (void)screen->shareNote();
        QTRY_COMPARE(snackText(), QStringLiteral("Share failed: Sharing service is not configured"));
        QCOMPARE(screen->loadingDialog(), nullptr);
        // The pointer check catches an overlay that was deleted, the second check one that is on
        // its way out.
        QVERIFY(other && !other->isClosing());
        QVERIFY(m_opened.isEmpty());
        QVERIFY(!screen->share().has_value());
        other->close();
    }

    void aScreenClosedWhileSharingTakesItsDialogAlong()
    {
        // A QPointer turns null when the screen is deleted, which serves both the hook and the
        // check after it.
        QPointer<NotePreviewScreen> screen = makeScreen(QStringLiteral("n1"));
        QTRY_COMPARE(m_core.calls.size(), 1);
        // Deletes the screen while its own share call is waiting. The post still succeeds
        // afterwards, so the result arrives with no screen left, and no address may be opened for
        // it.
        m_core.whilePosting = [&] { delete screen.data(); };
        (void)screen->shareNote();
        QCoreApplication::processEvents();
        QVERIFY(screen.isNull());
        // An overlay may still be listed while it closes, so the test accepts closing ones and
        // fails on one that would stay over the window.
        for (auto* overlay : mirt::ui_kit::ModalOverlay::openOverlays(m_window.get()))
            QVERIFY(overlay->isClosing());
        QVERIFY(m_opened.isEmpty());
    }

    void siteNameSetting_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("name");
        // An empty value makes the test write no file at all, which is not the same as an empty
        // file.
        QTest::newRow("no file") << QByteArray() << QStringLiteral("Pavrin");
        // Outer spaces are dropped and inner runs shrink to one: "  Notes   Board " becomes "Notes
        // Board".
        QTest::newRow("site name") << QByteArray("{\"siteName\":\"  Notes   Board \"}") << QStringLiteral("Notes Board");
        // With no site name the host alone is used, without scheme or path.
        QTest::newRow("the address's host")
            << QByteArray("{\"serviceUrl\":\"https://share.example.org/x\"}") << QStringLiteral("share.example.org");
        QTest::newRow("not JSON") << QByteArray("{") << QStringLiteral("Pavrin");
    }

    void siteNameSetting()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, name);
        if (!settings.isEmpty())
            writeSettings(settings);
        QCOMPARE(mirt::preview::ShareSiteSettings::siteName(m_root.path()), name);
    }
};

// Supplies the application object that the widgets need, then runs the private slots as tests,
// with init and cleanup around each data row too.
QTEST_MAIN(NotePreviewShareTest)
#include "note_preview_share_test.moc"
