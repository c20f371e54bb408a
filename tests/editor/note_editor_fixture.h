/*
 * Tests drive the editor through GatedCore, which notes a call, waits at that call's gate if one
 * is set, throws where a failure was asked for, and otherwise passes it to one process-wide core.
 * The helpers createNote and coreDetail go to that core directly, so they are neither recorded,
 * held nor failed. What the editor reports to its services lands in plain fixture members such as
 * patches and tagRefreshes. Work finishes through Qt's event loop, so a test that has started
 * something must let the loop run, for instance with settle, advance or waitFor, before it looks
 * at the result.
 */
#pragma once
// A note editor over the real core in a temporary documents root, with a clock that moves only
// when the test says and a core wrapper that can hold or fail the editor's calls.

#include "../shell_services/task_runner.h"
#include "analytics/analytics_service.h"
#include "core_bridge/core_lib.h"
#include "editor/last_editor_session_manager.h"
#include "editor/note_editor_explicit_blank_session_notifier.h"
#include "editor/note_editor_notifier.h"
#include "notes/opened_note_id_notifier.h"
#include "notes/recent_opened_notes_notifier.h"
#include "platform/fake_clock.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/shared_completion.h"
#include "vesko/wire/errors.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace mirt::testing {

// Forwards the note calls to the real core; records them, and can hold them at a gate or
// fail them.
class GatedCore final : public core_bridge::CoreLibApi {
public:
    explicit GatedCore(core_bridge::CoreLibApi& real) : m_real(real) {}

    // Arguments are stored before the gate, so a call that is still held or later fails is listed
    // too; updatesDone counts just the calls the real core has answered.
    std::vector<core_bridge::NoteUpdateArgs> updates;
    std::vector<core_bridge::NoteCreateArgs> creates;
    // Counted on entry, so held and failing loads are included.
    int detailCalls = 0;
    int updatesDone = 0;
    // Held calls wait here until the test opens it.
    std::optional<platform::SharedCompletion> updateGate;
    std::optional<platform::SharedCompletion> detailGate;
    std::optional<platform::SharedCompletion> createGate;
    // A failing call uses up one. With 2, the first two updates past the gate throw and the third
    // reaches the real core.
    int failNextUpdates = 0;
    // Unlike failNextUpdates this is not used up: loads keep failing with this text until the test
    // resets it.
    std::optional<QString> failDetailWith;
    // Answers loads without a history id, as a damaged note would.
    bool blankHistoryIds = false;

    void holdUpdates() { updateGate.emplace(); }
    void releaseUpdates()
    {
        // Finishing comes before the reset: it wakes the calls that wait on their copy of the
        // gate, and the empty member then lets later updates through unheld. Without a gate
        // nothing happens, so TearDown can call this after any test.
        if (updateGate) {
            updateGate->finish();
        }
        updateGate.reset();
    }

    QCoro::Task<core_bridge::NoteUpdateOut> noteUpdate(core_bridge::NoteUpdateArgs args) override
    {
        updates.push_back(args);
        // The local copy keeps the completion alive across the wait, although releaseUpdates
        // empties the member meanwhile.
        if (std::optional<platform::SharedCompletion> gate = updateGate) {
            co_await gate->wait();
        }
        // Checked after the wait, so a test can still decide on a failure while the call is held.
        if (failNextUpdates > 0) {
            --failNextUpdates;
            throw vesko::wire::CoreCallException(QStringLiteral("storage unavailable"));
        }
        core_bridge::NoteUpdateOut out = co_await m_real.noteUpdate(std::move(args));
        ++updatesDone;
        co_return out;
    }
    QCoro::Task<core_bridge::NoteCreateOut> noteCreate(core_bridge::NoteCreateArgs args) override
    {
        creates.push_back(args);
        if (std::optional<platform::SharedCompletion> gate = createGate) {
            co_await gate->wait();
        }
        co_return co_await m_real.noteCreate(std::move(args));
    }
    QCoro::Task<core_bridge::NoteDetail> noteDetailWithDevice(QString id, QString device) override
    {
        ++detailCalls;
        if (std::optional<platform::SharedCompletion> gate = detailGate) {
            co_await gate->wait();
        }
        if (failDetailWith) {
            throw vesko::wire::CoreCallException(*failDetailWith);
        }
        core_bridge::NoteDetail detail =
            co_await m_real.noteDetailWithDevice(std::move(id), std::move(device));
        // The answer alone is altered; the stored note keeps its history id, which coreDetail
        // still shows.
        if (blankHistoryIds) {
            detail.historyId.clear();
        }
        co_return detail;
    }

private:
    core_bridge::CoreLibApi& m_real;
};

