// The note list view holding 100,000 rows: painting the viewport, scrolling one page and
// appending one page of 50 rows (inserted and laid out). Each figure has a TitlesOnly twin: a
// plain QListView over a QStringListModel of the same titles, painting one line per row, as the
// floor a list of this length costs in the toolkit. The target is under 16 ms for each.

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

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

using namespace mirt::notes;
using mirt::core_bridge::CoreList;
using mirt::core_bridge::NoteItem;

// The listing stub, the titles model and the loops below share these two numbers, so the note list
// and its twin hold equally many rows after loading and grow by equal pages.
constexpr int kRows = 100'000;
constexpr int kPage = 50;
constexpr QSize kWindow(390, 800);

// Builds row i from its number alone, so the same index gives the same row on each run. The number
// is padded to twelve decimal digits in the id: row 50 ends in 000000000050, which keeps ids
// unique and equally long.
NoteItem rowAt(int i)
{
    // Built once and assigned to each row, so creating 100,000 rows does not build the tag strings
    // again each time.
    static const CoreList<QString> tags(
        std::vector<QString>{QStringLiteral("work/plan"), QStringLiteral("ideas")});
    NoteItem item;
    item.id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
    item.title = QStringLiteral("Note %1").arg(i);
    // Every third row carries markup and a longer text, so a painted screen mixes both kinds of
    // summary instead of repeating one cheap case.
    item.summary = i % 3 == 0 ? QStringLiteral("A <b>marked</b> summary of note %1 long enough "
                                               "to wrap onto the second line of the row")
                                    .arg(i)
                              : QStringLiteral("A summary of note %1").arg(i);
    item.updatedAt = QStringLiteral("2026-01-01T10:00:00Z");
    item.spaceId = QStringLiteral("s1");
    item.spaceName = QStringLiteral("Work");
    // Rows 0, 17, 34 and so on are pinned, which spreads pinned rows through the whole list.
    item.pinned = i % 17 == 0 ? 1 : 0;
    item.tags = tags;
    return item;
}

// Answers every listing at once with the next rows in order; the first call gives all
// 100,000, later calls one page each.
class BenchCore final : public mirt::core_bridge::CoreLibApi {
public:
    // The number of the next row to hand out; zero also marks that no listing has been made yet.
    int next = 0;

    QCoro::Task<mirt::core_bridge::NoteListOut>
    noteList(mirt::core_bridge::NoteListArgs) override
    {
        // The first listing returns rows 0 to 99,999 and leaves next at 100,000; the one after it
        // returns 100,000 to 100,049. The arguments are ignored, so a second refresh would also
        // get one page of 50 that carries on the numbering.
        const int count = next == 0 ? kRows : kPage;
        std::vector<NoteItem> rows;
        rows.reserve(static_cast<size_t>(count));
        for (int i = next; i < next + count; ++i) {
            rows.push_back(rowAt(i));
        }
        next += count;
        co_return mirt::core_bridge::NoteListOut{CoreList<NoteItem>(std::move(rows)), {}};
    }
};

class SilentAnalytics final : public mirt::analytics::AnalyticsService {
public:
    void trackFailure(const QString&, const QVariantMap&, const std::exception_ptr&,
                      const QString&) override
    {}
    void trackPageView(const QString&, const QString&) override {}
    void trackEvent(const QString&, const QVariantMap&) override {}
};

class SilentSource final : public mirt::platform::NotifierBase {};

QApplication& app()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static rather than locals of the first call.
    static int argc = 1;
    static char name[] = "notes_view_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        // The platform plugin is chosen while QApplication is constructed, so the variable has to
        // be set before that line. With offscreen no display is needed.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

