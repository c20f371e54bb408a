// The wide home layout with 100,000 notes in its list: one divider drag step (the list column
// one pixel wider or narrower) and one tick of the navigation slide, each laid out and the
// window painted. Each figure has a QSplitter twin holding the same widgets (navigation, the
// same note list, editor stand-in, preview stand-in) moved the same way, as what the toolkit's
// own splitter costs. The target is under 16 ms for each.

#include "analytics/analytics_service.h"
#include "commands/command_shortcut_focus_scope_notifier.h"
#include "core_bridge/core_lib_api.h"
#include "notes/note_list_notifier.h"
#include "notes/note_list_search_focus_request_notifier.h"
#include "notes/note_list_search_session_notifier.h"
#include "notes/note_list_view.h"
#include "notes/note_selection_mode_notifier.h"
#include "notes/opened_note_id_notifier.h"
#include "notes/selected_note_ids_notifier.h"
#include "platform/frame_scheduler.h"
#include "platform/in_memory_preferences_store.h"
#include "shell/desktop_layout_notifier.h"
#include "shell/home_wide_layout.h"
#include "ui_kit/desktop_panel_slide.h"
#include "ui_kit/desktop_split_divider.h"
#include "ui_kit/desktop_split_view.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

using namespace mirt::notes;
using mirt::core_bridge::CoreList;
using mirt::core_bridge::NoteItem;
using mirt::shell::HomeWideLayout;
using mirt::ui_kit::DesktopPanelSlide;

constexpr int kRows = 100'000;
constexpr QSize kWindow(1440, 900);
// Width of the open navigation in the QSplitter twin. With 800 for the middle and 360 for the
// preview it fills the window: 280 + 800 + 360 = 1440.
constexpr int kNavigationWidth = 280;

// Makes row i from its number alone, so each run lists the same notes. The number is padded to
// twelve digits in the id: row 42 ends in 000000000042, which keeps ids unique and equally long.
NoteItem benchRowAt(int i)
{
    // Built once and used for each row, so filling 100,000 rows doesn't build the two tag strings
    // again each time.
    static const CoreList<QString> tags(
        std::vector<QString>{QStringLiteral("work/plan"), QStringLiteral("ideas")});
    NoteItem item;
    item.id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
    item.title = QStringLiteral("Note %1").arg(i);
    item.summary = QStringLiteral("A summary of note %1").arg(i);
    item.updatedAt = QStringLiteral("2026-01-01T10:00:00Z");
    item.spaceId = QStringLiteral("s1");
    item.spaceName = QStringLiteral("Work");
    item.tags = tags;
    return item;
}

// Answers the first listing with all 100,000 rows.
class BenchCore final : public mirt::core_bridge::CoreLibApi {
public:
    // Ignores its arguments, so any filter gets the same full list. The rows are built during the
    // call, which happens while ListHost is set up and not in a timed loop.
    QCoro::Task<mirt::core_bridge::NoteListOut> noteList(mirt::core_bridge::NoteListArgs) override
    {
        std::vector<NoteItem> rows;
        rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i)
            rows.push_back(benchRowAt(i));
        co_return mirt::core_bridge::NoteListOut{CoreList<NoteItem>(std::move(rows)), {}};
    }
};

// Does nothing with what it is told, so reporting adds no cost to the figures.
class SilentAnalytics final : public mirt::analytics::AnalyticsService {
public:
    void trackFailure(const QString&, const QVariantMap&, const std::exception_ptr&,
                      const QString&) override
    {}
    void trackPageView(const QString&, const QString&) override {}
    void trackEvent(const QString&, const QVariantMap&) override {}
};

// Stands in for the source of core readiness and never announces a change itself. The readiness
// callback in ListHost answers ready from the start.
class SilentSource final : public mirt::platform::NotifierBase {};

// Creates the application on first use and returns the same one afterwards. It has to exist before
// any widget is made, which is why ListHost calls it first.
QApplication& app()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // static and not locals of the call.
    static int argc = 1;
    static char name[] = "shell_wide_layout_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        // Set before the constructor in the next statement, which reads it to choose the platform.
        // It replaces a value the caller may have set.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// Handling an event can post further ones, so the queue is worked through several times. The fixed
