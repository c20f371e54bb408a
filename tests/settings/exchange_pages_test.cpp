// The export and import pages on a fake core: validation, the options each form sends, the
// space tokens, the result cards, the pickers and the reloads after an import.
#include "../core_bridge/await_task.h"
#include "analytics/analytics_service_provider.h"
#include "core_bridge/core_lib.h"
#include "notes/note_list_links.h"
#include "platform/fake_file_dialogs.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/localized_text.h"
#include "platform/notifier.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "qtest_registry.h"
#include "settings/exchange/exchange_date_field.h"
#include "settings/exchange/exchange_date_popover.h"
#include "settings/exchange/exchange_more_options_header.h"
#include "settings/exchange/exchange_result_card.h"
#include "settings/exchange/exchange_space_name_field.h"
#include "settings/exchange/exchange_space_tokens.h"
#include "settings/exchange/export_notes_settings_screen.h"
#include "settings/exchange/import_notes_settings_screen.h"
#include "settings/settings_environment.h"
#include "settings/settings_route_pages.h"
#include "spaces/app_space_dropdown_entries.h"
#include "spaces/space_list_links.h"
#include "spaces/space_list_notifier.h"
#include "spaces/tag_input_widget.h"
#include "ui_kit/app_anchored_dropdown_field.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/provider_scope.h"
#include "ui_kit/file_dialogs_provider.h"
#include "ui_kit/settings/settings_switch.h"
#include "ui_kit/settings/settings_switch_list_tile.h"
#include "ui_kit/toast_layer.h"

#include <QCalendarWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>
#include <vesko/wire/errors.h>

using namespace mirt;
using namespace mirt::settings;
using core_bridge::CoreList;
using core_bridge::ExportMissingPicture;
using core_bridge::ExportNotesOptions;
using core_bridge::ExportNotesResult;
using core_bridge::ImportNoteIdConflict;
using core_bridge::ImportNotesOptions;
using core_bridge::ImportNotesResult;
using mirt::testing::await;
using platform::ProviderContainer;
using spaces::AppSpaceDropdownEntries;
using OptionalText = std::optional<QString>;
// QtTest stores table columns by meta type, so the optional is declared here for addColumn and
// QFETCH. The macro specialises a Qt template and has to stay at global scope, outside the
// namespaces.
Q_DECLARE_METATYPE(OptionalText)
using OptionalFlag = std::optional<bool>;
Q_DECLARE_METATYPE(OptionalFlag)

namespace {

// Plays the core for both pages: it records the options each call brings and answers from the
// fields a test has set. init() installs it in CoreLib, so the pages reach it through their normal
// calls.
class FakeExchangeCore final : public core_bridge::CoreLibApi {
public:
    // Written into the result of exportNotes(). Point it at a file from writeArchive() for a
    // working export, or at a path with no file to make the page fail after the core has answered.
    QString archivePath;
    ExportNotesResult missing; // the pictures the export reports missing
    // One entry per call, in call order. A call without options is stored as a default
    // ExportNotesOptions, so a test here cannot tell "no options" from "options with nothing set".
    QList<ExportNotesOptions> exports;
    QList<ImportNotesOptions> imports;
    QStringList importSources;
    ImportNotesResult counts;
    // Read after the delay in importNotes(), so the call is recorded even when it then fails.
    bool failImport = false;
    // Counts note list reads, as tagLevels counts tag tree reads. A rise after an import shows
    // that the views were reloaded.
    int noteLists = 0;
    int tagLevels = 0;