class RecordingAnalytics final : public analytics::AnalyticsService {
public:
    QStringList failures;
    void trackFailure(const QString& event, const QVariantMap&, const std::exception_ptr&,
                      const QString&) override
    {
        failures << event;
    }
    void trackPageView(const QString&, const QString&) override {}
    void trackEvent(const QString&, const QVariantMap&) override {}
};

// One real core per test program run (each test runs in its own process).
inline core_bridge::CoreLib& realCore()
{
    // Declared ahead of lib, so the directory exists when initLibrary is given its path.
    static QTemporaryDir root;
    static core_bridge::CoreLib* lib = [] {
        // The pointer is never deleted, so the core's destructor does not run among the static
        // destructors at exit.
        auto* created = new core_bridge::CoreLib;
        runTask(created->init());
        runTask(created->api().initLibrary(root.path()));
        return created;
    }();
    return *lib;
}

class NoteEditorFixture : public ::testing::Test {
protected:
    NoteEditorFixture() : core(realCore().api()), sessions(preferences) {}

    void SetUp() override { editor = makeEditor(); }
    void TearDown() override
    {
        // Gates a test left closed are opened here, so that held coroutines can finish while the
        // editor and the core still exist. settle() has to come last, because the woken calls need
        // the event loop to get to their end.
        core.releaseUpdates();
        if (core.detailGate) {
            core.detailGate->finish();
        }
        if (core.createGate) {
            core.createGate->finish();
        }
        settle();
    }

    // The services capture this or refer to members, so an editor must not outlive the fixture. A
    // test can make a further editor over the same core and sessions. recentNotes and
    // filterSpaceId are read when the callback runs, so they may be set after SetUp.
    [[nodiscard]] std::unique_ptr<editor::NoteEditorNotifier>
    makeEditor(std::optional<editor::EditorRecoveryFile> recovery = std::nullopt)
    {
        return std::make_unique<editor::NoteEditorNotifier>(editor::NoteEditorNotifier::Services{
            .api = [this]() -> core_bridge::CoreLibApi& { return core; },
            .clock = clock,
            .analytics = analytics,
            .lastSession = sessions,
            .explicitBlankSession = explicitBlank,
            .openedNoteId = [this] { return &openedNoteId; },
            .selectedNoteIds = {},
            .recentNotes = [this] { return recentNotes; },
            .patchNoteList = [this](const notes::EditorNoteSave& save) { patches.push_back(save); },
            .filterSpaceId = [this] { return filterSpaceId; },
            .tagsChanged = [this](const std::optional<QString>&) { ++tagRefreshes; },
            .deviceName = [] { return QStringLiteral("test-host"); },
            .recoveryFile = std::move(recovery),
        });
    }

    // A note created directly in the core.
    QString createNote(const QString& content, QStringList tags = {},
                       const QString& meta = QStringLiteral("{}"))
    {
        return runTask(realCore().api().noteCreate(core_bridge::NoteCreateArgs{
                           .title = QString(),
                           .content = content,
                           .spaceId = std::nullopt,
                           .tags = std::move(tags),
                           .meta = meta,
                           .deviceName = QStringLiteral("seed")}))
            .noteId;
    }
    core_bridge::NoteDetail coreDetail(const QString& id)
    {
        return runTask(realCore().api().noteDetailWithDevice(id, QStringLiteral("seed")));
    }

    // Lets queued work (core replies, detached saves) run to its end.
    static void settle()
    {
        // The passes are bounded, at about 20 ms each, and later ones pick up replies that arrived
        // after an earlier one ended. This gives queued work a chance but proves nothing about
        // completion; use waitFor when a test depends on one result.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    // Advances the fake clock and lets what its timers started finish.
    void advance(std::chrono::milliseconds by)
    {
        clock.advance(by);
        settle();
    }
    // Runs the event loop until the predicate holds, and returns false after ten seconds. Wrap it
    // in ASSERT_TRUE when the next lines read what it waited for.
    template <class Predicate> static bool waitFor(Predicate predicate)
    {
        return QTest::qWaitFor(predicate, 10000);
    }

    // Member order matters: sessions is built from preferences, and editor stands last so that it
    // is destroyed before the members its services refer to.
    GatedCore core;
    platform::FakeClock clock{1'000'000};
    RecordingAnalytics analytics;
    platform::InMemoryPreferencesStore preferences;
    editor::LastEditorSessionManager sessions;
    editor::NoteEditorExplicitBlankSessionNotifier explicitBlank;
    notes::OpenedNoteIdNotifier openedNoteId;
    std::vector<notes::EditorNoteSave> patches;
    std::optional<QString> filterSpaceId;
    int tagRefreshes = 0;
    // None unless a test gives one.
    notes::RecentOpenedNotesNotifier* recentNotes = nullptr;
    std::unique_ptr<editor::NoteEditorNotifier> editor;
};

} // namespace mirt::testing
