// The site form: defaults, field messages, the theme check on Save, the configuration's root
// keys, the root tag typed without Enter, refusals that keep the input, one save at a time,
// a space that is gone, and the picker's close button discarding the whole form.

#include "../core_bridge/await_task.h"
#include "../spaces/space_screens_fixture.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/preferences_provider.h"
#include "properties/json_tree_controller.h"
#include "publish/publish_environment.h"
#include "publish/sites/publish_site_form_dialog.h"
#include "publish/sites/publish_site_form_page.h"
#include "publish/sites/publish_site_form_session.h"
#include "publish/sites/publish_site_list_notifier.h"
#include "publish/themes/publish_theme_picker_modal_page.h"
#include "publish/themes/theme_cover_thumbnail.h"
#include "spaces/tag_input_widget.h"
#include "theme_test_server.h"
#include "ui_kit/app_anchored_dropdown_field.h"
#include "ui_kit/modal_navigator.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <stdexcept>

using namespace mirt::publish;
using mirt::core_bridge::PublishSiteListItem;
using mirt::core_bridge::PublishSitePayload;
using mirt::testing::await;
using mirt::testing::Gate;

namespace {

// Answers the form's saves from memory: create and update both go through save(), which records
// the payload, may wait on a gate and may then throw. A test sets refuse or hold before submit()
// and reads saved afterwards, so an empty list there proves that the form stopped before it
// reached the core.
class FakeSitesCore final : public mirt::core_bridge::CoreLibApi {
public:
    // Payloads in call order. They are added before the wait and before the refusal, so a save
    // that is held back or refused still counts here.
    QList<PublishSitePayload> saved;
    bool refuse = false;
    // Not owned. It serves one save and is then cleared, so the gate must outlive that save, while
    // later saves run through without waiting.
    Gate* hold = nullptr;

    QCoro::Task<mirt::core_bridge::PublishSiteListOut> publishSiteList() override
    {
        co_return mirt::core_bridge::PublishSiteListOut{};
    }
    QCoro::Task<PublishSiteListItem> publishSiteCreate(PublishSitePayload payload) override
    {
        co_return co_await save(std::move(payload));
    }
    // The id is not recorded: saved shows what was sent, but not whether it came as a create or as
    // an update.
    QCoro::Task<PublishSiteListItem> publishSiteUpdate(uint32_t,
                                                       PublishSitePayload payload) override
    {
        co_return co_await save(std::move(payload));
    }

private:
    QCoro::Task<PublishSiteListItem> save(PublishSitePayload payload)
    {
        saved << payload;
        // std::exchange empties hold before the wait, so a second save arriving now finds no gate
        // and finishes at once. If the form let two saves run together, the test would see a
        // second entry in saved instead of hanging.
        if (Gate* gate = std::exchange(hold, nullptr))
            co_await gate->wait();
        // Read after the wait, so the value at the moment the gate opens decides. The exception
        // passes through the co_await in the public method to whoever awaits the save.
        if (refuse)
            throw std::runtime_error("title taken");
        PublishSiteListItem item;
        item.id = 7;
        item.title = payload.title;
        co_return item;
    }
};

// The theme differs from the form's default and carries a version, so a test can tell a value kept
// from the site from one filled in by the form.
PublishSiteListItem existingSite(const char* spaceId)
{
    PublishSiteListItem item;
    item.id = 3;
    item.title = QStringLiteral("Blog");
    item.theme = QStringLiteral("ana/ink@2.0.0");
    item.spaceId = QString::fromUtf8(spaceId);
    return item;
}

} // namespace