    // The ids s1 and s2 are what the forms hold as tokens, while the names Work and Life are what
    // the options must carry. Tests rely on the two being different.
    QCoro::Task<core_bridge::SpaceListOut> spaceList() override
    {
        co_return core_bridge::SpaceListOut{core_bridge::CoreList<core_bridge::SpaceItem>(
            {{QStringLiteral("s1"), QStringLiteral("Work")},
             {QStringLiteral("s2"), QStringLiteral("Life")}})};
    }
    QCoro::Task<core_bridge::NoteCount> noteCount() override { co_return core_bridge::NoteCount{}; }
    QCoro::Task<ExportNotesResult> exportNotes(QString,
                                               std::optional<ExportNotesOptions> options) override
    {
        exports << options.value_or(ExportNotesOptions{});
        ExportNotesResult result = missing; // a copy: the task moves what it returns
        result.path = archivePath;
        co_return result;
    }
    // The source and options are taken by value, so they live in the coroutine frame. The call is
    // recorded before the first suspension and is therefore visible as soon as the page has
    // started the import.
    QCoro::Task<ImportNotesResult> importNotes(QString, QString source,
                                               std::optional<ImportNotesOptions> options) override
    {
        importSources << source;
        imports << options.value_or(ImportNotesOptions{});
        // Answers later, as the real core does.
        QTimer timer;
        // Awaiting the timer suspends until its first timeout, which gives a test time to delete
        // the page in between. The timer repeats, but it is a local of the coroutine and dies when
        // the coroutine ends.
        timer.start(5);
        co_await timer;
        // Thrown inside a coroutine, the exception is kept in the task and rethrown to whoever
        // awaits it, so the page sees it at its co_await and not at the call.
        if (failImport)
            throw vesko::wire::CoreCallException(QStringLiteral("3 notes got in, then: disk full"));
        co_return counts;
    }
    QCoro::Task<core_bridge::NoteListOut> noteList(core_bridge::NoteListArgs) override
    {
        ++noteLists;
        co_return core_bridge::NoteListOut{};
    }
    QCoro::Task<core_bridge::TagListWithNoteCountOut>
    tagListWithNoteCount(std::optional<QString>, std::optional<QString>, bool) override
    {
        ++tagLevels;
        co_return core_bridge::TagListWithNoteCountOut{};
    }
};

// Keeps reported failures as "event: message", for example "notes_import_fail: ...", and drops
// page views and events, so a test can compare the whole list at once.
class FailureLog final : public analytics::AnalyticsService {
public:
    QStringList failures;
    void trackFailure(const QString& event, const QVariantMap&, const std::exception_ptr&,
                      const QString& message) override
    {
        failures << event + QStringLiteral(": ") + message;
    }
    void trackPageView(const QString&, const QString&) override {}
    void trackEvent(const QString&, const QVariantMap&) override {}
};

// The notifier object that connectCoreReadiness() asks for. The readiness itself comes from the
// lambdas in init(), which answer true from the start, so no change has to be announced.
class ReadySource final : public platform::NotifierBase {};

QStringList listOf(const std::optional<core_bridge::CoreList<QString>>& list)
{
    if (!list)
        return {QStringLiteral("<none>")};
    return QStringList(list->value().cbegin(), list->value().cend());
}

// Handling one event can post another, so a single pass may leave work behind. The six passes do
// not wait for time to go by: an answer that depends on a timer needs await() or QTRY_VERIFY.
void settleEvents()
{
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// QtTest runs init() before and cleanup() after every test function, and again for every data row,
// so the core, container, folder and window are new each time. A function ending in _data only
// fills the table for the test of the same name.
class ExchangePagesTest final : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // The pages are built with a reference to this container, so it has to outlive them.
    // Declaration order alone would destroy it before the window, which is why cleanup() resets
    // both explicitly.
    std::unique_ptr<ProviderContainer> m_container;
    // Shared with CoreLib, so a test can set answers and read records on the same object the pages
    // call.
    std::shared_ptr<FakeExchangeCore> m_core;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Not owned: the container holds the object. It is set when the provider's factory runs and
    // dangles once cleanup() has reset the container. The same holds for m_analytics.
    platform::FakeFileDialogs* m_dialogs = nullptr;
    FailureLog* m_analytics = nullptr;
    ReadySource m_ready;

    // Adding the widget to the layout makes the window its parent and owner, so tests use the
    // returned pointer without deleting it. Events are settled here so that work queued while the
    // page was built is done before the test acts on it.
    template <class W> W* place(W* widget)
    {
        m_window->layout()->addWidget(widget);
        widget->show();
        settleEvents();
        return widget;
    }
    ExportNotesSettingsScreen* exportPage()
    {
        return place(new ExportNotesSettingsScreen(*m_container, true));
    }
    ImportNotesSettingsScreen* importPage()
    {
        return place(new ImportNotesSettingsScreen(*m_container, true));
    }
    // Puts the archive where the page will look for it and returns the path for archivePath. The
    // bytes need not be a real zip, as the tests only compare them. The name notes-1.zip matters:
    // one test expects it as the suggested file name.
    QString writeArchive(const QByteArray& bytes)
    {
        const QString path = m_dir->filePath(QStringLiteral("cache/exports/notes-1.zip"));
        // QFile creates the file but not its folders, so without this the open would fail and the
        // archive would be missing.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

private slots:
    // The order counts: the core and the overrides are set before anything reads the providers,
    // the readiness is connected before a page exists, and the window comes last.
    void init()
    {
        m_core = std::make_shared<FakeExchangeCore>();
        core_bridge::CoreLib::instance().setApiForTesting(m_core);
        m_dir = std::make_unique<QTemporaryDir>();
        m_container = std::make_unique<ProviderContainer>();
        m_container->overrideWith(platform::preferencesStoreProvider, [](ProviderContainer&) {
            return std::make_unique<platform::InMemoryPreferencesStore>();
        });
        // The factory gives the object to the container and keeps a plain pointer for the test.
        // Reading the provider further down makes sure the factory has run, so m_dialogs is set
        // before a test queues an answer.
        m_container->overrideWith(ui_kit::fileDialogsProvider, [this](ProviderContainer&) {
            auto dialogs = std::make_unique<platform::FakeFileDialogs>();
            m_dialogs = dialogs.get();
            return dialogs;
        });
        m_container->overrideWith(analytics::analyticsServiceProvider, [this](ProviderContainer&) {
            auto service = std::make_unique<FailureLog>();
            m_analytics = service.get();
            return service;
        });
        // Points the documents root at the temporary folder, so a test does not touch the user's
        // own documents. The lambda looks up m_dir when called, not when the environment is made.
        m_container->overrideWith(settingsEnvironmentProvider, [this](ProviderContainer&) {
            auto env = std::make_unique<SettingsEnvironment>();
            env->documentsRoot = [this] { return m_dir->path(); };
            return env;
        });
        // Reports the core as ready at once; the pages would otherwise depend on a start-up that
        // does not happen in this test.
        const auto ready = [] { return spaces::SpaceListLinks::CoreReadiness{true, {}}; };
        m_container->read(spaces::spaceListLinksProvider).connectCoreReadiness(&m_ready, ready);
        m_container->read(notes::noteListLinksProvider).connectCoreReadiness(&m_ready, [] {
            return notes::NoteListLinks::CoreReadiness{true, {}};
        });
        (void)m_container->read(ui_kit::fileDialogsProvider);
        (void)m_container->read(analytics::analyticsServiceProvider);
        m_window = std::make_unique<QWidget>();
        // A layout built with a parent installs itself on that widget, which is why the pointer is
        // dropped here and place() can use m_window->layout().
        new QVBoxLayout(m_window.get());
        m_window->resize(1000, 800);
        ui_kit::ToastLayer::install(m_window.get());
        m_window->show();
        // The window system shows windows asynchronously, and later steps send clicks and keys to
        // visible fields, so the test waits until the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // The window goes first because it owns the pages, and their destructors may still use the
    // container.
    void cleanup()
    {
        m_window.reset();
        m_container.reset();
        // CoreLib is reached through a single instance shared by the process, so the fake would
        // stay in place for whatever runs next.
        core_bridge::CoreLib::instance().setApiForTesting(nullptr);
    }

    // Three outcomes must stay distinct: no value for "no filter", an empty string for the inbox,
    // and a name for a space. The id s2 must come out as "Life", and an id that is not in the list
    // must count as no value.
    void spaceTokensBecomeTheCoresSpaceFolder_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<OptionalText>("byDir");
        QTest::addColumn<OptionalText>("defaultDir");
        const QString unset = QString::fromLatin1(AppSpaceDropdownEntries::kExchangeImportUnset);
        const QString all = QString::fromLatin1(AppSpaceDropdownEntries::kExchangeExportAll);
        const QString inbox = QString::fromLatin1(AppSpaceDropdownEntries::kExchangeInbox);
        QTest::newRow("export_all") << all << OptionalText() << OptionalText();
        QTest::newRow("import_unset") << unset << OptionalText() << OptionalText();
        // Set but empty, which is not equal to OptionalText(): the inbox is a real choice, while
        // an unset value means that none was made.
        QTest::newRow("inbox") << inbox << OptionalText(QString()) << OptionalText(QString());
        QTest::newRow("space_by_name")
            << QStringLiteral("s2") << OptionalText("Life") << OptionalText("Life");
        QTest::newRow("deleted_space")
            << QStringLiteral("gone") << OptionalText() << OptionalText();
    }
    void spaceTokensBecomeTheCoresSpaceFolder()
    {
        QFETCH(QString, token);
        QFETCH(OptionalText, byDir);
        QFETCH(OptionalText, defaultDir);
        spaces::SpaceListWithCountOut list;
        list.spaces = {{{QStringLiteral("s1"), QStringLiteral("Work")}, 0},
                       {{QStringLiteral("s2"), QStringLiteral("Life")}, 0}};
        QCOMPARE(ExchangeSpaceTokens::exportByDirFromToken(token, list), byDir);
        QCOMPARE(ExchangeSpaceTokens::importDefaultDirFromToken(token, list), defaultDir);
        if (byDir)
            QVERIFY(ExchangeSpaceTokens::exportByDirFromToken(token, list)->isEmpty() ==
                    byDir->isEmpty());
    }

    // Validation has to stop the run before the core is called: 10 March against 9 March leaves
    // exports empty. Equal days are a valid range of one day, and both ends are then sent as
    // 2026-03-09.
    void startAfterEndIsRefusedAndEqualDaysExport()
    {
        ExportNotesSettingsScreen* page = exportPage();
        page->setStartDate(QDate(2026, 3, 10));
        page->setEndDate(QDate(2026, 3, 9));
        await(page->runExport());
        QCOMPARE(page->validationMessage(),
                 OptionalText("Start date cannot be later than end date"));
        QVERIFY(m_core->exports.isEmpty());
        QVERIFY(page->resultCard() == nullptr);

        // The refused run needed no archive, but the next one gets past validation and reads the
        // file. It uses the same page, so it also shows that a good run clears the old message.
        m_core->archivePath = writeArchive("zip");
        page->setStartDate(QDate(2026, 3, 9));
        await(page->runExport());
        QCOMPARE(page->validationMessage(), OptionalText());
        QCOMPARE(m_core->exports.size(), 1);
        QCOMPARE(m_core->exports[0].dateFrom, OptionalText("2026-03-09"));
        QCOMPARE(m_core->exports[0].dateTo, OptionalText("2026-03-09"));
    }

    // No dialog answer is queued, which the fake treats as the user cancelling. The export itself
    // has run by then, so the options and the save request can still be checked.
    void emptyFormSendsNoOptionAndACancelledSaveShowsNoCard()
    {
        m_core->archivePath = writeArchive("PK-bytes");
        ExportNotesSettingsScreen* page = exportPage();
        await(page->runExport());
        QCOMPARE(m_core->exports.size(), 1);
        const ExportNotesOptions& sent = m_core->exports[0];
        // Untouched fields must be left unset and not sent as empty strings: an empty byDir, for
        // instance, would mean the inbox.
        QVERIFY(!sent.dateFrom && !sent.dateTo && !sent.tags && !sent.tagPathRoot && !sent.byDir);
        QCOMPARE(m_dialogs->saveRequests().size(), 1);
        // The suggestion is the last part of the archive path, without cache/exports.
        QCOMPARE(m_dialogs->saveRequests()[0].suggestedName, QStringLiteral("notes-1.zip"));
        QCOMPARE(m_dialogs->saveRequests()[0].bytes, QByteArray("PK-bytes"));
        QCOMPARE(m_dialogs->saveRequests()[0].extensions, QStringList{"zip"});
        QVERIFY(page->resultCard() == nullptr);
        // A cancelled save has to leave the form ready for another try, not stuck in its busy
        // state.
        QVERIFY(!page->isBusy());
        QVERIFY(page->runButton()->isEnabled());
    }

    void savedExportShowsItsFileNameAndAMissingArchiveFails()
    {
        m_core->archivePath = writeArchive("PK");
        ExportNotesSettingsScreen* page = exportPage();
        const QString target = m_dir->filePath(QStringLiteral("saved.zip"));
        m_dialogs->queueAnswer(target);
        await(page->runExport());
        QVERIFY(page->resultCard() != nullptr);
        QCOMPARE(page->resultCard()->tone(), ExchangeResultTone::success);
        QCOMPARE(page->resultCard()->titleLabel()->text(), QStringLiteral("Export completed"));
        // The file the user chose, not the name the core gave its archive.
        QCOMPARE(page->resultCard()->messageLabel()->text(),
                 QStringLiteral("File name: saved.zip"));
        QVERIFY(QFile::exists(target));

        // No file was written at this path, so the core call succeeds and the page fails when it
        // looks for the archive. Running on the same page also shows that the error card replaces
        // the success card.
        m_core->archivePath = m_dir->filePath(QStringLiteral("nowhere.zip"));
        await(page->runExport());
        QCOMPARE(page->resultCard()->tone(), ExchangeResultTone::error);
        QCOMPARE(page->resultCard()->titleLabel()->text(), QStringLiteral("Export failed"));
        const QString expected =
            QStringLiteral("Exception: Export zip not found: ") + m_core->archivePath;
        QCOMPARE(page->resultCard()->messageLabel()->text(), expected);
        // Only the second run may be reported. The report and the card carry the same text here,
        // unlike a failed core call during import.
        QCOMPARE(m_analytics->failures, QStringList{"notes_export_fail: " + expected});
    }

    void picturesTheExportCouldNotFindAreNamedUnderTheFileName()
    {
        m_core->archivePath = writeArchive("PK");
        // The total is larger than the number of pictures named below, so the card must add the
        // rest as a count: 3 missing less 2 named gives "and 1 more".
        m_core->missing.missingPictureCount = 3;
        m_core->missing.missingPictures = CoreList<ExportMissingPicture>(
            {{QStringLiteral("Trip"), QStringLiteral("vesko://assets/0123456789ab.png")},
             {QStringLiteral("Menu"), QStringLiteral("vesko://assets/ba9876543210.jpg")}});
        ExportNotesSettingsScreen* page = exportPage();
        m_dialogs->queueAnswer(m_dir->filePath(QStringLiteral("saved.zip")));
        await(page->runExport());
        // The card was built from the copy exportNotes() returned, so clearing the field here
        // cannot change the text checked below.
        m_core->missing = ExportNotesResult{};
        QVERIFY(page->resultCard() != nullptr);
        QCOMPARE(page->resultCard()->tone(), ExchangeResultTone::success);
        QCOMPARE(page->resultCard()->messageLabel()->text(),
                 QStringLiteral("File name: saved.zip\n3 pictures were not found and are not in "
                                "the archive: Trip (vesko://assets/0123456789ab.png), Menu "
                                "(vesko://assets/ba9876543210.jpg) and 1 more"));
    }

    void spaceFilterSendsTheNameAndADeletedSpaceFallsBackToAll()
    {
        m_core->archivePath = writeArchive("PK");
        ExportNotesSettingsScreen* page = exportPage();
        page->setExpanded(true);
        settleEvents();
        QVERIFY(page->spaceField()->dropdown() != nullptr);
        // Two of the four entries are Work and Life from the fake core; the others are choices
        // that are not spaces.
        QCOMPARE(page->spaceField()->dropdown()->entries().size(), 4);
        // A reloaded space list keeps the field the user may be choosing in.
        const QPointer<QWidget> shown = page->spaceField()->dropdown();
        await(m_container->read(spaces::spaceListNotifierProvider).refresh());
        settleEvents();
        // A QPointer turns null when its widget is destroyed, so this catches a dropdown that was
        // rebuilt, even if the new one had landed at the same address.
        QVERIFY(shown);
        QCOMPARE(page->spaceField()->dropdown(), shown.data());
        page->setSpaceToken(QStringLiteral("s1"));
        // isVisibleTo() asks whether the badge would show if the page did, so the result does not
        // depend on the state of the window.
        QVERIFY(page->moreOptionsHeader()->badge()->isVisibleTo(page));
        await(page->runExport());
        QCOMPARE(m_core->exports.last().byDir, OptionalText("Work"));

        // The token matches no space in the list. The field shows "all" and the export sends no
        // byDir, yet the page keeps the token it was given.
        page->setSpaceToken(QStringLiteral("deleted-space"));
        QCOMPARE(page->spaceField()->shownToken(),
                 QString::fromLatin1(AppSpaceDropdownEntries::kExchangeExportAll));
        QCOMPARE(page->spaceToken(), QStringLiteral("deleted-space"));
        await(page->runExport());
        QCOMPARE(m_core->exports.last().byDir, OptionalText());
    }

    void configuredBadgeFollowsTheOptionsAndResetClearsThem()
    {
        ExportNotesSettingsScreen* page = exportPage();
        QLabel* badge = page->moreOptionsHeader()->badge();
        // The start date alone does not count as a further option, so the badge stays hidden; the
        // end date sits under "more options" and does count.
        page->setStartDate(QDate(2026, 1, 1));
        QVERIFY(!badge->isVisibleTo(page));
        page->setEndDate(QDate(2026, 2, 1));
        QVERIFY(badge->isVisibleTo(page));
        // Clearing the end date leaves the tag root as the only option set, so the badge can now
        // be visible for that reason alone.
        page->setEndDate(std::nullopt);
        page->setTagPathRoot({QStringLiteral("ROOT")});
        QVERIFY(badge->isVisibleTo(page));

        page->setExpanded(true);
        QCOMPARE(page->moreOptionsHeader()->actionLabel()->text(), QStringLiteral("Collapse"));
        page->resetForm();
        QVERIFY(!badge->isVisibleTo(page));
        QVERIFY(!page->startField()->date());
        // The end field exists only while the options are expanded, so a null pointer here shows
        // that the reset also collapsed them. Callers have to expand the page before they use
        // endField().
        QVERIFY(page->endField() == nullptr);
        QCOMPARE(page->moreOptionsHeader()->actionLabel()->text(), QStringLiteral("Expand"));
    }

    void datePickerSpansFortyYearsAndFillsTheField()
    {
        ExportNotesSettingsScreen* page = exportPage();
        ExchangeDateField* field = page->startField();
        QCOMPARE(field->textField()->placeholderText(), QStringLiteral("YYYY-MM-DD"));
        QVERIFY(field->clearButton()->isHidden());
        QTest::mouseClick(field->textField(), Qt::LeftButton);
        QVERIFY(field->popover() != nullptr);
        const int year = QDate::currentDate().year();
        // Both limits fall on 1 January: in 2026 the calendar would run from 2006-01-01 to
        // 2046-01-01, so the last year offers just its first day.
        QCOMPARE(field->popover()->calendar()->minimumDate(), QDate(year - 20, 1, 1));
        QCOMPARE(field->popover()->calendar()->maximumDate(), QDate(year + 20, 1, 1));
        QCOMPARE(field->popover()->calendar()->selectedDate(), QDate::currentDate());
        field->popover()->pick(QDate(2025, 7, 4));
        settleEvents();
        QCOMPARE(field->textField()->text(), QStringLiteral("2025-07-04"));
        QVERIFY(!field->clearButton()->isHidden());

        // The end field opens on the start date while it has none of its own.
        page->setExpanded(true);
        // The start field still holds 2025-07-04 from the pick above, and the end field is empty,
        // so its calendar must open there and not on today.
        page->endField()->openPicker();
        QCOMPARE(page->endField()->popover()->calendar()->selectedDate(), QDate(2025, 7, 4));
        page->endField()->popover()->close();
        field->clearButton()->click();
        QVERIFY(!page->startField()->date());
    }

    void theDatePickerTakesTheThemesLook_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void theDatePickerTakesTheThemesLook()
    {
        QFETCH(bool, dark);
        const mirt::ui_kit::AppTheme theme = mirt::ui_kit::AppTheme::base(
            dark ? mirt::ui_kit::AppBrightness::dark : mirt::ui_kit::AppBrightness::light);
        // Set before the popover is built, so the popover takes its colours from this theme when
        // it is created.
        m_container->read(mirt::ui_kit::appThemeProvider).setTheme(theme);
        const mirt::ui_kit::AppColorScheme& scheme = theme.scheme;
        QWidget anchor;
        // A bare widget belongs to no page, so the container is attached to it by hand; the
        // popover can then find the theme through its anchor.
        mirt::ui_kit::ProviderScope::attach(&anchor, m_container.get());
        anchor.resize(200, 30);
        auto* popover = new ExchangeDatePopover(&anchor, QDate(2025, 7, 4), [](QDate) {});
        QCalendarWidget* calendar = popover->calendar();
        const QPalette palette = calendar->palette();
        // A palette holds separate colours for active, inactive and disabled widgets, so the group
        // is named and the result does not depend on which window has the focus.
        QCOMPARE(palette.color(QPalette::Active, QPalette::Base), scheme.surfaceContainerHigh);
        QCOMPARE(palette.color(QPalette::Active, QPalette::Text), scheme.onSurface);
        QCOMPARE(palette.color(QPalette::Active, QPalette::Highlight), scheme.primary);
        QCOMPARE(palette.color(QPalette::Active, QPalette::HighlightedText), scheme.onPrimary);
        // Weekends in the text colour, not the stock red; weekday names muted.
        for (const Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday, Qt::Monday})
            QCOMPARE(calendar->weekdayTextFormat(day).foreground().color(), scheme.onSurface);
        QCOMPARE(calendar->headerTextFormat().foreground().color(), scheme.onSurfaceVariant);
        QCOMPARE(calendar->font().family(), theme.font(mirt::ui_kit::AppTextRole::bodyMedium).family());
        // These are the object names Qt gives the month buttons inside QCalendarWidget. They are
        // the only handle on the buttons, so a missing one is reported by name instead of crashing
        // the test.
        for (const char* name : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"}) {
            auto* button = calendar->findChild<QToolButton*>(QString::fromLatin1(name));
            QVERIFY2(button != nullptr && !button->icon().isNull(), name);
        }
        QVERIFY(popover->styleSheet().contains(
            mirt::ui_kit::AppStyle::cssColor(scheme.surfaceContainerHigh)));
        // Deleted while the anchor on the stack and the container are both still alive.
        delete popover;
    }

    // As with the date check, the refusal must come before the core is called, so no import is
    // recorded.
    void importWithoutSourceIsRefused()
    {
        ImportNotesSettingsScreen* page = importPage();
        QCOMPARE(page->sourceLabel()->text(), QStringLiteral("No import source selected yet"));
        await(page->runImport());
        QCOMPARE(page->validationMessage(),
                 OptionalText("Please choose a zip, folder, or markdown file first"));
        QVERIFY(m_core->imports.isEmpty());
    }

    void pickedSourcesShowAFolderWholeAndAFileByName()
    {
        ImportNotesSettingsScreen* page = importPage();
        // The name is cut at the last backslash on every platform: C:\notes\in\week.md is shown as
        // week.md.
        m_dialogs->queueAnswer(QStringLiteral("C:\\notes\\in\\week.md"));
        await(page->chooseFile());
        QCOMPARE(page->sourceLabel()->text(), QStringLiteral("week.md"));
        // Mixed separators on purpose: a folder is shown whole, with each backslash turned into a
        // slash.
        m_dialogs->queueAnswer(QStringLiteral("/home/u/notes\\old"));
        await(page->chooseFolder());
        QCOMPARE(page->sourceLabel()->text(), QStringLiteral("/home/u/notes/old"));
        await(page->chooseFile()); // cancelled: nothing changes
        QCOMPARE(page->sourceLabel()->text(), QStringLiteral("/home/u/notes/old"));
    }

    // The force option is sent only together with a folder. Where no folder comes out, as for
    // "unset" and "deleted", it is left out although force is true; for a real space an off switch
    // is sent as an explicit false.
    void defaultSpaceDecidesDirAndForce_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("force");
        QTest::addColumn<OptionalText>("defaultDir");
        QTest::addColumn<OptionalFlag>("forceDir");
        QTest::newRow("unset") << QString::fromLatin1(AppSpaceDropdownEntries::kExchangeImportUnset)
                               << true << OptionalText() << OptionalFlag();
        QTest::newRow("inbox") << QString::fromLatin1(AppSpaceDropdownEntries::kExchangeInbox)
                               << true << OptionalText(QString()) << OptionalFlag(true);
        QTest::newRow("space") << QStringLiteral("s1") << false << OptionalText("Work")
                               << OptionalFlag(false);
        QTest::newRow("deleted") << QStringLiteral("gone") << true << OptionalText()
                                 << OptionalFlag();
    }
    void defaultSpaceDecidesDirAndForce()
    {
        QFETCH(QString, token);
        QFETCH(bool, force);
        QFETCH(OptionalText, defaultDir);
        QFETCH(OptionalFlag, forceDir);
        ImportNotesSettingsScreen* page = importPage();
        page->setSource(QStringLiteral("/tmp/in.zip"), false);
        // A known space is chosen first because the force switch is turned off while no space is
        // specified. Setting force now and the row's token afterwards tests what remains of it
        // after the change.
        page->setDefaultSpaceToken(QStringLiteral("s2"));
        page->setForceDir(force);
        page->setDefaultSpaceToken(token);
        await(page->runImport());
        QCOMPARE(m_core->imports.size(), 1);
        QCOMPARE(m_core->imports[0].defaultDir, defaultDir);
        QCOMPARE(m_core->imports[0].forceDir, forceDir);
        QCOMPARE(m_core->imports[0].conflict, ImportNoteIdConflict::skip);
        // Without tags the option must be unset, not an empty list; listOf() makes the difference
        // visible.
        QCOMPARE(listOf(m_core->imports[0].appendTags), QStringList{"<none>"});
        QCOMPARE(m_core->importSources, QStringList{"/tmp/in.zip"});
    }