// number of rounds ends even if a widget keeps posting.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A note list view with its holders, loaded with 100,000 rows.
struct ListHost {
    BenchCore core;
    SilentSource bootstrap;
    NoteListLinks links;
    mirt::spaces::FilterStateNotifier filter;
    SilentAnalytics analytics;
    // Optional because it can only be built in the constructor's body, after the application
    // exists and the links are connected. It refers to links, filter and analytics, which are
    // declared above it and so are destroyed after it.
    std::optional<NoteListNotifier> notes;
    OpenedNoteIdNotifier opened;
    SelectedNoteIdsNotifier selected;
    NoteSelectionModeNotifier selectionMode;
    NoteListSearchSessionNotifier session;
    NoteListSearchFocusRequestNotifier focusRequest;
    mirt::commands::CommandShortcutFocusScopeNotifier shortcutFocus;

    ListHost()
    {
        app();
        links.connectCoreReadiness(&bootstrap, [] { return NoteListLinks::CoreReadiness{true, {}}; });
        // One callback captures this, so a ListHost must stay at its address. The recent notes
        // callback aborts: this setup has no such notifier to return, and a call for it would end
        // the run.
        notes.emplace(NoteListNotifier::Services{
            links, filter, analytics, []() -> RecentOpenedNotesNotifier& { std::abort(); },
            [this]() -> mirt::core_bridge::CoreLibApi& { return core; }});
        (void)notes->refresh(filter.state());
        // The task from refresh() is dropped, so pending events are handled here before a view is
        // made from the list.
        settle();
    }

    // A view of the loaded list; the caller's layout owns it.
    NoteListView* makeView()
    {
        return new NoteListView(NoteListView::Services{*notes, filter, opened, selected,
                                                       selectionMode, session, focusRequest,
                                                       shortcutFocus, analytics,
                                                       [](const QString&) {}, [](const QString&) {}, {}});
    }
};

// Shared by both hosts, so the 100,000 rows are loaded once. It is never deleted, which keeps the
// notifiers alive for the views that refer to them.
ListHost& listHost()
{
    static ListHost* host = new ListHost;
    return *host;
}

// The label has no parent yet. The caller has to pass it to a layout or splitter that takes it
// over.
QLabel* standIn(const QString& text)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The wide layout at 1440 with navigation and preview open, the slide finished.
struct WideHost {
    mirt::platform::InMemoryPreferencesStore store;
    std::optional<mirt::shell::DesktopLayoutNotifier> layout;
    std::optional<HomeWideLayout> view;
    // The slide's clock, in milliseconds. Time passes for the slide only when a benchmark adds to
    // it, so progress per tick doesn't depend on the speed of the machine.
    qint64 now = 0;

    WideHost()
    {
        // Comes first because it creates the application, which the widgets built below need.
        ListHost& list = listHost();
        mirt::shell::DesktopLayoutNotifier::resetBootstrapForTesting();
        layout.emplace(store);
        layout->setNavigationOpen(true);
        layout->setPreviewOpen(true);
        view.emplace(*layout, standIn(QStringLiteral("Navigation")), list.makeView());
        // The lambda reads now through this, so the host must not be moved or destroyed while the
        // view lives. wideHost() keeps it on the heap for that.
        view->navigationSlide()->setClock([this] { return now; });
        view->resize(kWindow);
        view->show();
        settle();
        view->frameScheduler()->flush();
        // Moves the clock by a whole slide in one step, so the advance() that follows finishes the
        // opening slide without any waiting.
        now += DesktopPanelSlide::kDurationMs;
        view->navigationSlide()->advance();
        settle();
    }
};

// BM_DragStep and BM_SlideTick share this window, so whatever one leaves behind, such as a column
// width, is the starting point of the other.
WideHost& wideHost()
{
    static WideHost* host = new WideHost;
    return *host;
}

// QSplitter's twin: navigation | (list | editor) | preview.
struct SplitterHost {
    QSplitter outer;
    // Created without a parent. outer.addWidget(inner) takes it over, so it is deleted with the
    // outer splitter.
    QSplitter* inner = new QSplitter;