// Drives the page on a bare widget for the field and save rules, and through PublishSiteFormDialog
// where the picker and the closing matter. init() builds a new container, core and folder for each
// test, so recorded saves, refusals and files do not carry over.
class PublishSiteFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<mirt::testing::ScreensFixture> m_fixture;
    std::shared_ptr<FakeSitesCore> m_core;
    std::unique_ptr<QTemporaryDir> m_root;
    // Not reset by init(). The fetch below reads it through this when it is asked, so a test may
    // fill it after makeFixture() as long as the picker has not loaded yet.
    QJsonObject m_catalogue{{"themes", QJsonArray{}}};

    // Gives the first match below the top-level windows, or null. A window that is itself a T is
    // not found, and visibility is not checked. Tests poll it with QTRY_VERIFY because a dialog
    // page may come up from the event loop later.
    template <typename T> static T* findShown()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = top->findChild<T*>())
                return found;
        }
        return nullptr;
    }

    // The overrides are in place before a test builds a page from the container. Preferences then
    // live in memory, documents go to a temporary folder and the theme catalogue comes from
    // m_catalogue.
    void makeFixture()
    {
        m_fixture = std::make_unique<mirt::testing::ScreensFixture>();
        m_core = std::make_shared<FakeSitesCore>();
        m_root = std::make_unique<QTemporaryDir>();
        auto& container = *m_fixture->container;
        container.overrideWith(mirt::platform::preferencesStoreProvider, [](auto&) {
            return std::make_unique<mirt::platform::InMemoryPreferencesStore>();
        });
        const QString root = m_root->path();
        container.overrideWith(publishEnvironmentProvider, [this, root](auto&) {
            auto environment = std::make_unique<PublishEnvironment>();
            environment->documentsRoot = [root] { return root; };
            // Ignores the address and answers without suspending, so m_catalogue alone decides
            // what the picker lists.
            environment->fetchObject = [this](QString) -> QCoro::Task<QJsonObject> {
                co_return m_catalogue;
            };
            environment->themeCatalogueHosts = [] { return QStringList{"https://a.test"}; };
            return environment;
        });
        // Both lambdas hold their own copy of this pointer, so the getter's reference stays valid
        // even when m_core is reset or replaced while the notifier is still alive.
        std::shared_ptr<FakeSitesCore> core = m_core;
        container.overrideWith(publishSiteListProvider, [core](auto&) {
            return std::make_unique<PublishSiteListNotifier>(
                [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
                [](QString) -> QCoro::Task<void> { co_return; },
                [core]() -> mirt::core_bridge::CoreLibApi& { return *core; },
                [](const std::exception_ptr&, const QString&) {});
        });
    }

    // Members are destroyed in reverse order, so root and the page inside it go before session,
    // which the page received by reference. Keep session first.
    struct Form {
        std::unique_ptr<PublishSiteFormSession> session;
        std::unique_ptr<QWidget> root;
        // Owned by root as its Qt child, so it must not be deleted here.
        PublishSiteFormPage* page = nullptr;
    };

    // Without an existing site this opens the form for a new one. The session sits on the heap, so
    // its address, and with it the page's reference, stays the same when Form is returned by
    // value.
    Form openForm(std::optional<PublishSiteListItem> existing = std::nullopt,
                  std::optional<QString> config = std::nullopt)
    {
        Form form;
        const std::optional<QString> space =
            existing ? std::optional(existing->spaceId) : std::nullopt;
        form.session =
            std::make_unique<PublishSiteFormSession>(existing, config, std::nullopt, space);
        form.root = std::make_unique<QWidget>();
        m_fixture->attach(form.root.get());
        form.page = new PublishSiteFormPage(*m_fixture->container, *form.session, form.root.get());
        form.root->resize(520, 900);
        form.root->show();
        return form;
    }

private slots:
    void init() { makeFixture(); }
    // The container goes before the test's own reference to the core. m_root stays on disk until
    // the next makeFixture() replaces it.
    void cleanup()
    {
        m_fixture.reset();
        m_core.reset();
    }

    // "  Garden  " is saved as "Garden". The untouched parts have fixed forms: the configuration
    // is "{}" and not an empty string, no space gives an empty id, and no root tag gives nullopt.
    void anUntouchedFormSavesTheDefaults()
    {
        Form form = openForm();
        QCOMPARE(form.page->themeField()->text(), QStringLiteral("tarbek/paper"));
        form.page->nameField()->setText(QStringLiteral("  Garden  "));
        await(form.page->submit());
        QCOMPARE(m_core->saved.size(), 1);
        const PublishSitePayload payload = m_core->saved.first();
        QCOMPARE(payload.title, QStringLiteral("Garden"));
        QCOMPARE(payload.theme, QStringLiteral("tarbek/paper"));
        QCOMPARE(payload.configJson, QStringLiteral("{}"));
        QCOMPARE(payload.spaceId, QString());
        QVERIFY(!payload.contentTagRoot.has_value());
    }

    // Each row breaks one field and leaves the other valid, so it also checks that the second
    // field stays without a message. An empty expected message means that the label must be
    // hidden.
    void fieldMessagesStopTheSave_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("nameMessage");
        QTest::addColumn<QString>("themeMessage");
        QTest::newRow("blank name") << "  "
                                    << "tarbek/paper"
                                    << "Site name is required"
                                    << "";
        QTest::newRow("blank theme") << "Site"
                                     << " "
                                     << ""
                                     << "Invalid theme expression";
        QTest::newRow("invalid theme") << "Site"
                                       << "a/b/c"
                                       << ""
                                       << "Invalid theme expression";
        QTest::newRow("address without archive") << "Site"
                                                 << "https://host/theme"
                                                 << ""
                                                 << "URL must point to a recognizable .zip file";
        // "mine.zip" is accepted as an expression and fails on the lookup: the temporary root is
        // new for this row, so neither folder holds such a file.
        QTest::newRow("missing local archive")
            << "Site"
            << "mine.zip"
            << ""
            << "Local theme zip not found in cache/themes/ or user/upload_themes/";
    }
    void fieldMessagesStopTheSave()
    {
        QFETCH(QString, name);
        QFETCH(QString, theme);
        QFETCH(QString, nameMessage);
        QFETCH(QString, themeMessage);
        Form form = openForm();
        form.page->nameField()->setText(name);
        form.page->themeField()->setText(theme);
        await(form.page->submit());
        QVERIFY(m_core->saved.isEmpty());
        // A hidden label counts as empty text, so old text left in it does not matter, while a
        // visible label has to match exactly. isVisibleTo asks about the label relative to root,
        // whatever the state of the window on screen.
        QCOMPARE(form.page->nameError()->isVisibleTo(form.root.get())
                     ? form.page->nameError()->text()
                     : QString(),
                 nameMessage);
        QCOMPARE(form.page->themeError()->isVisibleTo(form.root.get())
                     ? form.page->themeError()->text()
                     : QString(),
                 themeMessage);
        // A save stopped by a field message must also end the submitting state, or the user could
        // not save again after correcting the field.
        QVERIFY(!form.page->isSubmitting());
    }

    // One page submits the same text twice, and just the disk changes in between. The form
    // therefore has to look for the file at each save and must not keep the first answer.
    void anUploadedArchiveOfTheMissingNamePasses()
    {
        Form form = openForm();
        form.page->nameField()->setText(QStringLiteral("Site"));
        form.page->themeField()->setText(QStringLiteral("mine.zip"));
        await(form.page->submit());
        QCOMPARE(form.page->themeErrorCode(), std::optional(QStringLiteral("local_zip_not_found")));
        QDir().mkpath(m_root->filePath(QStringLiteral("user/upload_themes")));
        QFile upload(m_root->filePath(QStringLiteral("user/upload_themes/mine.zip")));
        QVERIFY(upload.open(QIODevice::WriteOnly));
        // Two bytes are no complete archive. This save passes because a file of that name exists,
        // not because it can be unpacked.
        upload.write("PK");
        // Closed before the second submit so that the bytes are written and the file is no longer
        // held open while the form looks for it.
        upload.close();
        await(form.page->submit());
        QCOMPARE(m_core->saved.size(), 1);
        QCOMPARE(m_core->saved.first().theme, QStringLiteral("mine.zip"));
    }

    void unknownRootKeysAreNamedInOrder()
    {
        QCOMPARE(PublishSiteFormPage::unknownRootKeys({"title", "config"}), QStringList{"title"});
        // "folders" is accepted, the other two come back sorted and not in input order. The extra
        // parentheses keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(PublishSiteFormPage::unknownRootKeys({"zeta", "folders", "alpha"}),
                 (QStringList{"alpha", "zeta"}));
        // "title" is unknown at the root while "config" is fine, and one unknown key is enough to
        // stop the save. The valid name set below rules out the name check as the cause.
        Form form = openForm(std::nullopt, QStringLiteral(R"({"title":"x","config":{"a":1}})"));
        form.page->nameField()->setText(QStringLiteral("Site"));
        await(form.page->submit());
        QVERIFY(m_core->saved.isEmpty());
        QVERIFY(!form.page->isSubmitting());
    }

    // The text is placed in the input without Enter, so it is still pending when Save runs, and
    // submit() itself has to take it over as the tag.
    void aRootTagTypedWithoutEnterIsSaved()
    {
        Form form = openForm();
        form.page->nameField()->setText(QStringLiteral("Site"));
        form.page->rootTagInput()->newTagField()->setText(QStringLiteral("ROOT"));
        await(form.page->submit());
        QCOMPARE(m_core->saved.size(), 1);
        QCOMPARE(m_core->saved.first().contentTagRoot, std::optional(QStringLiteral("ROOT")));
    }

    // The gate holds the first save in the core, a second submit() runs to its end meanwhile, and
    // then the gate opens and the refusal arrives. After that the page must be usable again with
    // its text unchanged.
    void aRefusalKeepsTheInputAndOneSaveRunsAtATime()
    {
        Form form = openForm();
        form.page->nameField()->setText(QStringLiteral("Site"));
        m_core->refuse = true;
        Gate gate;
        m_core->hold = &gate;
        auto first = form.page->submit();
        QVERIFY(form.page->isSubmitting());
        QVERIFY(!form.page->saveButton()->isEnabled());
        // Has to return while the first save is still held. The gate opens only further down, so a
        // submit() that queued behind the first one would wait here for good.
        await(form.page->submit());
        QCOMPARE(m_core->saved.size(), 1);
        gate.open();
        await(std::move(first));
        QVERIFY(!form.page->isSubmitting());
        QVERIFY(form.page->saveButton()->isEnabled());
        QCOMPARE(form.page->nameField()->text(), QStringLiteral("Site"));
    }

    // What is shown and what is saved differ here: the field holds the empty inbox id because the
    // space is not listed, yet Save sends "gone-space" back. Saving an edit thus does not move the
    // site to the inbox unnoticed.
    void aSpaceThatIsGoneShowsTheInboxAndKeepsItsId()
    {
        Form form = openForm(existingSite("gone-space"));
        using Field = mirt::ui_kit::AppAnchoredDropdownField<QString>;
        QTRY_VERIFY(form.page->findChild<Field*>(QStringLiteral("SiteFormSpace")) != nullptr);
        auto* field = form.page->findChild<Field*>(QStringLiteral("SiteFormSpace"));
        // An optional holding an empty string is the inbox choice. It is not equal to nullopt,
        // which would mean no value at all.
        QCOMPARE(field->value(), std::optional(QString()));
        QCOMPARE(form.page->nameField()->text(), QStringLiteral("Blog"));
        await(form.page->submit());
        QCOMPARE(m_core->saved.size(), 1);
        QCOMPARE(m_core->saved.first().spaceId, QStringLiteral("gone-space"));
        QCOMPARE(m_core->saved.first().theme, QStringLiteral("ana/ink@2.0.0"));
    }

    void thePickersCloseButtonDiscardsTheWholeForm()
    {
        // Without transitions the pages change at once, so the polls below stay short. The switch
        // is static and remains off for the tests that follow.
        mirt::ui_kit::ModalNavigator::setAnimationsEnabled(false);
        QWidget window;
        m_fixture->attach(&window);
        window.resize(900, 700);
        window.show();
        // The outer optional is empty while the dialog is open, the inner one when it closed
        // without a result. The two checks at the end need both levels to tell a discarded form
        // from one still waiting.
        std::optional<std::optional<PublishSiteFormResult>> outcome;
        // The coroutine reaches window and outcome through this closure after it resumes, so the
        // lambda needs a name and must live until the dialog has ended.
        auto run = [&]() -> QCoro::Task<void> {
            outcome = co_await PublishSiteFormDialog::show(&window, {});
        };
        auto running = run();
        QTRY_VERIFY(findShown<PublishSiteFormPage>() != nullptr);
        PublishSiteFormPage* page = findShown<PublishSiteFormPage>();
        page->nameField()->setText(QStringLiteral("Unsaved"));
        page->selectThemeButton()->click();
        QTRY_VERIFY(findShown<PublishThemePickerModalPage>() != nullptr);
        findShown<PublishThemePickerModalPage>()->closeButton()->click();
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(!outcome->has_value());
        QVERIFY(m_core->saved.isEmpty());
    }

    // The form and the picker with covers, light and dark, wide and narrow. With
    // MIRT_SCREENSHOT_DIR set the pictures are saved there.
    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::newRow("light-900") << false << 900;
        QTest::newRow("dark-900") << true << 900;
        QTest::newRow("light-390") << false << 390;
        QTest::newRow("dark-390") << true << 390;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(int, width);
        mirt::ui_kit::ModalNavigator::setAnimationsEnabled(false);
        mirt::testing::ThemeTestServer server;
        QImage cover(320, 240, QImage::Format_RGB32);
        {
            // The inner block ends the painter before the picture is encoded below, since an image
            // should not be read while a painter is still active on it.
            QPainter painter(&cover);
            QLinearGradient gradient(0, 0, 320, 240);
            gradient.setColorAt(0, QColor("#f4e9d8"));
            gradient.setColorAt(1, QColor("#c9803c"));
            painter.fillRect(cover.rect(), gradient);
            painter.setPen(QColor("#3b2a1a"));
            painter.drawText(cover.rect(), Qt::AlignCenter, QStringLiteral("Paper"));
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        cover.save(&buffer, "PNG");
        server.answer(QStringLiteral("/covers/paper.png"), {200, png});
        // Set before the picker opens, because the fetch reads it then. The entries are a full
        // one, one without cover and demo, and one with a blank name. The picker is expected to
        // list three, so the incomplete ones are kept.
        m_catalogue = QJsonObject{
            {"themes",
             QJsonArray{QJsonObject{{"owner", "tarbek"},
                                    {"name", "paper"},
                                    {"version", "1.4.0"},
                                    {"description", "A calm reading theme with wide margins"},
                                    {"cover", server.url(QStringLiteral("/covers/paper.png"))},
                                    {"demo", "https://paper.example.org/"}},
                        QJsonObject{{"owner", "ana"},
                                    {"name", "ink"},
                                    {"version", "0.9.2"},
                                    {"description", "Dense notes, dark code blocks"}},
                        QJsonObject{{"owner", "lab"}, {"name", " "}, {"version", "0.1.0"}}}}};

        QWidget window;
        m_fixture->attach(&window, dark);
        window.setAutoFillBackground(true);
        window.resize(width, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::optional<std::optional<PublishSiteFormResult>> outcome;
        auto run = [&]() -> QCoro::Task<void> {
            outcome = co_await PublishSiteFormDialog::show(&window, {});
        };
        auto running = run();
        QTRY_VERIFY(findShown<PublishSiteFormPage>() != nullptr);
        PublishSiteFormPage* page = findShown<PublishSiteFormPage>();
        page->nameField()->setText(QStringLiteral("Field notes"));
        // No condition is polled here: the fixed wait gives layout and loading time to settle
        // before the picture is taken.
        QTest::qWait(600);
        const QString out = qEnvironmentVariable("MIRT_SCREENSHOT_DIR");
        const QString suffix = QStringLiteral("%1-%2.png").arg(dark ? "dark" : "light").arg(width);
        const QImage form = page->window()->grab().toImage();
        QVERIFY(!form.isNull());
        // The pictures are grabbed either way and just the writing depends on the variable. The
        // dark row at 390 gives "site-form-dark-390.png".
        if (!out.isEmpty())
            form.save(out + QStringLiteral("/site-form-") + suffix);

        page->selectThemeButton()->click();
        QTRY_VERIFY(findShown<PublishThemePickerModalPage>() != nullptr);
        PublishThemePickerModalPage* picker = findShown<PublishThemePickerModalPage>();
        QTRY_COMPARE(picker->list()->themes().size(), 3);
        // Row 0 is the entry with a cover. The picture comes from the local test server, so it is
        // polled for and not expected at once.
        auto* paperCover = picker->list()->row(0)->findChild<ThemeCoverThumbnail*>();
        QTRY_VERIFY(paperCover->hasPicture());
        // The untouched form holds "tarbek/paper", so the picker has to open with that row chosen.
        QVERIFY(picker->list()->radioButtons().at(0)->isChecked());
        QTest::qWait(600);
        const QImage list = picker->window()->grab().toImage();
        if (!out.isEmpty())
            list.save(out + QStringLiteral("/theme-picker-") + suffix);
        // Ends the dialog so that its coroutine finishes while window, outcome and server still
        // exist.
        picker->closeButton()->click();
        QTRY_VERIFY(outcome.has_value());
    }
};

QTEST_MAIN(PublishSiteFormTest)
#include "publish_site_form_test.moc"
