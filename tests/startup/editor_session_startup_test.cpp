// Start-up's part for the note editor: the last session decides the first note, and edits a
// closing window could not save are put back.

#include "../shell_services/task_runner.h"
#include "core_bridge/core_lib.h"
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

// Hands every call to a store the test keeps, so that the values outlive one launch.
class ForwardingPreferences final : public platform::PreferencesStore {
public:
    // Borrows the target, so the store has to outlive the container that owns this object.
    explicit ForwardingPreferences(platform::PreferencesStore& target) : m_target(target) {}
    [[nodiscard]] bool contains(const QString& key) const override
    {
        return m_target.contains(key);
    }
    void remove(const QString& key) override { m_target.remove(key); }

protected:
    // Values travel as text in both directions: write() stores a QVariant's string form and this
    // hands it back as a string, which is enough for a session kept as JSON text.
    [[nodiscard]] std::optional<QVariant> read(const QString& key) const override
    {
        if (const std::optional<QString> text = m_target.getString(key)) {
            return QVariant(*text);
        }
        return std::nullopt;
    }
    void write(const QString& key, const QVariant& value) override
    {
        m_target.setString(key, value.toString());
    }

private:
    platform::PreferencesStore& m_target;
};

// A core that holds one note.
class HoldingCore final : public core_bridge::CoreLibApi {
public:
    QString held;
    // Answers whether a note exists: an unknown id fails the awaited task, the held one succeeds
    // with an empty detail. The second argument plays no part.
    QCoro::Task<core_bridge::NoteDetail> noteDetailWithDevice(QString noteId, QString) override
    {
        if (noteId != held) {
            throw std::runtime_error("note not found");
        }
        co_return core_bridge::NoteDetail{};
    }
};

class EditorSessionStartupTest : public QObject {
    Q_OBJECT

private:
    // What the user would meet after start-up. The two values come from separate providers, so
    // tests can check that a missing note goes together with a deliberate blank session.
    struct Launch {
        std::optional<QString> openedNoteId;
        bool explicitBlank = false;
    };

    // Works the path out anew at each call from the directories in force at that moment. Call it
    // after the root variable is set; a file object made earlier keeps its own path.
    static editor::EditorRecoveryFile recoveryFile()
    {
        return editor::EditorRecoveryFile::forRoot(shell::appSupportDirectory(),
                                                   shell::appDocumentsDirectory());
    }

    // One launch with the documents root's stored session (none: absent) and recovery record.
    static Launch launch(std::optional<QString> stored,
                         std::optional<editor::EditorRecoveryRecord> recovered = std::nullopt)
    {
        platform::InMemoryPreferencesStore preferences;
        if (stored) {
            preferences.setString(
                editor::LastEditorSessionManager::preferenceKeyFor(shell::appDocumentsDirectory()),
                *stored);
        }
        return launchWith(preferences, std::move(recovered));
    }

    // One launch on the preferences given, as start-up wires the container.
    static Launch launchWith(platform::PreferencesStore& preferences,
                             std::optional<editor::EditorRecoveryRecord> recovered = std::nullopt)
    {
        const editor::EditorRecoveryFile file = recoveryFile();
        // Removes what an earlier run may have left, since a recovered record takes precedence
        // over the stored session. It also means that a test cannot write the file beforehand: the
        // record has to come in as the argument.
        file.remove();
        if (recovered) {
            file.write(*recovered);
        }
        platform::ProviderContainer container;
        shell::useDocumentsRootEditorSession(container);
        container.overrideWith(platform::preferencesStoreProvider,
                               [&preferences](platform::ProviderContainer&) {
                                   return std::make_unique<ForwardingPreferences>(preferences);
                               });
        runTask(shell::restoreLastEditorSessionAtStartup(container));
        // Read while the container is still alive and copied into plain values, because the
        // container ends with this function.
        Launch result{container.read(notes::openedNoteIdProvider).state(),
                      container.read(editor::noteEditorExplicitBlankSessionProvider).state()};
        file.remove();
        return result;
    }

    // Points MIRT_DOCUMENTS_ROOT at a folder for as long as it lives.
    class DocumentsRoot {
    public:
        // The initialiser saves the old value before the body replaces it. Objects may nest, since
        // they are destroyed in reverse order and each puts back what it found.
        explicit DocumentsRoot(const QString& path)
            : m_previous(qgetenv(shell::kDocumentsRootVariable))
        {
            qputenv(shell::kDocumentsRootVariable, path.toUtf8());
        }
        ~DocumentsRoot() { qputenv(shell::kDocumentsRootVariable, m_previous); }
        DocumentsRoot(const DocumentsRoot&) = delete;
        DocumentsRoot& operator=(const DocumentsRoot&) = delete;

