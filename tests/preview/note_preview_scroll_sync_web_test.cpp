// The editor and the live preview panel side by side, both real, over the real core and the
// real preview page (needs an X server): scrolling the editor moves the preview, scrolling the
// preview moves the editor, edges travel both ways, and neither side's movement comes back
// from the other (the page calls and editor requests over a scripted scroll stay bounded, and
// each side ends where its own scroll left it).
//
// With MIRT_PREVIEW_SHOT_DIR set, the pair is saved there after each direction.

#include "../core_bridge/await_task.h"

#include "core_bridge/core_lib.h"
#include "editor/editor_state_notifier.h"
#include "editor/note_editor_body_code_editor.h"
#include "editor/note_editor_content.h"
#include "editor/note_editor_content_controller.h"
#include "editor/note_editor_content_editing_model.h"
#include "editor/note_editor_notifier.h"
#include "editor/note_editor_providers.h"
#include "editor/preview_sync/editor_preview_sync_u16_top_notifier.h"
#include "editor/preview_sync/editor_viewport_sync_notifier.h"
#include "editor/preview_sync/preview_sync_providers.h"
#include "editor/preview_sync/preview_to_editor_scroll_notifier.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_field.h"
#include "editor_engine/model/text_selection.h"
#include "commands/code_line_editing_controller_adapter.h"
#include "editor_tools/note_editor_tool_set.h"
#include "notes/recent_notes_environment.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/platform_service_providers.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "preview/note_preview_live_updater.h"
#include "preview/note_preview_screen.h"
#include "preview/note_preview_scroll_sync.h"
#include "preview/preview_outline_notifier.h"
#include "preview/preview_page_scripts.h"
#include "preview/preview_web_page.h"
#include "preview/preview_web_profile.h"
#include "preview/vesko_scheme_environment.h"
#include "preview/web_view_pool.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace mirt;

namespace {

constexpr int kLoadTimeoutMs = 30'000;
// Scripted scrolls: steps of a wheel notch or two, with the pause of a user's hand between.
constexpr int kSteps = 12;
constexpr int kStepPauseMs = 60;
// After a scripted scroll: longer than every hold-back window and the page's settling.
constexpr int kSettleMs = 700;

core_bridge::CoreLib& core()
{
    return core_bridge::CoreLib::instance();
}

// Enough sections that both sides scroll a long way.
QString longNote()
{
    QString text = QStringLiteral("# Scroll sync\n\n");
    for (int i = 1; i <= 120; ++i) {
        text += QStringLiteral("## Section %1\n\nSection %1 has a paragraph of ordinary prose that "
                               "runs over a line or two in both the editor and the preview.\n\n"
                               "- first point of %1\n- second point of %1\n\n")
                    .arg(i);
    }
    return text + QStringLiteral("The end.\n");
}

// Counts the host's calls that move the page, wrapping the page's own functions.
const char* const kCountPageCalls = R"(
(function () {
  if (window.__syncCalls) { return; }
  window.__syncCalls = { top: 0, edge: 0, source: 0 };
  function wrap(name, key) {
    var inner = window[name];
    window[name] = function () { window.__syncCalls[key] += 1; return inner.apply(this, arguments); };
  }
  wrap('veskoSetPreviewScrollFromSourceU16', 'top');
  wrap('syncPreviewScrollEdge', 'edge');
  wrap('syncPreviewScrollToSource', 'source');
})();
)";

} // namespace

class NotePreviewScrollSyncWebTest final : public QObject {
    Q_OBJECT

    QTemporaryDir m_documents;
    QTemporaryDir m_support;
    std::unique_ptr<platform::ProviderContainer> m_container;
    std::unique_ptr<editor::EditorStateNotifier> m_editorState;
    std::unique_ptr<QWidget> m_window;
    editor::NoteEditorContent* m_editor = nullptr;
    preview::NotePreviewScreen* m_preview = nullptr;
    int m_requests = 0;
    int m_topPublications = 0;

    QScrollBar* editorBar() const { return m_editor->body()->editor()->field()->verticalScrollBar(); }

