// The note editor's interface-thread cost of saving a 1 MB note (building the update, the
// front matter's JSON, the dirty test after the answer, the note-list patch; the core answers
// at once, so none of its work is counted), and the dirty test that runs on every keystroke of
// a 1 MB note with 100 front-matter keys. Each is printed beside QString::toUtf8 of the same
// text, the floor of handing that text to anything. Targets: the save under 2 ms; the
// keystroke test well under a frame.

#include "analytics/analytics_service.h"
#include "core_bridge/core_lib_api.h"
#include "editor/last_editor_session_manager.h"
#include "editor/note_editor_explicit_blank_session_notifier.h"
#include "editor/note_editor_notifier.h"
#include "notes/editor_note_save.h"
#include "platform/fake_clock.h"
#include "platform/in_memory_preferences_store.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

namespace {

using namespace mirt;

QString oneMegabyteNote()
{
    QString text;
    text.reserve(1 << 20);
    for (int i = 0; text.size() < (1 << 20); ++i) {
        text += QStringLiteral("Line %1 of a long note with **bold** words and a [link](x).\n").arg(i);
    }
    return text;
}

nlohmann::ordered_json hundredKeys()
{
    nlohmann::ordered_json meta = nlohmann::ordered_json::object();
    for (int i = 0; i < 100; ++i) {
        meta["key" + std::to_string(i)] = "value " + std::to_string(i);
    }
    return meta;
}

// Answers every call at once with fixed records.
class InstantCore final : public core_bridge::CoreLibApi {
public:
    QCoro::Task<core_bridge::NoteDetail> noteDetailWithDevice(QString, QString) override
    {
        core_bridge::NoteDetail detail;
        detail.content = QStringLiteral("seed");
        detail.historyId = QStringLiteral("h0");
        detail.meta = QStringLiteral("{}");
        co_return detail;
    }
    QCoro::Task<core_bridge::NoteUpdateOut> noteUpdate(core_bridge::NoteUpdateArgs) override
    {
        co_return core_bridge::NoteUpdateOut{QStringLiteral("h%1").arg(++m_updates),
                                             QStringLiteral("2026-01-01T00:00:00Z"),
                                             std::nullopt, QStringLiteral("Title"),
                                             QStringLiteral("summary")};
    }

private:
    int m_updates = 0;
};

class NoAnalytics final : public analytics::AnalyticsService {
public:
    void trackFailure(const QString&, const QVariantMap&, const std::exception_ptr&,
                      const QString&) override
    {}
    void trackPageView(const QString&, const QString&) override {}
    void trackEvent(const QString&, const QVariantMap&) override {}
};

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "editor_save_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

struct EditorRig {
    InstantCore core;
    platform::FakeClock clock;
    NoAnalytics analytics;
    platform::InMemoryPreferencesStore preferences;
    editor::LastEditorSessionManager sessions{preferences};
    editor::NoteEditorExplicitBlankSessionNotifier explicitBlank;
    notes::EditorNoteSave lastPatch;
    editor::NoteEditorNotifier editor{{
        .api = [this]() -> core_bridge::CoreLibApi& { return core; },
        .clock = clock,
        .analytics = analytics,
        .lastSession = sessions,
        .explicitBlankSession = explicitBlank,
        .patchNoteList = [this](const notes::EditorNoteSave& save) { lastPatch = save; },
    }};

    EditorRig()
    {
        (void)app();
        // Completes at once: the core answers without waiting.
        (void)editor.loadNote(QStringLiteral("n1"));
    }
};

void BM_SaveOneMegabyteNote(benchmark::State& state)
{
    EditorRig rig;
    const QString base = oneMegabyteNote();
    const QString texts[2] = {base + u'a', base + u'b'};
    rig.editor.updateMeta(hundredKeys());
    int i = 0;
    for (auto _ : state) {
        rig.editor.updateContent(texts[i++ & 1]);
        (void)rig.editor.saveNow();
        QCoreApplication::processEvents();
    }
    if (rig.editor.state().saveStatus != editor::SaveStatus::saved) {
        state.SkipWithError("the save did not complete at once");
    }
}
BENCHMARK(BM_SaveOneMegabyteNote)->Unit(benchmark::kMillisecond);

void BM_KeystrokeDirtyTestOneMegabyteHundredKeys(benchmark::State& state)
{
    EditorRig rig;
    const QString base = oneMegabyteNote();
    const QString texts[2] = {base + u'a', base + u'b'};
    rig.editor.updateMeta(hundredKeys());
    (void)rig.editor.saveNow();
    int i = 0;
    for (auto _ : state) {
        rig.editor.updateContent(texts[i++ & 1]);
    }
}
BENCHMARK(BM_KeystrokeDirtyTestOneMegabyteHundredKeys)->Unit(benchmark::kMicrosecond);

// The reference: the same text encoded once.
void BM_ToUtf8OneMegabyteReference(benchmark::State& state)
{
    const QString text = oneMegabyteNote();
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.toUtf8());
    }
}
BENCHMARK(BM_ToUtf8OneMegabyteReference)->Unit(benchmark::kMillisecond);

} // namespace
