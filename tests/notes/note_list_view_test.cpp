// The note list view in a bare host against a fake core: entries and rows, search typing,
// panels, filter changes, paging and opening a note.

#include "../shell_services/task_runner.h"
#include "../ui_kit/qtest_registry.h"
#include "commands/app_command_palette_bus.h"
#include "commands/app_command_palette_lifecycle.h"
#include "commands/command_shortcut_focus_scope_notifier.h"
#include "notes/note_list_commands.h"
#include "fake_note_core.h"
#include "notes/editor_note_save.h"
#include "notes/note_list_item_delegate.h"
#include "notes/note_list_model.h"
#include "notes/note_list_pull_refresh.h"
#include "notes/note_list_row_layout.h"
#include "notes/note_list_search_field.h"
#include "notes/note_list_search_focus_request_notifier.h"
#include "notes/note_list_search_session_notifier.h"
#include "notes/note_list_view.h"
#include "notes/note_selection_mode_notifier.h"
#include "notes/opened_note_id_notifier.h"
#include "notes/selected_note_ids_notifier.h"
#include "note_list_view_host.h"
#include "recent_notes_fixture.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_theme_apply.h"
#include "ui_kit/toast_layer.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace mirt::notes;
using mirt::core_bridge::CoreList;
using mirt::core_bridge::NoteItem;
using mirt::spaces::FilterState;
using mirt::spaces::FilterStateNotifier;
using mirt::testing::FakeNoteCore;
using mirt::testing::RecentNotesFolders;
using mirt::testing::rowsOf;
using mirt::testing::runTask;

namespace {

using mirt::testing::ListHost;
using mirt::testing::settle;
using mirt::testing::taggedNote;

// Each case builds its own host, sets up what the fake core will answer, acts through the view,
// its holders or input events, and checks what was asked and what is shown. Cases that need
// painting, focus or real row positions show the window first; the others leave it hidden, so that
// the list asks for no page by itself.
class NoteListViewTest final : public QObject {
    Q_OBJECT

private slots:
    void entriesAddLoadingAndEndRows()
    {
        // The window stays hidden, because a shown list this short would ask for its next page at
        // once and the state before that could not be seen.
        ListHost host(390);
        host.load(rowsOf(QStringLiteral("n"), 3));
        NoteListModel& model = *host.view->model();
        // A short page does not complete the list: the next page may still hold rows.
        QCOMPARE(model.rowCount(), 3);
        // An empty page is what completes the list. The three notes stay at rows 0 to 2 and the
        // end entry becomes row 3, so the row count goes from 3 to 4.
        host.core.pages.push_back({});
        runTask(host.notes->loadNotes(host.filter.state(), std::nullopt));
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.kindAt(3), NoteListModel::EntryKind::end);
        // The end entry is a row of the list, so the list stays on show and no panel replaces it.
        QCOMPARE(host.area(), host.view->listView());
    }

    // Indexes kept from an earlier state (a refresh replaced the pages): every lookup and the
    // delegate answer an empty row, and the view is asked to lay out again.
    void aStaleRowAnswersAnEmptyRow_data()
    {
        QTest::addColumn<int>("row");
        // After the replacement only rows 0 and 1 exist. The cases cover an invalid index, the
        // first row beyond the end, and a row that was valid under the earlier page.
        QTest::newRow("no index") << -1;
        QTest::newRow("just past the rows") << 2;
        QTest::newRow("a row of the replaced page") << 6;
    }
    void aStaleRowAnswersAnEmptyRow()
    {
        QFETCH(int, row);
        ListHost host(390);
        host.load(rowsOf(QStringLiteral("n"), 8));
        NoteListModel& model = *host.view->model();
        // Taken while the list still has eight rows. A plain QModelIndex is not updated by the
        // model, so it goes on naming the old row after the next load.
        const QModelIndex index = row < 0 ? QModelIndex() : model.index(row);
        // "n6" is selected, so a flag looked up from the old page would come out as true at row 6.
        host.selected.replace({QStringLiteral("n0"), QStringLiteral("n6")});
        host.load(rowsOf(QStringLiteral("x"), 2));
        QCOMPARE(model.rowCount(), 2);

        QCOMPARE(model.kindAt(row), NoteListModel::EntryKind::none);
        QVERIFY(model.noteAt(row).id.isEmpty());
        QCOMPARE(model.flagsAt(row).selected, false);
        QVERIFY(!model.data(index, Qt::DisplayRole).isValid());
        auto* delegate = host.view->findChild<NoteListItemDelegate*>();
        QStyleOptionViewItem option;
        // The rectangle has a real size, so an empty picture below means that the delegate chose
        // to draw nothing, not that it had no room.
        option.rect = QRect(0, 0, 390, 60);
        QCOMPARE(delegate->sizeHint(option, index).height(), 0);
        QSignalSpy relayout(delegate, &QAbstractItemDelegate::sizeHintChanged);
        QImage canvas(390, 60, QImage::Format_ARGB32);
        // Starts out transparent, so anything drawn over the centre would leave a non-zero alpha
        // at the pixel read below.
        canvas.fill(Qt::transparent);
        {
            // Lives in its own block so that painting has ended before the picture is read.
            QPainter painter(&canvas);
            delegate->paint(&painter, option, index);
        }
        QCOMPARE(canvas.pixelColor(195, 30).alpha(), 0);
        // Polls, so the signal may come during the paint or from the event loop afterwards.
        QTRY_VERIFY(!relayout.isEmpty());
    }