    QVariant evaluate(const QString& script) const
    {
        return testing::await(preview::PreviewPageScripts::evaluate(m_preview->controller(), script));
    }
    double pageTop() const { return evaluate(QStringLiteral("window.scrollY")).toDouble(); }
    double pageMaxTop() const
    {
        return evaluate(QStringLiteral("(document.documentElement ? "
                                       "document.documentElement.scrollHeight - window.innerHeight : 0)"))
            .toDouble();
    }
    int pageCalls() const
    {
        const QVariantMap calls = evaluate(QStringLiteral("window.__syncCalls")).toMap();
        return calls.value(QStringLiteral("top")).toInt() + calls.value(QStringLiteral("edge")).toInt() +
               calls.value(QStringLiteral("source")).toInt();
    }
    // Scrolls the page as a user would (not through the host's programmatic scroll).
    void scrollPageTo(double top) const
    {
        (void)evaluate(QStringLiteral("window.scrollTo({top: %1, behavior: 'auto'}); 0").arg(top));
    }

    void saveShot(const QString& name) const
    {
        const QString folder = qEnvironmentVariable("MIRT_PREVIEW_SHOT_DIR");
        if (!folder.isEmpty())
            QVERIFY(m_window->grab().save(QDir(folder).filePath(name)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_documents.isValid() && m_support.isValid());
        testing::await(core().init());
        testing::await(core().api().initLibrary(m_documents.path()));
        preview::VeskoSchemeEnvironment environment;
        environment.documentsRoot = [this] { return m_documents.path(); };
        preview::PreviewWebProfile::setSchemeEnvironment(environment);
    }

    void init()
    {
        m_container = std::make_unique<platform::ProviderContainer>();
        m_container->overrideWith(platform::preferencesStoreProvider, [](platform::ProviderContainer&) {
            return std::make_unique<platform::InMemoryPreferencesStore>();
        });
        const QString support = m_support.path();
        m_container->overrideWith(notes::recentNotesEnvironmentProvider, [support](platform::ProviderContainer&) {
            return std::make_unique<notes::RecentNotesEnvironment>(notes::RecentNotesEnvironment{
                .appSupportDirectory = [support] { return support; },
                .documentsRoot = [support] { return support; },
                .nowMs = {}});
        });
        const QString id = testing::await(core().api().noteCreate(core_bridge::NoteCreateArgs{
                                              .title = QString(),
                                              .content = longNote(),
                                              .spaceId = std::nullopt,
                                              .tags = {},
                                              .meta = QStringLiteral("{}"),
                                              .deviceName = QStringLiteral("seed")}))
                               .noteId;
        editor::NoteEditorNotifier& note = m_container->read(editor::noteEditorProvider);
        QVERIFY(testing::await(note.loadNote(id)));

        // The wide layout's pair: the editor on the left, the preview panel on the right.
        m_window = std::make_unique<QWidget>();
        m_window->resize(1400, 800);
        auto* row = new QHBoxLayout(m_window.get());
        row->setContentsMargins(0, 0, 0, 0);
        m_editorState = std::make_unique<editor::EditorStateNotifier>();
        m_editor = new editor::NoteEditorContent(
            editor::NoteEditorContent::Services{
                .container = *m_container,
                .clock = m_container->read(platform::clockProvider),
                .noteState = note,
                .core = &core().api(),
                .toolsFactory = editor_tools::NoteEditorToolSet::factory(),
                .isPreviewSyncEnabled = [] { return true; },
                .requestPreviewPanel = {},
                .openPreview = {},
                .openNoteRoute = {},
            },
            {.noteId = id, .editorStateProvider = m_editorState.get()}, m_window.get());
        notes::NotePreviewArgs args;
        args.content = note.state().content;
        args.noteId = id;
        args.isEditorAttached = true;
        preview::NotePreviewScreen::Services services{.container = *m_container};
        services.latestContentHash = [editor = QPointer(m_editor)]() -> std::optional<uint64_t> {
            return editor ? editor->analysedContentHash() : std::nullopt;
        };
        services.isDesktopPreviewOpen = [] { return true; };
        m_preview = new preview::NotePreviewScreen(std::move(args), std::move(services), m_window.get());
        row->addWidget(m_editor, 1);
        row->addWidget(m_preview, 1);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

        m_requests = 0;
        m_topPublications = 0;
        connect(&m_container->read(editor::previewToEditorScrollNotifierProvider),
                &platform::NotifierBase::changed, this, [this] { ++m_requests; });
        connect(&m_container->read(editor::editorPreviewSyncU16TopProvider), &platform::NotifierBase::changed,
                this, [this] { ++m_topPublications; });

        // The live shell loads, the first fragment fills it and the initial sync completes.
        QTRY_VERIFY_WITH_TIMEOUT(m_preview->controller() != nullptr && !m_preview->scrollSync().isPending() &&
                                     !m_preview->liveUpdater().isTimerRunning(),
                                 kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(pageMaxTop() > 2000, kLoadTimeoutMs);
        QVERIFY(editorBar()->maximum() > 2000);
        (void)evaluate(QString::fromUtf8(kCountPageCalls));
        QTest::qWait(kSettleMs);
    }

    void cleanup()
    {
        m_window.reset();
        m_editorState.reset();
        m_container.reset();
        preview::WebViewPool::instance().reset();
    }

    void scrollingTheEditorMovesThePreviewWithoutComingBack()
    {
        const int requestsBefore = m_requests;
        const int callsBefore = pageCalls();
        const int publicationsBefore = m_topPublications;
        const int step = editorBar()->maximum() / 3 / kSteps;
        double previousPageTop = pageTop();
        int pageMoves = 0;
        for (int i = 1; i <= kSteps; ++i) {
            editorBar()->setValue(i * step);
            QTest::qWait(kStepPauseMs);
            const double top = pageTop();
            pageMoves += top > previousPageTop ? 1 : 0;
            QVERIFY2(top >= previousPageTop, "the preview went back while the editor went on");
            previousPageTop = top;
        }
        QTest::qWait(kSettleMs);
        saveShot(QStringLiteral("scroll_sync_editor_to_preview.png"));

        // The preview followed, during the scroll rather than once at the end.
        QVERIFY2(pageTop() > 500, qPrintable(QString::number(pageTop())));
        QVERIFY2(pageMoves >= 2, qPrintable(QString::number(pageMoves)));
        // The editor stays where the user put it: the preview asked nothing of it.
        QCOMPARE(editorBar()->value(), kSteps * step);
        QCOMPARE(m_requests - requestsBefore, 0);
        // At most one publication and one page call per step (and the closing publication).
        const int publications = m_topPublications - publicationsBefore;
        const int calls = pageCalls() - callsBefore;
        QVERIFY2(publications <= kSteps + 1, qPrintable(QString::number(publications)));
        QVERIFY2(calls <= kSteps + 2, qPrintable(QString::number(calls)));
    }

    void scrollingThePreviewMovesTheEditorWithoutComingBack()
    {
        const int requestsBefore = m_requests;
        const int callsBefore = pageCalls();
        const double step = pageMaxTop() / 3 / kSteps;
        int previousEditorTop = editorBar()->value();
        int editorMoves = 0;
        for (int i = 1; i <= kSteps; ++i) {
            scrollPageTo(i * step);
            QTest::qWait(kStepPauseMs);
            const int top = editorBar()->value();
            editorMoves += top > previousEditorTop ? 1 : 0;
            QVERIFY2(top >= previousEditorTop, "the editor went back while the preview went on");
            previousEditorTop = top;
        }
        QTest::qWait(kSettleMs);
        saveShot(QStringLiteral("scroll_sync_preview_to_editor.png"));

        QVERIFY2(editorBar()->value() > 300, qPrintable(QString::number(editorBar()->value())));
        QVERIFY2(editorMoves >= 2, qPrintable(QString::number(editorMoves)));
        // The page stays about where the user put it. The editor's hold-back after a request is
        // a time window, so on a loaded machine a late frame can let one position come back;
        // it is not answered again, so the calls stay a few.
        const int calls = pageCalls() - callsBefore;
        QVERIFY2(calls <= kSteps / 4, qPrintable(QString::number(calls)));
        QVERIFY2(qAbs(pageTop() - kSteps * step) <= 100, qPrintable(QString::number(pageTop())));
        // One request per reported position at most.
        const int requests = m_requests - requestsBefore;
        QVERIFY2(requests >= 2 && requests <= kSteps, qPrintable(QString::number(requests)));
    }

    void anOutlineTapTakesTheEditorToTheHeading()
    {
        const QString text = longNote();
        const int heading = int(text.indexOf(QStringLiteral("## Section 40\n")));
        const int next = int(text.indexOf(QStringLiteral("## Section 41\n")));
        QTRY_VERIFY(m_preview->outline().state().items.size() > 40);
        m_preview->handleOutlineItemTap(40); // "Section 40"; 0 is the title
        const auto editorTop = [this] {
            return m_editor->controller().editing().readViewportTopUtf16Offset().value_or(-1);
        };
        QTRY_VERIFY_WITH_TIMEOUT(editorTop() >= heading - 8 && editorTop() < next, 5000);
        QTest::qWait(kSettleMs);
        QVERIFY2(editorTop() >= heading - 8 && editorTop() < next, qPrintable(QString::number(editorTop())));
        // And the preview stays at the heading: the editor's move comes back as nothing.
        const double headingTop =
            evaluate(QStringLiteral("Array.prototype.filter.call(document.querySelectorAll('#preview-root h2'),"
                                    " function (h) { return h.textContent === 'Section 40'; })[0]"
                                    ".getBoundingClientRect().top"))
                .toDouble();
        QVERIFY2(headingTop >= -40 && headingTop <= 80, qPrintable(QString::number(headingTop)));
    }

    void anEditReplacesOnlyTheChangedBlockAndShiftsTheRest()
    {
        (void)evaluate(QStringLiteral(
            "Array.prototype.forEach.call(document.getElementById('preview-root').childNodes,"
            " function (n) { n.__kept = true; }); 0"));
        const QString marker = QStringLiteral("Section 60 has");
        const int at = int(longNote().indexOf(marker)) + marker.size() - 3;
        m_editor->controller().editing().contentAdapter().setSelection(engine::TextSelection::collapsed(at));
        engine::CodeField* field = m_editor->body()->editor()->field();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("now "));
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(QStringLiteral("document.getElementById('preview-root').textContent"))
                                     .toString()
                                     .contains(QStringLiteral("Section 60 now has")),
                                 10000);
        const int replaced = evaluate(QStringLiteral(
                                          "Array.prototype.filter.call(document.getElementById('preview-root')"
                                          ".childNodes, function (n) { return !n.__kept; }).length"))
                                 .toInt();
        QCOMPARE(replaced, 1);
        // The blocks after the edit kept their nodes and took their new source positions.
        const QString text = m_container->read(editor::noteEditorProvider).state().content;
        const int heading = int(text.indexOf(QStringLiteral("## Section 61\n")));
        const QVariant start = evaluate(QStringLiteral(
            "Array.prototype.filter.call(document.querySelectorAll('#preview-root h2'),"
            " function (h) { return h.textContent === 'Section 61'; })[0].getAttribute('data-u16-start')"));
        QCOMPARE(start.toString().toInt(), heading);
    }

    void edgesTravelBothWays()
    {
        // The editor to its end (its extent grows as lines are laid out): the page to its end.
        QTRY_VERIFY_WITH_TIMEOUT(
            (editorBar()->setValue(editorBar()->maximum()), editorBar()->value() == editorBar()->maximum()), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(pageTop() >= pageMaxTop() - 1, 5000);
        QTest::qWait(kSettleMs);
        QCOMPARE(editorBar()->value(), editorBar()->maximum());
        // The page to its top: the editor to its top.
        scrollPageTo(0);
        QTRY_COMPARE_WITH_TIMEOUT(editorBar()->value(), 0, 5000);
        QTest::qWait(kSettleMs);
        QCOMPARE(pageTop(), 0.0);
    }
};

int main(int argc, char** argv)
{
    mirt::preview::PreviewWebProfile::registerSchemeIfNeeded();
    QApplication app(argc, argv);
    NotePreviewScrollSyncWebTest test;
    const int result = QTest::qExec(&test, argc, argv);
    mirt::preview::WebViewPool::instance().reset();
    return result;
}
#include "note_preview_scroll_sync_web_test.moc"