void settle()
{
    // Handling one event can post others, so a single pass may leave work behind. The fixed count
    // also guarantees an end if something keeps posting.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

// The list view with its holders, loaded with 100,000 rows and laid out.
struct ViewHost {
    BenchCore core;
    SilentSource bootstrap;
    NoteListLinks links;
    mirt::spaces::FilterStateNotifier filter;
    SilentAnalytics analytics;
    // Optional, as is the view, because both are built in the constructor body: the notifier needs
    // the readiness link made first, and a widget may be created only once the application exists.
    // They stand below the members they are built from, so they would be destroyed before those.
    std::optional<NoteListNotifier> notes;
    OpenedNoteIdNotifier opened;
    SelectedNoteIdsNotifier selected;
    NoteSelectionModeNotifier selectionMode;
    NoteListSearchSessionNotifier session;
    NoteListSearchFocusRequestNotifier focusRequest;
    mirt::commands::CommandShortcutFocusScopeNotifier shortcutFocus;
    std::optional<NoteListView> view;

    ViewHost()
    {
        app();
        links.connectCoreReadiness(&bootstrap,
                                   [] { return NoteListLinks::CoreReadiness{true, {}}; });
        // These services must not lead to the recent opened notes holder: the callback for it ends
        // the process, so an unexpected request shows up at once instead of bending the figures.
        notes.emplace(NoteListNotifier::Services{
            links, filter, analytics,
            []() -> RecentOpenedNotesNotifier& { std::abort(); },
            [this]() -> mirt::core_bridge::CoreLibApi& { return core; }});
        view.emplace(NoteListView::Services{*notes, filter, opened, selected, selectionMode,
                                            session, focusRequest, shortcutFocus, analytics,
                                            [](const QString&) {}, [](const QString&) {}, {}});
        view->resize(kWindow);
        view->show();
        (void)notes->refresh(filter.state());
        settle();
        // Qt may put off laying out items until later; forcing it here keeps the first layout of
        // 100,000 rows out of the first timed pass.
        view->listView()->doItemsLayout();
        settle();
    }
};

ViewHost& viewHost()
{
    // Created on first use and never deleted, so the benchmarks share one loaded list and no
    // widget is torn down during static destruction. Rows added by the append benchmark therefore
    // stay in it for whatever runs afterwards.
    static ViewHost* host = new ViewHost;
    return *host;
}

// The reference: titles only.
struct TitlesHost {
    QStringListModel model;
    QListView view;
    int next = 0;

    TitlesHost()
    {
        app();
        QStringList titles;
        titles.reserve(kRows);
        // The member itself counts, so it stands at 100,000 after the loop and the append
        // benchmark goes on with unused titles.
        for (; next < kRows; ++next) {
            titles << QStringLiteral("Note %1").arg(next);
        }
        model.setStringList(titles);
        view.setModel(&model);
        view.setUniformItemSizes(false);
        // Makes the scroll bar count pixels, which scrollPage relies on when it adds the
        // viewport's height; counted in items, the same step would jump hundreds of rows.
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.resize(kWindow);
        view.show();
        settle();
        view.doItemsLayout();
        settle();
    }
};

TitlesHost& titlesHost()
{
    static TitlesHost* host = new TitlesHost;
    return *host;
}

void paint(QWidget* viewport, QImage& image)
{
    // Rendering into an image paints synchronously, so the cost falls inside the timed loop
    // instead of waiting for a paint event.
    QPainter painter(&image);
    viewport->render(&painter);
}

void scrollPage(QListView& list, QImage& image)
{
    QScrollBar* bar = list.verticalScrollBar();
    int value = bar->value() + list.viewport()->height();
    // Returns to the top before the last two screens. With a height of 800 and a maximum of 10,000
    // the limit is 8,400: a step to 8,400 is kept, the next one to 9,200 becomes 0.
    if (value > bar->maximum() - 2 * list.viewport()->height()) {
        value = 0;
    }
    bar->setValue(value);
    paint(list.viewport(), image);
}

void BM_PaintViewport(benchmark::State& state)
{
    ViewHost& host = viewHost();
    QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        paint(host.view->listView()->viewport(), image);
    }
    // Read after the timed loop; it shows how many rows the figure really stands for.
    state.counters["rows"] = static_cast<double>(host.notes->state().items.size());
}
BENCHMARK(BM_PaintViewport)->Unit(benchmark::kMillisecond);

void BM_PaintViewport_TitlesOnly(benchmark::State& state)
{
    TitlesHost& host = titlesHost();
    QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        paint(host.view.viewport(), image);
    }
}
BENCHMARK(BM_PaintViewport_TitlesOnly)->Unit(benchmark::kMillisecond);

void BM_ScrollPage(benchmark::State& state)
{
    ViewHost& host = viewHost();
    QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
    // Keep paging requests out of the figure: the list counts as complete here.
    for (auto _ : state) {
        scrollPage(*host.view->listView(), image);
    }
}
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMillisecond);

void BM_ScrollPage_TitlesOnly(benchmark::State& state)
{
    TitlesHost& host = titlesHost();
    QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        scrollPage(host.view, image);
    }
}
BENCHMARK(BM_ScrollPage_TitlesOnly)->Unit(benchmark::kMillisecond);

void BM_AppendPage(benchmark::State& state)
{
    ViewHost& host = viewHost();
    QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        (void)host.notes->loadNotes(host.filter.state(), std::nullopt);
        // Runs the layout inside the timed pass; left to Qt, it could be delayed beyond the
        // measurement.
        host.view->listView()->doItemsLayout();
        paint(host.view->listView()->viewport(), image);
    }
    state.counters["rows"] = static_cast<double>(host.notes->state().items.size());
}
BENCHMARK(BM_AppendPage)->Unit(benchmark::kMillisecond);

void BM_AppendPage_TitlesOnly(benchmark::State& state)
{
    TitlesHost& host = titlesHost();
    QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const int at = host.model.rowCount();
        // Inserts 50 empty rows at the end, which the loop then fills one by one, so the view is
        // told of one insertion and then of each changed title.
        host.model.insertRows(at, kPage);
        for (int i = 0; i < kPage; ++i) {
            host.model.setData(host.model.index(at + i), QStringLiteral("Note %1").arg(host.next++));
        }
        host.view.doItemsLayout();
        paint(host.view.viewport(), image);
    }
}
BENCHMARK(BM_AppendPage_TitlesOnly)->Unit(benchmark::kMillisecond);

} // namespace
