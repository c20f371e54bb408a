// Start-up's part for the note editor: the last session decides the first note, and edits a
// closing window could not save are put back.

#include "../shell_services/task_runner.h"
#include "editor/editor_recovery_file.h"
#include "editor/note_editor_providers.h"
#include "notes/opened_note_id_notifier.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "shell/documents_directory.h"
#include "shell/editor_session_startup.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace mirt;
using mirt::testing::runTask;

namespace {

class EditorSessionStartupTest : public QObject {
    Q_OBJECT

private:
    struct Launch {
        std::optional<QString> openedNoteId;
        bool explicitBlank = false;
    };

    static editor::EditorRecoveryFile recoveryFile()
    {
        return editor::EditorRecoveryFile::forRoot(shell::appSupportDirectory(),
                                                   shell::appDocumentsDirectory());
    }

    // One launch with the stored preference value (none: absent) and recovery record.
    static Launch launch(std::optional<QString> stored,
                         std::optional<editor::EditorRecoveryRecord> recovered = std::nullopt)
    {
        const editor::EditorRecoveryFile file = recoveryFile();
        file.remove();
        if (recovered) {
            file.write(*recovered);
        }
        platform::ProviderContainer container;
        container.overrideWith(platform::preferencesStoreProvider,
                               [stored](platform::ProviderContainer&) {
                                   auto store = std::make_unique<platform::InMemoryPreferencesStore>();
                                   if (stored) {
                                       store->setString(QStringLiteral("last_editor_session_v1"),
                                                        *stored);
                                   }
                                   return store;
                               });
        runTask(shell::restoreLastEditorSessionAtStartup(container));
        Launch result{container.read(notes::openedNoteIdProvider).state(),
                      container.read(editor::noteEditorExplicitBlankSessionProvider).state()};
        file.remove();
        return result;
    }

private slots:
    void sessionRows_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("opened");
        QTest::newRow("resumes") << R"({"noteId":" n1 ","resumeOnLaunch":true})" << "n1";
        QTest::newRow("no note") << R"({"noteId":null,"resumeOnLaunch":true})" << "";
        QTest::newRow("no resume") << R"({"noteId":"n1","resumeOnLaunch":false})" << "";
        QTest::newRow("corrupt") << R"({"noteId":"n1"})" << "";
        QTest::newRow("absent") << QString() << "";
    }
    void sessionRows()
    {
        QFETCH(QString, stored);
        QFETCH(QString, opened);
        const Launch result =
            launch(stored.isNull() ? std::nullopt : std::optional<QString>(stored));
        QCOMPARE(result.openedNoteId.value_or(QString()), opened);
        QCOMPARE(result.explicitBlank, opened.isEmpty());
    }

    void recoveredEditsOpenTheirNote()
    {
        const Launch result =
            launch(std::nullopt, editor::EditorRecoveryRecord{.noteId = QStringLiteral("n7"),
                                                              .content = QStringLiteral("typed")});
        QCOMPARE(result.openedNoteId, std::optional<QString>(QStringLiteral("n7")));
        QVERIFY(!result.explicitBlank);
    }

    void recoveredEditsOfANeverCreatedNoteOpenTheBlankNote()
    {
        const Launch result =
            launch(QStringLiteral(R"({"noteId":"n1","resumeOnLaunch":true})"),
                   editor::EditorRecoveryRecord{.noteId = std::nullopt,
                                                .content = QStringLiteral("typed")});
        QCOMPARE(result.openedNoteId, std::nullopt);
        QVERIFY(result.explicitBlank);
    }

    // Two documents roots share one application-support folder: a launch on one never opens
    // the note of the other's unsaved edits, nor touches them.
    void anotherRootsRecoveredEditsStayForThatRoot()
    {
        const QByteArray previous = qgetenv(shell::kDocumentsRootVariable);
        const QTemporaryDir roots;
        qputenv(shell::kDocumentsRootVariable, roots.filePath(QStringLiteral("first")).toUtf8());
        const editor::EditorRecoveryFile first = recoveryFile();
        QVERIFY(first.write({.noteId = QStringLiteral("n7"), .content = QStringLiteral("typed")}));

        qputenv(shell::kDocumentsRootVariable, roots.filePath(QStringLiteral("second")).toUtf8());
        const Launch second = launch(std::nullopt);
        QCOMPARE(second.openedNoteId, std::nullopt);
        QVERIFY(QFile::exists(first.path()));

        qputenv(shell::kDocumentsRootVariable, roots.filePath(QStringLiteral("first")).toUtf8());
        platform::ProviderContainer container;
        container.overrideWith(platform::preferencesStoreProvider, [](platform::ProviderContainer&) {
            return std::make_unique<platform::InMemoryPreferencesStore>();
        });
        runTask(shell::restoreLastEditorSessionAtStartup(container));
        QCOMPARE(container.read(notes::openedNoteIdProvider).state(),
                 std::optional<QString>(QStringLiteral("n7")));
        first.remove();
        qputenv(shell::kDocumentsRootVariable, previous);
    }
};

} // namespace

QTEST_MAIN(EditorSessionStartupTest)
#include "editor_session_startup_test.moc"