    private:
        QByteArray m_previous;
    };

private slots:
    void sessionRows_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("opened");
        // The spaces around n1 are trimmed before the note is opened.
        QTest::newRow("resumes") << R"({"noteId":" n1 ","resumeOnLaunch":true})" << "n1";
        QTest::newRow("no note") << R"({"noteId":null,"resumeOnLaunch":true})" << "";
        QTest::newRow("no resume") << R"({"noteId":"n1","resumeOnLaunch":false})" << "";
        // An entry without resumeOnLaunch is not taken as a yes, so n1 stays closed although its
        // id can be read.
        QTest::newRow("corrupt") << R"({"noteId":"n1"})" << "";
        QTest::newRow("absent") << QString() << "";
    }
    void sessionRows()
    {
        QFETCH(QString, stored);
        QFETCH(QString, opened);
        // A null string stands for no entry at all, which is a different case from an entry that
        // holds unusable text.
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

    // The record without a note id outranks a stored session that would open n1. Opening n1 would
    // part the typed text from the blank note it belongs to.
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
        // Keeps the path of the first root after the variable moves on, so the later check looks
        // at the first root's record.
        const editor::EditorRecoveryFile first = recoveryFile();
        QVERIFY(first.write({.noteId = QStringLiteral("n7"), .content = QStringLiteral("typed")}));

        qputenv(shell::kDocumentsRootVariable, roots.filePath(QStringLiteral("second")).toUtf8());
        // launch() removes the recovery file of its own root before and after the run. That the
        // first root's record is still there afterwards shows that the two roots use different
        // files.
        const Launch second = launch(std::nullopt);
        QCOMPARE(second.openedNoteId, std::nullopt);
        QVERIFY(QFile::exists(first.path()));

        qputenv(shell::kDocumentsRootVariable, roots.filePath(QStringLiteral("first")).toUtf8());
        // Not started through launchWith(), which would delete the very record that this launch is
        // to find.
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

    // Roots share the preferences: a launch on another root starts on none of the first
    // root's notes, and the first root still reopens its own.
    void theLastSessionStaysWithItsDocumentsRoot()
    {
        const QTemporaryDir roots;
        platform::InMemoryPreferencesStore preferences;
        {
            // The inner scopes end one root before the next is set, while the one preferences
            // store lives across all of them, as it would across real launches.
            const DocumentsRoot root(roots.filePath(QStringLiteral("first")));
            runTask(editor::LastEditorSessionManager(preferences, shell::appDocumentsDirectory())
                        .setLastEditor(QStringLiteral("n7")));
        }
        {
            const DocumentsRoot root(roots.filePath(QStringLiteral("second")));
            const Launch second = launchWith(preferences);
            QCOMPARE(second.openedNoteId, std::nullopt);
            QVERIFY(second.explicitBlank);
        }
        const DocumentsRoot root(roots.filePath(QStringLiteral("first")));
        QCOMPARE(launchWith(preferences).openedNoteId,
                 std::optional<QString>(QStringLiteral("n7")));
    }

    // The one session that every root shared in older versions: reopened, and kept as its
    // own, by the root whose core holds its note; left alone by any other root.
    void theSharedSessionOfOlderVersionsGoesToTheRootOfItsNote()
    {
        const auto core = std::make_shared<HoldingCore>();
        core->held = QStringLiteral("n7");
        // The fake is installed on the shared instance, so the last line of the test takes it out
        // again.
        core_bridge::CoreLib::instance().setApiForTesting(core);
        const QString shared = QString::fromLatin1(editor::LastEditorSessionManager::kPreferenceKey);
        platform::InMemoryPreferencesStore preferences;

        // Both launches use the same documents root. What makes it the wrong root or the right one
        // is whether the fake core holds the note: n9 is unknown to it, so the entry stays; n7 is
        // held, so the entry is taken over.
        preferences.setString(shared, QStringLiteral(R"({"noteId":"n9","resumeOnLaunch":true})"));
        const Launch elsewhere = launchWith(preferences);
        QCOMPARE(elsewhere.openedNoteId, std::nullopt);
        QVERIFY(preferences.contains(shared));

        preferences.setString(shared, QStringLiteral(R"({"noteId":"n7","resumeOnLaunch":true})"));
        const Launch here = launchWith(preferences);
        QCOMPARE(here.openedNoteId, std::optional<QString>(QStringLiteral("n7")));
        QVERIFY(!preferences.contains(shared));
        // The shared entry is gone by now, so n7 has to come from the entry that the root stored
        // as its own.
        QCOMPARE(launchWith(preferences).openedNoteId,
                 std::optional<QString>(QStringLiteral("n7")));
        core_bridge::CoreLib::instance().setApiForTesting(nullptr);
    }
};

} // namespace

QTEST_MAIN(EditorSessionStartupTest)
#include "editor_session_startup_test.moc"