    void notSpecifiedHidesTheSwitchAndTurnsItOff()
    {
        ImportNotesSettingsScreen* page = importPage();
        page->setExpanded(true);
        settleEvents();
        QVERIFY(page->forceDirSwitch() == nullptr);
        page->setDefaultSpaceToken(QStringLiteral("s1"));
        QVERIFY(page->forceDirSwitch() != nullptr);
        // The switch starts off, so one click turns it on.
        page->forceDirSwitch()->switchButton()->click();
        QVERIFY(page->forceDir());
        QVERIFY(page->moreOptionsHeader()->badge()->isVisibleTo(page));
        page->setDefaultSpaceToken(
            QString::fromLatin1(AppSpaceDropdownEntries::kExchangeImportUnset));
        QVERIFY(page->forceDirSwitch() == nullptr);
        // Hiding the switch is not enough: a value left on would come back unseen when the user
        // picks a space again.
        QVERIFY(!page->forceDir());
        QVERIFY(!page->moreOptionsHeader()->badge()->isVisibleTo(page));
    }

    void typedTagsCountWhileShownAndOnlyChipsWhileCollapsed()
    {
        ImportNotesSettingsScreen* page = importPage();
        page->setSource(QStringLiteral("/tmp/in"), true);
        page->setExpanded(true);
        settleEvents();
        page->setAppendTags({QStringLiteral("a")});
        // No Enter is pressed, so the text is still loose in the field and not yet a chip. The run
        // has to pick it up all the same.
        QTest::keyClicks(page->appendTagsInput()->newTagField(), QStringLiteral("typed/sub"));
        QTest::keyClicks(page->tagRootInput()->newTagField(), QStringLiteral("ROOT"));
        await(page->runImport());
        // The extra parentheses are needed because the macro would take the comma inside the
        // braces as the start of another argument.
        QCOMPARE(listOf(m_core->imports.last().appendTags), (QStringList{"a", "typed/sub"}));
        QCOMPARE(m_core->imports.last().tagPathRoot, OptionalText("ROOT"));
        // The run has turned the typed text into a chip. That is why "typed/sub" is still sent
        // below, after the fields have been collapsed.
        QCOMPARE(page->appendTags(), (QStringList{"a", "typed/sub"}));

        page->setExpanded(false);
        page->setTagPathRoot({});
        settleEvents();
        await(page->runImport());
        QCOMPARE(listOf(m_core->imports.last().appendTags), (QStringList{"a", "typed/sub"}));
        QCOMPARE(m_core->imports.last().tagPathRoot, OptionalText());
    }