    SplitterHost()
    {
        outer.addWidget(standIn(QStringLiteral("Navigation")));
        inner->addWidget(listHost().makeView());
        inner->addWidget(standIn(QStringLiteral("Editor")));
        outer.addWidget(inner);
        outer.addWidget(standIn(QStringLiteral("Preview")));
        outer.setSizes({kNavigationWidth, 800, 360});
        // Splits the 800 of the middle pane into 240 for the list and 560 for the editor.
        inner->setSizes({240, 560});
        outer.resize(kWindow);
        outer.show();
        settle();
    }
};

SplitterHost& splitterHost()
{
    static SplitterHost* host = new SplitterHost;
    return *host;
}

// Draws the window with all its children and not just the changed part, so a step is charged for a
// full repaint. The caller's image is reused from step to step.
void paintWindow(QWidget* window, QImage& image)
{
    QPainter painter(&image);
    window->render(&painter);
}

void sendMouse(QWidget* target, QEvent::Type type, QPointF local)
{
    // Qt reports the buttons still held after the event: none once the left button is released,
    // the left one during press and move.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void BM_DragStep(benchmark::State& state)
{
    WideHost& host = wideHost();
    QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
    mirt::ui_kit::DesktopSplitDivider* divider = host.view->workspaceSplit()->dividers().first();
    const QPointF grip(divider->width() / 2.0, 100);
    // A move only counts as a drag after a press, so this stays outside the loop. The release
    // after the loop ends the drag before the shared window is used again.
    sendMouse(divider, QEvent::MouseButtonPress, grip);
    int step = 0;
    for (auto _ : state) {
        // Back and forth over 100 px, one pixel per step.
        const int offset = (step / 100) % 2 == 0 ? step % 100 : 100 - step % 100;
        ++step;
        sendMouse(divider, QEvent::MouseMove, grip + QPointF(offset, 0));
        paintWindow(&*host.view, image);
    }
    sendMouse(divider, QEvent::MouseButtonRelease, grip);
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

void BM_DragStep_QSplitter(benchmark::State& state)
{
    SplitterHost& host = splitterHost();
    QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        // Climbs and falls in a triangle with a period of 200 steps: step 99 gives 99, step 100
        // gives 100, step 101 gives 99, step 199 gives 1 and step 200 is back at 0. The offset
        // never jumps by more than one pixel.
        const int offset = (step / 100) % 2 == 0 ? step % 100 : 100 - step % 100;
        ++step;
        host.inner->setSizes({240 + offset, 800 - offset});
        paintWindow(&host.outer, image);
    }
}
BENCHMARK(BM_DragStep_QSplitter)->Unit(benchmark::kMillisecond);

void BM_SlideTick(benchmark::State& state)
{
    WideHost& host = wideHost();
    QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
    DesktopPanelSlide* slide = host.view->navigationSlide();
    for (auto _ : state) {
        // A finished slide is started over from the beginning, so each pass has a moving frame to
        // lay out and paint. The restart falls into the timed pass.
        if (!slide->isAnimating()) {
            slide->reset();
            slide->forward();
        }
        // The clock has to move before advance(), which takes its time from it. Otherwise the
        // slide would stay where it is.
        host.now += DesktopPanelSlide::kTickMs;
        slide->advance();
        paintWindow(&*host.view, image);
    }
}
BENCHMARK(BM_SlideTick)->Unit(benchmark::kMillisecond);

void BM_SlideTick_QSplitter(benchmark::State& state)
{
    SplitterHost& host = splitterHost();
    QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
    int tick = 0;
    for (auto _ : state) {
        // Cycles through 14 positions, from zero to 13 tick lengths, and then starts again. The
        // cast to double keeps the division from cutting the fraction to zero.
        const double t = double(tick++ % 14) * DesktopPanelSlide::kTickMs / DesktopPanelSlide::kDurationMs;
        const int navigation = int(DesktopPanelSlide::curve(t) * kNavigationWidth);
        // The middle pane gives up what the navigation gains and the preview keeps its 360. At a
        // curve value of 0.5 that is 140 + 940 + 360 = 1440.
        host.outer.setSizes({navigation, 1080 - navigation, 360});
        paintWindow(&host.outer, image);
    }
}
BENCHMARK(BM_SlideTick_QSplitter)->Unit(benchmark::kMillisecond);

} // namespace
