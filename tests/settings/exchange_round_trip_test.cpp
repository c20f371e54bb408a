// One export and import through both pages and the real core: a note with a Chinese title,
// nested tags, a space, a pin and typed metadata goes out of one documents root as a saved
// archive and into an empty one, then a second import skips it.
#include "qtest_registry.h"

#include "../core_bridge/await_task.h"
#include "analytics/analytics_service_provider.h"
#include "core_bridge/core_lib.h"
#include "platform/fake_file_dialogs.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/notifier.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "settings/exchange/exchange_result_card.h"
#include "settings/exchange/export_notes_settings_screen.h"
#include "settings/exchange/import_notes_settings_screen.h"
#include "settings/settings_environment.h"
#include "spaces/space_list_links.h"
#include "ui_kit/file_dialogs_provider.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace mirt;
using namespace mirt::settings;
using platform::ProviderContainer;

namespace {

// Adds nothing to its base and is never made to announce a change, so the readiness reported
// beside it in initTestCase stays as first given.
class RoundTripReady final : public platform::NotifierBase {};

// Written into the front matter and used again for the last lookup. Finding the note by it in the
// target root shows that the id survived both trips.
const char* const kNoteId = "0b7c2f8e-1111-4222-8333-444455556666";

// The meta map sets the number 1 beside the string "1" and adds a fraction, a null and a nested
// list, so a trip that flattened types would show. The title and one tag are Chinese, which also
// tests the encoding of the file and the archive.
QByteArray roundTripNote()
{
    // The QByteArray wrapper makes the first + a Qt append; two plain character pointers cannot be
    // added.
    return QByteArray("---\n"
                      "id: \"") +
           kNoteId +
           "\"\n"
           "title: \"中文标题\"\n"
           "dir: \"Work\"\n"
           "tags: [\"项目/子项\",\"a/b/c\"]\n"
           "pinned: true\n"
           "created_at: \"2026-03-10T12:00:00.000Z\"\n"
           "updated_at: \"2026-03-10T12:00:00.001Z\"\n"
           "meta: {\"f\":1.5,\"n\":1,\"s\":\"1\",\"z\":null,\"o\":{\"k\":[1,\"x\"]}}\n"
           "---\n"
           "# 中文标题\n\nbody line\n";
}

// Gives an empty string when the card or its label is missing, so building a failure text never
// dereferences null.
QString messageOf(const ExchangeResultCard* card)
{
    return card != nullptr && card->messageLabel() != nullptr ? card->messageLabel()->text()
                                                               : QString();
}

// With no card the list is empty. Callers therefore use value(0) or check the size before they
// index.
QList<ExchangeResultMetric> countsOf(ImportNotesSettingsScreen* page)
{
    return page->resultCard() != nullptr ? page->resultCard()->metrics()
                                         : QList<ExchangeResultMetric>{};
}

} // namespace

class ExchangeRoundTripTest final : public QObject {
    Q_OBJECT

    std::unique_ptr<ProviderContainer> m_container;
    // Borrowed: the container owns the object, and the pointer is set when the provider's factory
    // runs.
    platform::FakeFileDialogs* m_dialogs = nullptr;
    RoundTripReady m_ready;
    // The environment's callback reads this on each call, so assigning a new path redirects pages
    // and container alike without rebuilding them.
    QString m_documentsRoot;

private slots:
    void initTestCase()
    {
        // Lifts a fake core that another suite in the same process may have installed; this test
        // needs the real one.
        core_bridge::CoreLib::instance().setApiForTesting(nullptr);
        // The core is a process-wide singleton, so another suite may have initialised it already.
        if (!core_bridge::CoreLib::instance().isInitialised())
            mirt::testing::await(core_bridge::CoreLib::instance().init());
        m_container = std::make_unique<ProviderContainer>();
        m_container->overrideWith(platform::preferencesStoreProvider, [](ProviderContainer&) {
            return std::make_unique<platform::InMemoryPreferencesStore>();
        });
        // The factory runs on first read. The read at the end of this method forces that, so
        // m_dialogs is set before a test queues an answer.
        m_container->overrideWith(ui_kit::fileDialogsProvider, [this](ProviderContainer&) {
            auto dialogs = std::make_unique<platform::FakeFileDialogs>();
            m_dialogs = dialogs.get();
            return dialogs;
        });
        m_container->overrideWith(settingsEnvironmentProvider, [this](ProviderContainer&) {
            auto env = std::make_unique<SettingsEnvironment>();
            env->documentsRoot = [this] { return m_documentsRoot; };
            return env;
        });
        // Readiness is a constant true, because init has been awaited above.
        m_container->read(spaces::spaceListLinksProvider)
            .connectCoreReadiness(&m_ready,
                                  [] { return spaces::SpaceListLinks::CoreReadiness{true, {}}; });
        (void)m_container->read(ui_kit::fileDialogsProvider);
    }
    void cleanupTestCase() { m_container.reset(); }