    // A list that ends within the view asks for the next page at once, so it learns it is
    // complete and shows its end row, after the first load and after every refresh.
    void aShortListShowsItsEndAfterEveryRefresh_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("complete");
        // Three or two rows end inside a 500 pixel window, so the view asks again and learns that
        // the list is complete. Sixty rows run past it, so no second page is asked for and no end
        // row appears.
        QTest::newRow("a few notes") << 3 << QString() << true;
        QTest::newRow("a few hits") << 2 << QStringLiteral("word") << true;
        QTest::newRow("more than the view holds") << 60 << QString() << false;
    }
    void aShortListShowsItsEndAfterEveryRefresh()
    {
        QFETCH(int, count);
        QFETCH(QString, query);
        QFETCH(bool, complete);
        ListHost host(390, 500);
        // Shown before anything loads, since whether the rows fill the view can only be judged in
        // a laid-out window.
        host.show();
        NoteListModel& model = *host.view->model();
        const auto endShown = [&] {
            // The count is checked first, so an empty list never asks for the kind of row -1.
            return model.rowCount() > 0 &&
                   model.kindAt(model.rowCount() - 1) == NoteListModel::EntryKind::end;
        };
        for (const char* round : {"first load", "pull refresh"}) {
            // One page per round. The follow-up request of a short list finds nothing queued and
            // gets an empty page, which completes the list.
            host.core.pages.push_back(rowsOf(QStringLiteral("n"), count));
            // string_view compares the characters; comparing the two pointers would depend on how
            // the literals are stored.
            if (round == std::string_view("pull refresh")) {
                runTask(host.view->handleNoteListPullRefresh());
            } else if (query.isEmpty()) {
                runTask(host.notes->refresh(host.filter.state()));
            } else {
                host.view->searchField()->setText(query);
                // Applies the text at once, without waiting for the debounce.
                host.view->flushSearchDebounce();
            }
            settle();
            QVERIFY2(host.notes->state().isLoadCompleted == complete, round);
            QVERIFY2(endShown() == complete, round);
            // noteCount() leaves the end row out: three notes give a count of 3, although the
            // model then has four rows.
            QCOMPARE(model.noteCount(), count);
            // The last call is the follow-up request for a short list and the refresh itself for
            // the long one. Both must carry the query, also after a pull refresh.
            QCOMPARE(host.core.calls.back().query,
                     query.isEmpty() ? std::nullopt : std::optional<QString>(query));
        }
    }

    void rowHeightsAreMeasuredWhenPaintedAndOnlyOnce()
    {
        ListHost host(390, 300);
        host.load(rowsOf(QStringLiteral("n"), 500));
        auto* delegate = host.view->findChild<NoteListItemDelegate*>();
        // All 500 rows are loaded, yet none is measured, because nothing has been painted so far.
        QCOMPARE(delegate->measureCount(), 0);
        host.show();
        host.window.grab();
        settle();
        const int painted = delegate->measureCount();
        QVERIFY(painted > 0);
        // A 300 pixel window shows only a few of the 500 rows; a count near 500 would mean that
        // the layout measures everything up front.
        QVERIFY2(painted < 50, "only the rows on screen are measured");
        host.window.grab();
        settle();
        // The second paint finds every height it needs already stored.
        QCOMPARE(delegate->measureCount(), painted);
        // The measured height is the one the view lays out.
        QStyleOptionViewItem option;
        // The width must be the row's own, because the height depends on how the text wraps in it.
        // The height is left at 0, as it is the delegate's answer.
        option.rect = QRect(0, 0, host.rowRect(0).width(), 0);
        QCOMPARE(delegate->sizeHint(option, host.view->model()->index(0)).height(),
                 host.rowRect(0).height());
    }

    void aPatchedRowIsMeasuredAgainAndTheOthersKeepTheirHeights()
    {
        ListHost host(390, 300);
        host.load(rowsOf(QStringLiteral("n"), 200));
        auto* delegate = host.view->findChild<NoteListItemDelegate*>();
        host.show();
        host.window.grab();
        settle();
        const auto patch = [&](int row) {
            // A copy, since the patch below changes the list it was read from. It also supplies
            // every field that is to stay the same, above all the update time.
            const NoteItem before = host.notes->state().items.at(row);
            host.notes->patchOrUpsertFromEditor(EditorNoteSave{
                .noteId = before.id,
                .title = before.title,
                .summary = QStringLiteral("A first line of summary\nand a second one below it"),
                .spaceId = before.spaceId,
                .spaceName = before.spaceName,
                .tags = {},
                .createdAt = before.createdAt,
                .updatedAt = before.updatedAt});
            // The other checks address the note by its row, so the patch must not have moved it.
            QCOMPARE(host.notes->state().items.at(row).id, before.id);
        };
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, host.rowRect(0).width(), 0);
        const auto hint = [&](int row) {
            return delegate->sizeHint(option, host.view->model()->index(row)).height();
        };
        // A row far below the viewport: its answer follows the new content before any paint.
        const int farBefore = hint(150);
        patch(150);
        QVERIFY2(hint(150) > farBefore, "the longer summary takes more room");

        // A painted row is measured again and laid out at its new height.
        const int shortHeight = host.rowRect(2).height();
        const int painted = delegate->measureCount();
        patch(2);
        settle();
        host.window.grab();
        settle();
        // The first paint measures the new content and the settle lays the list out again; this
        // second one paints the rows in their new places.
        host.window.grab();
        settle();
        QVERIFY(host.rowRect(2).height() > shortHeight);
        QCOMPARE(hint(2), host.rowRect(2).height());
        const int afterPatch = delegate->measureCount();
        // Exactly one more: row 2 was measured again, while the rows pushed down by it kept their
        // stored heights.
        QCOMPARE(afterPatch, painted + 1);
        host.window.grab();
        settle();
        QCOMPARE(delegate->measureCount(), afterPatch);
    }

    void chipTapTogglesTheTagAndLabelTapSetsTheSpace()
    {
        ListHost host(390);
        // Four tags, one more than a row shows as chips, so the row also gets its "more" mark.
        host.load({taggedNote(QStringLiteral("a"), {QStringLiteral("work/plan"),
                                                    QStringLiteral("b"), QStringLiteral("c"),
                                                    QStringLiteral("d")})});
        host.show();
        const QRect row = host.rowRect(0);
        const NoteItem& item = host.view->model()->noteAt(0);
        // Rebuilds the row's layout from the same note, flags, width and theme as the list uses,
        // to find where the chip and the space label are drawn.
        const NoteListRowLayout layout(
            NoteListRowContent::build(item, host.view->model()->flagsAt(0)), row.width(), false,
            mirt::ui_kit::AppThemeNotifier::of(host.view->listView()));
        QPointF chip;
        QPointF space;
        int chips = 0;
        bool more = false;
        for (const auto& meta : layout.metaItems()) {
            if (meta.kind == NoteListRowLayout::MetaKind::chip) {
                if (meta.chipIndex == 0) {
                    chip = meta.rect.center();
                }
                ++chips;
            }
            more = more || meta.kind == NoteListRowLayout::MetaKind::more;
            if (meta.kind == NoteListRowLayout::MetaKind::space) {
                space = meta.rect.center();
            }
        }
        QCOMPARE(chips, 3);
        QVERIFY(more);
        auto* viewport = host.view->listView()->viewport();
        // The layout's rectangles count from the row's corner, so the row's position in the
        // viewport is added to reach the point to click.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, row.topLeft() + chip.toPoint());
        QCOMPARE(host.filter.state().tagFullPath, std::optional<QString>(QStringLiteral("work/plan")));
        // The chip takes the click for itself; the row underneath must not open.
        QVERIFY(!host.opened.state().has_value());
        // The same chip again: its tag is the active filter now, so this click clears it.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, row.topLeft() + chip.toPoint());
        QVERIFY(!host.filter.state().tagFullPath.has_value());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, row.topLeft() + space.toPoint());
        QCOMPARE(host.filter.state().spaceId, std::optional<QString>(QStringLiteral("s1")));
        QVERIFY2(!host.opened.state().has_value(), "the label is no row tap");
    }

    void typingRefreshesOnceAfterTheDebounce()
    {
        ListHost host(390);
        host.load(rowsOf(QStringLiteral("n"), 2));
        const qsizetype before = host.callCount();
        // Four separate changes to the text, which have to end in a single request.
        host.type(QStringLiteral("abcd"));
        QVERIFY(host.view->isSearchDebouncePending());
        // Nothing is asked while the debounce is still pending.
        QCOMPARE(host.callCount(), before);
        host.view->flushSearchDebounce();
        settle();
        QCOMPARE(host.callCount(), before + 1);
        // With a query the core is asked through its search operation, not the plain listing.
        QCOMPARE(host.core.calls.back().operation, QStringLiteral("search"));
        QCOMPARE(host.core.calls.back().query, std::optional<QString>(QStringLiteral("abcd")));
        QVERIFY(host.view->searchField()->isClearButtonVisible());
    }

    void onlySpacesApplyNothingAndSpacesAroundAreTrimmed()
    {
        ListHost host(390);
        host.load(rowsOf(QStringLiteral("n"), 2));
        const qsizetype before = host.callCount();
        // Trimmed, this leaves no text, so there is no query to apply and no request to make.
        host.type(QStringLiteral("   "));
        host.view->flushSearchDebounce();
        settle();
        QCOMPARE(host.callCount(), before);
        // The button follows the trimmed text as well: three spaces do not count as something to
        // clear.
        QVERIFY(!host.view->searchField()->isClearButtonVisible());
        host.view->searchField()->setText(QStringLiteral("  word  "));
        host.view->flushSearchDebounce();
        settle();
        // Only the spaces at both ends go, and the core receives the same trimmed text as the view
        // reports.
        QCOMPARE(host.view->appliedSearchQuery(), QStringLiteral("word"));
        QCOMPARE(host.core.calls.back().query, std::optional<QString>(QStringLiteral("word")));
        QVERIFY(host.view->searchField()->isClearButtonVisible());
    }

    void searchFieldRefusesLineBreaksAndLongText()
    {
        ListHost host(390);
        // The break turns into a space and is not simply dropped, so the two words stay apart.
        host.view->searchField()->setText(QStringLiteral("one\ntwo"));
        QCOMPARE(host.view->searchField()->text(), QStringLiteral("one two"));
        // Text over the limit is cut to kMaxLength and the rest is kept; the field does not turn
        // the whole text down.
        host.view->searchField()->setText(QString(80, QLatin1Char('x')));
        QCOMPARE(host.view->searchField()->text().size(), NoteListSearchField::kMaxLength);
        QCOMPARE(host.view->searchField()->placeholderText(), QStringLiteral("Search notes..."));
    }

    void emptyPanelsFollowTheFilterAndSearch()
    {
        ListHost host(390);
        host.load({});
        QCOMPARE(host.emptyTitle(), QStringLiteral("No notes"));
        // The list is just as empty as before; the applied query alone changes the title.
        host.view->searchField()->setText(QStringLiteral("zzz"));
        host.view->flushSearchDebounce();
        settle();
        QCOMPARE(host.emptyTitle(), QStringLiteral("No notes found"));
        // Once a filter is chosen the title names that filter, although a search was active just
        // before.
        host.filter.setFilter(QStringLiteral("inbox"));
        settle();
        QCOMPARE(host.emptyTitle(), QStringLiteral("Inbox is empty"));
        host.filter.setFilter(QStringLiteral("trash"));
        settle();
        QCOMPARE(host.emptyTitle(), QStringLiteral("Trash is empty"));
    }

    void errorPanelRetryRefreshes()
    {
        ListHost host(390);
        // With the listing failing, the refresh has to end in the error panel and not in one of
        // the empty panels.
        host.core.failListing = true;
        runTask(host.notes->refresh(host.filter.state()));
        settle();
        QCOMPARE(host.area()->objectName(), QStringLiteral("note-list-error-panel"));
        host.core.failListing = false;
        const qsizetype before = host.callCount();
        host.view->findChild<QPushButton*>(QStringLiteral("note-list-retry"))->click();
        settle();
        // One click on retry makes exactly one request.
        QCOMPARE(host.callCount(), before + 1);
    }

    void pullRefreshToastsOnlyForAnEmptyListWithoutError()
    {
        ListHost host(390);
        // Installed before the pull, so that the layer is there to receive the message.
        auto* toasts = mirt::ui_kit::ToastLayer::install(&host.window);
        host.show();
        host.core.pages.push_back({});
        runTask(host.view->handleNoteListPullRefresh());
        // The list was refreshed and came back empty, which is the one outcome here that is told
        // by a toast.
        QCOMPARE(toasts->messages(), QStringList{QStringLiteral("List refreshed. No notes yet.")});
        host.core.failListing = true;
        runTask(host.view->handleNoteListPullRefresh());
        settle();
        // Still the one message from the first pull: a failed refresh shows its panel and adds no
        // toast.
        QCOMPARE(toasts->messages().size(), 1);
        QCOMPARE(host.area()->objectName(), QStringLiteral("note-list-error-panel"));
    }

    void pullBeyondTheTriggerRefreshesOutsideSelectionMode()
    {
        ListHost host(390);
        host.load(rowsOf(QStringLiteral("n"), 2));
        NoteListPullRefresh* pull = host.view->pullRefresh();
        const qsizetype before = host.callCount();
        // A pull of 40 ends short of the trigger and one of 70 goes beyond it. The refresh comes
        // on release, so both are let go before the count is read.
        pull->pullBy(40);
        pull->release();
        settle();
        QCOMPARE(host.callCount(), before);
        pull->pullBy(70);
        pull->release();
        settle();
        QCOMPARE(host.callCount(), before + 1);
        host.selectionMode.enable();
        settle();
        // Selecting switches the gesture off altogether, so a drag across the list cannot replace
        // the rows being selected.
        QVERIFY(!pull->isPullEnabled());
    }

    void filterChangesKeepOrDropTheQuery()
    {
        ListHost host(390);
        host.filter.setFilter(QStringLiteral("inbox"));
        // Lets the request made by the filter change finish before load() queues its page.
        settle();
        host.load(rowsOf(QStringLiteral("n"), 2));
        host.view->searchField()->setText(QStringLiteral("word"));
        host.view->flushSearchDebounce();
        host.selectionMode.enable();
        // Selection and query are both set, so each filter change below shows which of the two it
        // keeps.
        host.selected.add(QStringLiteral("n0"));
        settle();

        // Narrowing to a space keeps the query but ends selecting and empties the selection.
        host.filter.setSpaceFilter(QStringLiteral("space-1"));
        settle();
        QCOMPARE(host.core.calls.back().query, std::optional<QString>(QStringLiteral("word")));
        QVERIFY(!host.selectionMode.state());
        QVERIFY(host.selected.state().isEmpty());

        // Going to the trash drops the query, both from the field and from what is applied, and
        // the core is asked for deleted notes.
        host.filter.setFilter(QStringLiteral("trash"));
        settle();
        QCOMPARE(host.core.calls.back().operation, QStringLiteral("deleted"));
        QCOMPARE(host.view->searchField()->text(), QString());
        QCOMPARE(host.view->appliedSearchQuery(), QString());

        // The same space change as before, this time from the trash: the operation is "list" and
        // not "search", so the dropped query does not come back.
        host.filter.setSpaceFilter(QStringLiteral("space-1"));
        settle();
        QCOMPARE(host.core.calls.back().operation, QStringLiteral("list"));
        QCOMPARE(host.view->appliedSearchQuery(), QString());
    }

    void wideTapOpensBesideTheList()
    {
        // At 800 pixels the list counts as wide, where a note opens beside it. At 390, in the
        // narrow case further down, the same tap changes the location.
        ListHost host(800);
        host.load(rowsOf(QStringLiteral("n"), 3));
        host.show();
        QTest::mouseClick(host.view->listView()->viewport(), Qt::LeftButton, {},
                          host.rowRect(1).center());
        QCOMPARE(host.opened.state(), std::optional<QString>(QStringLiteral("n1")));
        // One tap updates three holders together: the opened note, the selection and the keyboard
        // highlight, all pointing at row 1.
        QCOMPARE(host.selected.state(), QStringList{QStringLiteral("n1")});
        QCOMPARE(host.view->keyboardHighlight(), std::optional<qsizetype>(1));
        QVERIFY(host.view->listView()->hasFocus());
        QVERIFY(host.shortcutFocus.state().noteListFocused);
        QVERIFY(host.locations.isEmpty());
        // A tap leaves no analytics record here, while opening with Enter from the search field
        // records a page view and an event.
        QVERIFY(host.analytics.records.isEmpty());
        // isHidden() tells whether the button itself was hidden, whatever the state of the widgets
        // around it.
        QVERIFY(host.view->findChild<QToolButton*>(QStringLiteral("note-list-new-note-fab"))
                    ->isHidden());
    }

    void enterInTheSearchFieldOpensTheHighlightedRow()
    {
        ListHost host(800);
        host.load(rowsOf(QStringLiteral("n"), 3));
        host.show();
        host.view->searchField()->setFocus();
        settle();
        // The field passes the arrow on to the list's highlight and keeps the focus. With no
        // highlight yet, the first Down lands on row 0.
        QTest::keyClick(host.view->searchField(), Qt::Key_Down);
        QCOMPARE(host.view->keyboardHighlight(), std::optional<qsizetype>(0));
        QTest::keyClick(host.view->searchField(), Qt::Key_Return);
        QCOMPARE(host.opened.state(), std::optional<QString>(QStringLiteral("n0")));
        // The page view comes before the event, and the event's source is "list".
        QCOMPARE(host.analytics.records,
                 QStringList({QStringLiteral("page /note noteDetail"),
                              QStringLiteral("event note_open list")}));
        QVERIFY(host.view->searchField()->hasFocus());
    }

    void narrowTapGoesToTheNoteRoute()
    {
        ListHost host(390);
        host.load(rowsOf(QStringLiteral("n"), 3));
        host.show();
        QTest::mouseClick(host.view->listView()->viewport(), Qt::LeftButton, {},
                          host.rowRect(2).center());
        // There is no editor beside a narrow list, so the tap asks for the note's route and leaves
        // no highlight behind.
        QCOMPARE(host.locations, QStringList{QStringLiteral("/note/n2")});
        QVERIFY(!host.view->keyboardHighlight().has_value());
        QVERIFY(host.analytics.records.isEmpty());
        auto* fab = host.view->findChild<QToolButton*>(QStringLiteral("note-list-new-note-fab"));
        QVERIFY(!fab->isHidden());
        // Selecting hides the button that the narrow list otherwise shows.
        host.selectionMode.enable();
        settle();
        QVERIFY(fab->isHidden());
    }

    // The narrow list's new-note button is filled with the primary colour of each look the
    // application switches to while the list is shown.
    void theNewNoteButtonFollowsALiveThemeSwitch()
    {
        using namespace mirt::ui_kit;
        // Starts from the light look, so both passes of the loop are real switches: light to dark,
        // then back to light.
        AppStyle::apply(DesktopCompactThemeApply::applyIfNeeded(AppTheme::base(AppBrightness::light), 1.0));
        ListHost host(390);
        host.load(rowsOf(QStringLiteral("n"), 3));
        host.show();
        settle();
        auto* fab = host.view->findChild<QToolButton*>(QStringLiteral("note-list-new-note-fab"));
        QVERIFY(fab != nullptr);
        for (const AppBrightness brightness : {AppBrightness::dark, AppBrightness::light}) {
            const AppTheme theme = DesktopCompactThemeApply::applyIfNeeded(AppTheme::base(brightness), 1.0);
            AppStyle::apply(theme);
            // The switch reaches the button through the running event loop; the host is not built
            // again.
            settle();
            // Inside the rounded fill, clear of the plus.
            const QColor fill = fab->grab().toImage().pixelColor(6, fab->height() / 2);
            // rgb() leaves the alpha out, so only the colour itself is compared.
            QVERIFY2(fill.rgb() == theme.scheme.primary.rgb(), qPrintable(fill.name()));
        }
        // The style belongs to the whole application, so it is put back for the cases that run
        // later.
        AppStyle::apply(AppThemeNotifier::fallback());
    }

    void focusCommandRaisesTheTickAndFocusesTheField()
    {
        // The first half checks the command by itself: dispatching it raises the request counter
        // in this container from 0 to 1.
        mirt::platform::ProviderContainer container;
        mirt::commands::AppCommandPaletteLifecycle lifecycle(container, {});
        NoteListCommands::install(lifecycle, container);
        auto& tick = container.read(noteListSearchFocusRequestProvider);
        mirt::commands::AppCommandPaletteBus::dispatch(
            container, QStringLiteral("app.cmd.focus_note_list_search"));
        QCOMPARE(tick.state(), 1);

        // The second half has its own request holder, not linked to the container above, and
        // checks what the view does when it is triggered.
        ListHost host(390);
        host.show();
        host.view->searchField()->setText(QStringLiteral("old"));
        // Focus begins on the list, so finding it in the field afterwards is the request's doing.
        host.view->listView()->setFocus();
        settle();
        host.focusRequest.trigger();
        settle();
        QVERIFY(host.view->searchField()->hasFocus());
        // The old text ends up selected, so typing replaces it.
        QCOMPARE(host.view->searchField()->textCursor().selectedText(), QStringLiteral("old"));
        QVERIFY(host.shortcutFocus.state().noteListFocused);
    }

    void nextPageIsAskedBeforeTheEnd()
    {
        ListHost host(390, 400);
        host.load(rowsOf(QStringLiteral("n"), 60));
        host.show();
        QScrollBar* bar = host.view->listView()->verticalScrollBar();
        // Makes sure that there is room to stop clearly before the loading distance; in a short
        // list both positions below could be close to the end.
        QVERIFY(bar->maximum() > 400);
        const qsizetype before = host.callCount();
        // Stops 40 pixels outside the distance at which the next page is asked for.
        bar->setValue(bar->maximum() - NoteListView::kLoadMoreDistance - 40);
        settle();
        QCOMPARE(host.callCount(), before);
        // Queued before the scroll, because the request can go out as soon as the bar moves.
        host.core.pages.push_back(rowsOf(QStringLiteral("m"), 60));
        // Now 10 pixels inside the distance. The maximum is read afresh, since rows measured by
        // painting may have changed it.
        bar->setValue(bar->maximum() - NoteListView::kLoadMoreDistance + 10);
        settle();
        QCOMPARE(host.callCount(), before + 1);
        // A cursor shows that the request continues the list; it is not a refresh from the start.
        QCOMPARE(host.core.calls.back().args.cursor.has_value(), true);
    }

    void aNewViewComesBackToTheStoredOffset()
    {
        {
            // The inner block destroys the first host, so the second view can only learn the
            // offset from the stored places.
            ListHost first(390, 400);
            first.load(rowsOf(QStringLiteral("n"), 40));
            first.show();
            first.view->listView()->verticalScrollBar()->setValue(300);
        }
        // The last argument keeps the stored places; by default the constructor would forget them
        // and this list would start at the top.
        ListHost second(390, 400, true);
        // Loads as many rows as before, so that offset 300 can be reached again.
        second.load(rowsOf(QStringLiteral("n"), 40));
        second.show();
        settle();
        QCOMPARE(second.view->listView()->verticalScrollBar()->value(), 300);
    }

    // Pictures for a person to look at: only when NOTE_LIST_SCREENSHOT_DIR names a folder.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("NOTE_LIST_SCREENSHOT_DIR");
        if (folder.isEmpty()) {
            QSKIP("NOTE_LIST_SCREENSHOT_DIR is not set");
        }
        using mirt::ui_kit::AppBrightness;
        // Two looks by three widths give six pictures of the list. The narrowest width adds one
        // with a long query and the middle one an empty list, each in both looks, which makes ten
        // files.
        for (const AppBrightness brightness : {AppBrightness::light, AppBrightness::dark}) {
            mirt::ui_kit::AppStyle::apply(mirt::ui_kit::DesktopCompactThemeApply::applyIfNeeded(
                mirt::ui_kit::AppTheme::base(brightness), 1.0));
            for (const int width : {240, 390, 700}) {
                ListHost host(width, 640);
                std::vector<NoteItem> rows;
                NoteItem pinned = taggedNote(QStringLiteral("p"), {QStringLiteral("work/plan"),
                                                                   QStringLiteral("ideas")});
                pinned.title = QStringLiteral("Quarterly planning notes");
                pinned.pinned = 1;
                // The current time, so this row's date depends on the day of the run; the other
                // rows have fixed dates.
                pinned.updatedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
                rows.push_back(pinned);
                // Packs the hard cases into one row: a long title, marked words in a summary that
                // has to be cut, a long tag name and more tags than there are chips.
                NoteItem marked = taggedNote(
                    QStringLiteral("m"), {QStringLiteral("research/very-long-tag-name-here"),
                                          QStringLiteral("b"), QStringLiteral("c"),
                                          QStringLiteral("d")});
                marked.title = QStringLiteral("Search results with a rather long title that cuts");
                marked.summary = QStringLiteral(
                    "The <b>search</b> word is marked twice: <b>search</b> again, and the text "
                    "goes on long enough to wrap onto a second line and then be cut off");
                rows.push_back(marked);
                // A deleted note with no summary, tags or space, so the picture shows a row with
                // nearly all its optional parts missing.
                NoteItem trash = taggedNote(QStringLiteral("t"), {});
                trash.title = QStringLiteral("Deleted draft");
                trash.summary.clear();
                trash.spaceName.reset();
                trash.spaceId.reset();
                trash.deletedAt = QStringLiteral("2025-11-02T08:15:00Z");
                rows.push_back(trash);
                for (NoteItem& item : rowsOf(QStringLiteral("n"), 8)) {
                    item.summary = QStringLiteral("Plain summary of note ") + item.id;
                    item.updatedAt = QStringLiteral("2026-01-15T10:00:00Z");
                    rows.push_back(item);
                }
                host.load(rows);
                host.view->setShowNavigationToggle(true);
                // Tied to the look, so the pictures cover both states: closed in light, open in
                // dark.
                host.view->setNavigationOpen(brightness == AppBrightness::dark);
                // Makes the marked row the opened one, so its highlighting can be seen too.
                host.opened.set(QStringLiteral("m"));
                host.show();
                // The first paint measures the rows; the view then lays them out again.
                host.window.grab();
                settle();
                const QString name = QStringLiteral("%1/note_list_%2_%3.png")
                                         .arg(folder)
                                         .arg(width)
                                         .arg(brightness == AppBrightness::dark ? "dark" : "light");
                QVERIFY(host.window.grab().save(name));
                if (width == 240) {
                    host.view->searchField()->setText(
                        QStringLiteral("a query long enough to wrap in the field"));
                    settle();
                    // chopped(4) takes ".png" off, so "note_list_240_light.png" becomes
                    // "note_list_240_light_query.png".
                    QVERIFY(host.window.grab().save(name.chopped(4) + "_query.png"));
                }
                if (width == 390) {
                    // A second host with its own window, because the outer one already holds rows.
                    ListHost empty(width, 400);
                    empty.load({});
                    empty.show();
                    empty.window.grab();
                    settle();
                    QVERIFY(empty.window.grab().save(name.chopped(4) + "_empty.png"));
                }
            }
        }
    }
};

} // namespace

MIRT_REGISTER_QTEST(NoteListViewTest)

#include "note_list_view_test.moc"