    void successShowsFourCountsAndReloadsTheListAndTree()
    {
        ImportNotesSettingsScreen* page = importPage();
        page->setSource(QStringLiteral("/tmp/in.zip"), false);
        page->setConflict(ImportNoteIdConflict::newCopy);
        // The values are added, skipped, overwritten and copies, in that order. Zeros must be
        // shown as well, and five billion does not fit in 32 bits, so a narrowing on the way to
        // the card would show up.
        m_core->counts = {0, 3, 0, 5'000'000'000ull};
        // The list may already have been read before the import, so the check below compares with
        // this count and not with zero.
        const int listsBefore = m_core->noteLists;
        await(page->runImport());
        QCOMPARE(m_core->imports.last().conflict, ImportNoteIdConflict::newCopy);
        ExchangeResultCard* card = page->resultCard();
        QVERIFY(card != nullptr);
        QCOMPARE(card->titleLabel()->text(), QStringLiteral("Import completed"));
        QVERIFY(card->messageLabel() == nullptr);
        const QList<ExchangeResultMetric> expected{
            {"Added", "0"}, {"Skipped", "3"}, {"Overwritten", "0"}, {"Copies", "5000000000"}};
        QCOMPARE(card->metrics(), expected);
        // The reload may still be under way when the import task ends, so these checks poll for a
        // while instead of looking once.
        QTRY_VERIFY(m_core->noteLists > listsBefore);
        QTRY_VERIFY(m_core->tagLevels > 0);
        QVERIFY(!page->isBusy());
    }

    // The count can exceed the number of names, and the text has to tell the rest: 23 files with 2
    // named leaves 21 more. The rows also cover the singular form, the Chinese wording with its
    // own separators, and the case with no message at all.
    void filesWithBytesThatAreNotUtf8AreNamedInTheCard_data()
    {
        QTest::addColumn<quint64>("count");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<OptionalText>("message");
        QTest::newRow("none") << quint64(0) << QStringList() << false << OptionalText();
        QTest::newRow("one") << quint64(1) << QStringList{"a.md"} << false
                             << OptionalText("1 file had bytes that are not UTF-8; they were "
                                             "replaced: a.md");
        QTest::newRow("two") << quint64(2) << QStringList{"notes/a.md", "b.md"} << false
                             << OptionalText("2 files had bytes that are not UTF-8; they were "
                                             "replaced: notes/a.md, b.md");
        QTest::newRow("more_than_named")
            << quint64(23) << QStringList{"a.md", "b.md"} << false
            << OptionalText("23 files had bytes that are not UTF-8; they were replaced: a.md, "
                            "b.md and 21 more");
        QTest::newRow("two_chinese") << quint64(2) << QStringList{"notes/a.md", "b.md"} << true
                                     << OptionalText("2 个文件含有非 UTF-8 字节，已替换："
                                                     "notes/a.md、b.md");
        QTest::newRow("more_than_named_chinese")
            << quint64(23) << QStringList{"a.md", "b.md"} << true
            << OptionalText("23 个文件含有非 UTF-8 字节，已替换：a.md、b.md 等，另有 21 个");
        // A name is shown as written, never read as markup.
        QTest::newRow("markup_in_a_name")
            << quint64(1) << QStringList{"<b>x</b>.md"} << false
            << OptionalText("1 file had bytes that are not UTF-8; they were replaced: "
                            "<b>x</b>.md");
    }
    void filesWithBytesThatAreNotUtf8AreNamedInTheCard()
    {
        QFETCH(quint64, count);
        QFETCH(QStringList, names);
        QFETCH(bool, chinese);
        QFETCH(OptionalText, message);
        auto& language = platform::ActiveLocalization::instance();
        const auto before = language.kind();
        // The active language is shared by the whole process. Without a kind set, the texts come
        // out in English, as the other rows expect.
        language.setKind(chinese ? std::optional(platform::LocalizationKind::ZhCn) : std::nullopt);
        ImportNotesSettingsScreen* page = importPage();
        page->setSource(QStringLiteral("/tmp/in"), true);
        m_core->counts = {3, 0, 0, 0};
        m_core->counts.invalidUtf8FileCount = count;
        m_core->counts.invalidUtf8FileNames =
            core_bridge::CoreList<QString>(std::vector<QString>(names.cbegin(), names.cend()));
        await(page->runImport());
        // Restored before the first check, because a failing QVERIFY or QCOMPARE returns from the
        // function at once and would leave Chinese on for later tests.
        language.setKind(before);
        ExchangeResultCard* card = page->resultCard();
        QVERIFY(card != nullptr);
        QCOMPARE(card->tone(), ExchangeResultTone::success);
        QCOMPARE(card->metrics().size(), 4);
        QCOMPARE(card->metrics()[0].value, QStringLiteral("3"));
        // The card has no message label when there is nothing to say. Mapping that to an unset
        // value lets the "none" row go through the same comparison as the others.
        QCOMPARE(card->messageLabel() ? OptionalText(card->messageLabel()->text()) : OptionalText(),
                 message);
        // By default a QLabel guesses the format and would render <b>x</b> as bold text, hiding
        // part of the file name.
        if (card->messageLabel())
            QCOMPARE(card->messageLabel()->textFormat(), Qt::PlainText);
    }

    // The core may fail after some notes are already in, so its own message has to reach the user
    // unchanged, and no counts are shown beside it.
    void coreFailureShowsItsTextAndIsReported()
    {
        ImportNotesSettingsScreen* page = importPage();
        page->setSource(QStringLiteral("/tmp/in.zip"), false);
        m_core->failImport = true;
        await(page->runImport());
        ExchangeResultCard* card = page->resultCard();
        QCOMPARE(card->tone(), ExchangeResultTone::error);
        QCOMPARE(card->titleLabel()->text(), QStringLiteral("Import failed"));
        // Built from the same exception type, so the expected report follows toString() and is not
        // spelled out by hand.
        const QString text =
            vesko::wire::CoreCallException(QStringLiteral("3 notes got in, then: disk full"))
                .toString();
        // The card shows the message alone; the report keeps the whole text.
        QCOMPARE(card->messageLabel()->text(), QStringLiteral("3 notes got in, then: disk full"));
        QVERIFY(card->metrics().isEmpty());
        QCOMPARE(m_analytics->failures, QStringList{"notes_import_fail: " + text});
    }

    void pageGoneBeforeTheAnswerEndsSilently()
    {
        ImportNotesSettingsScreen* page = importPage();
        page->setSource(QStringLiteral("/tmp/in.zip"), false);
        m_core->failImport = true;
        // A QCoro task starts at once and runs to its first suspension, so the import is now
        // waiting for the fake's timer while the page still exists.
        QCoro::Task<void> run = page->runImport();
        // A deleted child leaves its parent by itself, so the window will not delete the page
        // again in cleanup().
        delete page;
        // The core still answers, and with a failure, so the coroutine resumes with its page gone.
        // It has to end normally, without touching the page or reporting anything.
        await(std::move(run));
        QVERIFY(m_analytics->failures.isEmpty());
    }

    // The pages are placed in no window, so the test owns them. They are destroyed at the end of
    // the function, before cleanup() resets the container they were built with.
    void settingsRoutesOpenTheRealPages()
    {
        std::unique_ptr<QWidget> exporting(
            SettingsRoutePages::buildPage(*m_container, "export", true));
        std::unique_ptr<QWidget> importing(
            SettingsRoutePages::buildPage(*m_container, "import", false));
        QVERIFY(qobject_cast<ExportNotesSettingsScreen*>(exporting.get()) != nullptr);
        QVERIFY(qobject_cast<ImportNotesSettingsScreen*>(importing.get()) != nullptr);
    }
};

// Adds the class to the shared test registry. The moc file is included after it because a class
// with Q_OBJECT in a .cpp file needs its generated code in the same unit.
MIRT_REGISTER_QTEST(ExchangePagesTest)
#include "exchange_pages_test.moc"