    void exportThenImportIntoAnEmptyRoot()
    {
        // Source and target are separate documents roots; scratch holds the loose note and the
        // archive, outside both. All three directories are removed when the test returns.
        QTemporaryDir source;
        QTemporaryDir target;
        QTemporaryDir scratch;
        QVERIFY(QDir(scratch.path()).mkpath(QStringLiteral("in")));
        QFile note(scratch.filePath(QStringLiteral("in/note.md")));
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write(roundTripNote());
        // Closing flushes the buffered bytes before the import reads the file.
        note.close();

        // Seed the first root through the import page itself; the store opens on it as at
        // start-up.
        m_documentsRoot = source.path();
        mirt::testing::await(core_bridge::coreApi().initLibrary(m_documentsRoot));
        auto seed = std::make_unique<ImportNotesSettingsScreen>(*m_container, true);
        // The flag is true for a folder of notes and false for the single archive further down.
        seed->setSource(scratch.filePath(QStringLiteral("in")), true);
        mirt::testing::await(seed->runImport());
        QVERIFY2(seed->resultCard()->tone() == ExchangeResultTone::success,
                 qPrintable(messageOf(seed->resultCard())));
        // value(0) yields a default entry on an empty list, so a missing card fails the comparison
        // instead of the index.
        QCOMPARE(countsOf(seed.get()).value(0).value, QStringLiteral("1"));

        auto exporting = std::make_unique<ExportNotesSettingsScreen>(*m_container, true);
        const QString saved = scratch.filePath(QStringLiteral("saved.zip"));
        // The answer has to be queued before runExport, which takes its save path from the dialog.
        m_dialogs->queueAnswer(saved);
        mirt::testing::await(exporting->runExport());
        QVERIFY2(exporting->resultCard()->tone() == ExchangeResultTone::success,
                 qPrintable(messageOf(exporting->resultCard())));
        // Checks the file itself, since a success tone alone would not prove that anything was
        // written.
        QVERIFY(QFileInfo(saved).size() > 0);

        // Only the path changes here. There is no second initLibrary call, so the move to the new
        // root has to come from runImport.
        m_documentsRoot = target.path();
        auto importing = std::make_unique<ImportNotesSettingsScreen>(*m_container, true);
        importing->setSource(saved, false);
        mirt::testing::await(importing->runImport());
        const QList<ExchangeResultMetric> first = countsOf(importing.get());
        // Guards the indexing that follows; these are 0 for imported notes and 1 for skipped ones.
        QCOMPARE(first.size(), 4);
        QCOMPARE(first[0].value, QStringLiteral("1"));
        // The same page and archive again: the note's id is now present, so the 1 moves from the
        // first count to the second.
        mirt::testing::await(importing->runImport());
        QCOMPARE(countsOf(importing.get())[1].value, QStringLiteral("1"));

        // The store now on the target root holds the note as it left.
        const core_bridge::NoteDetail detail = mirt::testing::await(
            core_bridge::coreApi().noteDetailWithDevice(QString::fromLatin1(kNoteId), {}));
        QCOMPARE(detail.title, QStringLiteral("中文标题"));
        QCOMPARE(detail.content, QStringLiteral("# 中文标题\n\nbody line\n"));
        // The front matter's dir comes back as the name of the note's space.
        QCOMPARE(detail.spaceName, std::optional<QString>(QStringLiteral("Work")));
        // Order counts here, and each nested tag must return whole with its slashes. The
        // parentheses around the expected list keep the macro from splitting it at its comma.
        QCOMPARE(QStringList(detail.tags->cbegin(), detail.tags->cend()),
                 (QStringList{"项目/子项", "a/b/c"}));
        const QJsonObject meta = QJsonDocument::fromJson(detail.meta.toUtf8()).object();
        QCOMPARE(meta.value(QStringLiteral("f")).toDouble(), 1.5);
        // toString gives an empty string for a JSON number, so this fails if "1" came back as 1.
        QCOMPARE(meta.value(QStringLiteral("s")).toString(), QStringLiteral("1"));
        // A missing key reads as undefined, not null, so this also proves that the key was kept.
        QVERIFY(meta.value(QStringLiteral("z")).isNull());
    }
};

MIRT_REGISTER_QTEST(ExchangeRoundTripTest)
#include "exchange_round_trip_test.moc"
