// What the note list does to notes: the row menu, the confirmation, the selection toolbar, the
// hand-over of a deleted open note to the editor, and the narrow swipe that opens the editor.

#include "../ui_kit/qtest_registry.h"
#include "note_list_view_host.h"
#include "notes/editor_note_save.h"
#include "notes/note_list_selection_toolbar.h"
#include "notes/note_list_swipe_to_open.h"
#include "ui_kit/app_alert_dialog.h"
#include "ui_kit/app_popup_menu.h"
#include "ui_kit/app_popup_menu_item.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_theme_apply.h"
#include "ui_kit/toast_layer.h"

#include <QPushButton>
#include <QToolButton>

using mirt::testing::ListHost;
using mirt::testing::rowsOf;
using mirt::testing::settle;
using mirt::ui_kit::AppAlertDialog;
using mirt::ui_kit::AppPopupMenu;

namespace {

// Holds a window with six rows, n0 to n5, and drives the list with mouse events and button clicks.
// Its helpers call settle() after acting, so a test can check state straight away. Toasts, menus
// and dialogs may still come later and are waited for with the QTRY macros.
struct ActionHost : ListHost {
    mirt::ui_kit::ToastLayer* toasts;

    explicit ActionHost(int width, bool trash = false) : ListHost(width)
    {
        // The filter changes before any row is loaded, so whatever that sets off is done by the
        // time the six rows go in.
        if (trash) {
            filter.setFilter(QStringLiteral("trash"));
            settle();
        }
        toasts = mirt::ui_kit::ToastLayer::install(&window);
        load(rowsOf(QStringLiteral("n"), 6));
        show();
    }
    // The newest toast; empty while none showed. Deleting and restoring wait on the recent
    // notes' file chain, so their toasts come a little later.
    [[nodiscard]] QString lastToast() const
    {
        const QStringList messages = toasts->messages();
        return messages.isEmpty() ? QString() : messages.constLast();
    }
    // An empty list is allowed and gives selection mode with nothing chosen, the state the toolbar
    // and swipe tests need.
    void select(const QStringList& ids)
    {
        selectionMode.enable();
        selected.replace(ids);
        settle();
    }
    void rightClick(int row)
    {
        // The viewport gets the click because a scroll area's mouse events arrive there, and the
        // row rectangles are used in its coordinates.
        QTest::mouseClick(view->listView()->viewport(), Qt::RightButton, {},
                          rowRect(row).center());
        settle();
    }
    [[nodiscard]] AppPopupMenu* menu() const
    {
        // Closed menus are deleted later; the open one is the one shown.
        for (auto* menu :
             window.findChildren<AppPopupMenu*>(QStringLiteral("note-list-context-menu"))) {
            if (menu->isOpen()) {
                return menu;
            }
        }
        return nullptr;
    }
    // Needs an open menu, since menu() is null without one. Tests wait for the menu before calling
    // this or choose().
    [[nodiscard]] QStringList menuValues() const
    {
        QStringList values;
        for (auto* item : menu()->items()) {
            values << item->value().toString();
        }
        return values;
    }
    // Finds the item by its value, not its label. A value the menu lacks clicks nothing, and the
    // test then fails on the change it expected.
    void choose(const QString& value)
    {
        for (auto* item : menu()->items()) {
            if (item->value().toString() == value) {
                QTest::mouseClick(item, Qt::LeftButton);
            }
        }
        settle();
    }
    [[nodiscard]] AppAlertDialog* dialog() const
    {
        const QList<AppAlertDialog*> dialogs = AppAlertDialog::openDialogs(&window);
        return dialogs.isEmpty() ? nullptr : dialogs.constLast();
    }
    void answer(const QString& action)
    {
        // The dialog may come up a little after the click that asks for it, so events are handled
        // until it shows. The macro returns on failure, which needs a function returning void.
        QTRY_VERIFY(dialog() != nullptr);
        dialog()->actionButton(action)->click();
        settle();
    }
};

// Turns row numbers into the ids the host loads: {1, 3} gives n1 and n3.
QStringList rowIds(std::initializer_list<int> rows)
{
    QStringList list;
    for (const int row : rows) {
        list << QStringLiteral("n%1").arg(row);
    }
    return list;
}

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per table row.
class NoteListActionsTest final : public QObject {
    Q_OBJECT

private slots:
    void theMenuActsOnTheRowOrOnTheWholeSelection()
    {
        ActionHost host(800);
        host.select(rowIds({0, 1, 2}));
        // Row 4 lies outside the selection of rows 0 to 2, so the right click replaces the
        // selection with n4 and the pin must leave the other three alone.
        host.rightClick(4);
        QTRY_VERIFY(host.menu() != nullptr);
        QCOMPARE(host.selected.state(), rowIds({4}));
        QCOMPARE(host.menuValues(), QStringList({"pin", "unpin", "delete"}));
        // Pinning reloads the rows.
        host.core.pages.push_back(rowsOf(QStringLiteral("n"), 6));
        host.choose(QStringLiteral("pin"));
        QCOMPARE(host.core.changes, QStringList{"pin n4=1"});
        QTRY_COMPARE(host.lastToast(), QStringLiteral("Pinned 1 notes"));
        // A change that succeeds ends selection mode, which is why select() is called again for
        // the second half.
        QVERIFY(!host.selectionMode.state());

        host.select(rowIds({0, 1, 2}));
        // The fake only appends to changes, so the earlier pin is cleared to leave just the unpins
        // to compare.
        host.core.changes.clear();
        // Row 1 is part of the selection, so this time the menu acts on all three notes, with one
        // core call per note in the order of the selection.
        host.rightClick(1);
        QTRY_VERIFY(host.menu() != nullptr);
        host.choose(QStringLiteral("unpin"));
        QCOMPARE(host.core.changes, QStringList({"pin n0=0", "pin n1=0", "pin n2=0"}));
        QTRY_COMPARE(host.lastToast(), QStringLiteral("Unpinned 3 notes"));
    }

    // While the row menu is open, the rows it acts on are outlined in the theme's primary
    // colour; the marks go when it closes.
    void theMenuMarksTheRowsItActsOn_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<int>>("marked");
        QTest::newRow("a row alone") << QStringList() << 2 << QList<int>{2};
        QTest::newRow("a row of the selection") << rowIds({1, 3}) << 3 << QList<int>{1, 3};
        // The selection has moved to row 4 by the time the menu opens, so rows 1 and 3 must not be
        // marked.
        QTest::newRow("a row outside the selection") << rowIds({1, 3}) << 4 << QList<int>{4};
    }
    void theMenuMarksTheRowsItActsOn()
    {
        QFETCH(QStringList, selected);
        QFETCH(int, row);
        QFETCH(QList<int>, marked);
        ActionHost host(800);
        if (!selected.isEmpty()) {
            host.select(selected);
        }
        // Read from the view's own theme rather than written out here, so the test holds whatever
        // the primary colour is.
        const QColor primary = mirt::ui_kit::AppThemeNotifier::of(host.view).scheme.primary;
        QWidget* viewport = host.view->listView()->viewport();
        // The left edge of each row, halfway down, inside the outline's stroke.
        const auto edge = [&](const QImage& picture, int at) {
            const QRect rect = host.rowRect(at);
            // Two pixels in from the left lies on the stroke. Colours are compared by name(),
            // which leaves out the alpha value.
            return picture.pixelColor(rect.left() + 2, rect.center().y()).name();
        };
        host.rightClick(row);
        QTRY_VERIFY(host.menu() != nullptr);
        settle();
        const QImage open = viewport->grab().toImage();
        for (int at = 0; at < 6; ++at) {
            const bool mark = marked.contains(at);
            // Both the model's flag and the painted pixel are checked, for marked and unmarked
            // rows alike. The flag alone would also pass if nothing were drawn, and the pixel
            // alone would not show where a wrong mark came from.
            QCOMPARE(host.view->model()->flagsAt(at).menuTarget, mark);
            QVERIFY2((edge(open, at) == primary.name()) == mark,
                     qPrintable(QStringLiteral("row %1 edge %2").arg(at).arg(edge(open, at))));
        }
        host.menu()->closeMenu();
        settle();
        // A second picture is needed because the flags can be cleared while the old outline is
        // still on screen.
        const QImage closed = viewport->grab().toImage();
        for (int at = 0; at < 6; ++at) {
            QVERIFY(!host.view->model()->flagsAt(at).menuTarget);
            QVERIFY(edge(closed, at) != primary.name());
        }
    }

    void theTrashMenuOnlyDeletesForGoodAndCancelChangesNothing()
    {
        ActionHost host(800, true);
        host.select(rowIds({1, 2}));
        // Row 2 belongs to the selection, so both notes are in question and the dialog has to
        // count 2.
        host.rightClick(2);
        QTRY_VERIFY(host.menu() != nullptr);
        QCOMPARE(host.menuValues(), QStringList{"delete"});
        host.choose(QStringLiteral("delete"));
        QTRY_VERIFY(host.dialog() != nullptr);
        QCOMPARE(host.dialog()->title(), QStringLiteral("Delete"));
        QCOMPARE(host.dialog()->text(),
                 QStringLiteral("Are you sure you want to permanently delete 2 note(s)? This "
                                "action cannot be undone."));
        // Cancelling must leave the selection as it was. The second delete below relies on that,
        // as it starts from the toolbar without selecting again.
        host.answer(QStringLiteral("cancel"));
        QVERIFY(host.core.changes.isEmpty());
        QVERIFY(host.selectionMode.state());
        QCOMPARE(host.selected.state(), rowIds({1, 2}));
        QCOMPARE(host.notes->state().items.size(), 6);

        // Confirmed, it deletes for good.
        host.view->selectionToolbar()->deleteButton()->click();
        host.answer(QStringLiteral("delete"));
        // Under the trash filter the same button calls noteDeletePermanent instead of noteDelete,
        // with both ids in a single call.
        QCOMPARE(host.core.changes, QStringList{"deletePermanent n1,n2"});
        QTRY_COMPARE(host.lastToast(), QStringLiteral("Permanently deleted 2 notes"));
        QVERIFY(!host.selectionMode.state());
    }

    void theDeleteMessageNamesTheCount()
    {
        // Called without a view, so only the wording and the number are checked.
        QCOMPARE(mirt::notes::NoteListView::deleteConfirmationMessage(3, false),
                 QStringLiteral("Are you sure you want to delete 3 note(s)?"));
    }

    void aFailingPinKeepsTheSelection()
    {
        ActionHost host(800);
        host.select(rowIds({2, 3}));
        // The fake refuses before it notes the change, so the toast is where the failure shows.
        host.core.failChange = true;
        host.view->selectionToolbar()->pinButton()->click();
        settle();
        QTRY_VERIFY(host.lastToast().startsWith(QStringLiteral("Operation failed: ")));
        // Only the prefix and the core's message are compared, which leaves the exception free to
        // put its own text around the message.
        QVERIFY(host.lastToast().contains(QStringLiteral("change refused")));
        QVERIFY(host.selectionMode.state());
        QCOMPARE(host.selected.state(), rowIds({2, 3}));
    }

    void theToolbarFollowsTheSelectionAndTheTrash()
    {
        ActionHost host(800);
        // With selection mode on and nothing chosen, the toolbar is shown but its buttons have no
        // notes to act on.
        host.select({});
        auto* toolbar = host.view->selectionToolbar();
        QVERIFY(toolbar->isVisible());
        for (QToolButton* button : {toolbar->pinButton(), toolbar->unpinButton(),
                                    toolbar->deleteButton()}) {
            QVERIFY(!button->isEnabled());
        }
        // isHidden() asks whether the button itself was hidden, while isVisible() would also
        // depend on its parents.
        QVERIFY(toolbar->restoreButton()->isHidden());
        // The id goes straight into the notifier without a click, which shows that the toolbar
        // follows the shared state and not the mouse.
        host.selected.add(QStringLiteral("n1"));
        settle();
        QVERIFY(toolbar->pinButton()->isEnabled());

        // In the trash the pin button gives way to restore, so a second host with the trash filter
        // is built next to the first.
        ActionHost trash(800, true);
        trash.select(rowIds({0}));
        QVERIFY(trash.view->selectionToolbar()->pinButton()->isHidden());
        trash.view->selectionToolbar()->restoreButton()->click();
        settle();
        QCOMPARE(trash.core.changes, QStringList{"restore n0"});
        QTRY_COMPARE(trash.lastToast(), QStringLiteral("Restored 1 notes"));
    }

    void deletingTheOpenNoteHandsItOverFirstAndItNeverComesBack()
    {
        ActionHost host(800);
        // The open note n1 is among the two being deleted, which is what brings the editor into
        // it.
        host.opened.set(QStringLiteral("n1"));
        host.select(rowIds({0, 1}));
        host.view->selectionToolbar()->deleteButton()->click();
        host.answer(QStringLiteral("delete"));
        QTRY_COMPARE(host.lastToast(), QStringLiteral("Deleted 2 notes"));
        // The order counts: the editor's session is cleared before its UI is.
        QCOMPARE(host.editorCalls, QStringList({"clearLastEditorSession",
                                                "clearEditorUiAfterUnlink after []"}));
        QCOMPARE(host.core.changes, QStringList{"delete n0,n1"});
        QVERIFY(!host.opened.state());
        QCOMPARE(host.notes->state().items.indexOf(QStringLiteral("n1")), -1);
        // The editor's save of the note lands late: no row comes back for it.
        host.notes->patchOrUpsertFromEditor(mirt::notes::EditorNoteSave{
            .noteId = QStringLiteral("n1"), .title = QStringLiteral("late")});
        // The list has to remember the deleted id after the rows are gone. Without that, a save
        // for a note it does not hold would put n1 back as a new row.
        QCOMPARE(host.notes->state().items.indexOf(QStringLiteral("n1")), -1);

        // Deleting only other notes leaves the editor alone.
        host.opened.set(QStringLiteral("n3"));
        // Emptied so that the last check sees only calls made by this second delete, where n3 is
        // open and n4 goes.
        host.editorCalls.clear();
        host.select(rowIds({4}));
        host.view->selectionToolbar()->deleteButton()->click();
        host.answer(QStringLiteral("delete"));
        QTRY_COMPARE(host.lastToast(), QStringLiteral("Deleted 1 notes"));
        QVERIFY(host.editorCalls.isEmpty());
    }

    void aDeleteConfirmedAfterTheListWentAwayIsStillCarriedOut()
    {
        // A window crossing 600 px builds its list again while the question stays open.
        ActionHost host(800);
        host.opened.set(QStringLiteral("n1"));
        host.select(rowIds({1, 2}));
        host.view->selectionToolbar()->deleteButton()->click();
        QTRY_VERIFY(host.dialog() != nullptr);
        // The dialog outlives the view, so what happens on confirming must not rely on the view.
        // The pointer is cleared because the object it named is gone.
        delete host.view;
        host.view = nullptr;
        host.answer(QStringLiteral("delete"));
        QTRY_COMPARE(host.lastToast(), QStringLiteral("Deleted 2 notes"));
        QCOMPARE(host.core.changes, QStringList{"delete n1,n2"});
        QCOMPARE(host.editorCalls,
                 QStringList({"clearLastEditorSession", "clearEditorUiAfterUnlink after []"}));
        // Rows, selection and mode belong to the host and not to the view, so the outcome can
        // still be read here.
        QCOMPARE(host.notes->state().items.ids(), rowIds({0, 3, 4, 5}));
        QVERIFY(!host.selectionMode.state());
        QVERIFY(host.selected.state().isEmpty());
    }

    void aNarrowDeleteLeavesTheEditorAlone()
    {
        // Open note and delete are as in the wide test. At 390 px the delete reaches the core
        // without a single call to the editor.
        ActionHost host(390);
        host.opened.set(QStringLiteral("n1"));
        host.select(rowIds({1}));
        host.view->selectionToolbar()->deleteButton()->click();
        host.answer(QStringLiteral("delete"));
        QTRY_COMPARE(host.lastToast(), QStringLiteral("Deleted 1 notes"));
        QVERIFY(host.editorCalls.isEmpty());
        QCOMPARE(host.core.changes, QStringList{"delete n1"});
    }

    void swipes_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<bool>("withOpenedNote");
        QTest::addColumn<double>("reveal");
        QTest::addColumn<QStringList>("locations");
        // Up to 124 px the reveal equals the drag, and beyond that each pixel counts 0.35. A drag
        // of 130 gives 124 + 6 * 0.35 = 126.1 and one of 300 gives 124 + 176 * 0.35 = 185.6.
        // Letting go at 100 opens nothing, while 130 is enough.
        QTest::newRow("100 px springs back") << -100 << 0 << true << 100.0 << QStringList();
        QTest::newRow("130 px opens the open note")
            << -130 << 0 << true << 126.1 << QStringList{"/note/n1"};
        QTest::newRow("130 px opens a new note")
            << -130 << 0 << false << 126.1 << QStringList{"/note/new"};
        QTest::newRow("300 px overdrags") << -300 << 0 << true << 185.6 << QStringList{"/note/n1"};
        // 90 px down against 100 px left is too steep to count as a swipe, so nothing is revealed
        // at all.
        QTest::newRow("mostly vertical") << -100 << 90 << true << 0.0 << QStringList();
        QTest::newRow("to the right") << 150 << 0 << true << 0.0 << QStringList();
    }
    void swipes()
    {
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(bool, withOpenedNote);
        QFETCH(double, reveal);
        QFETCH(QStringList, locations);
        ActionHost host(390);
        if (withOpenedNote) {
            host.opened.set(QStringLiteral("n1"));
        }
        settle();
        auto* swipe = host.view->swipeToOpen();
        QCOMPARE(swipe->panelText(),
                 withOpenedNote ? QStringLiteral("Continue editing") : QStringLiteral("New Note"));
        QWidget* viewport = host.view->listView()->viewport();
        // From x 300 the longest drag in the table, 300 px to the left, ends at 0.
        const QPoint start(300, host.rowRect(3).center().y());
        // The pointer's screen positions: the viewport itself slides under it.
        const QPoint globalStart = viewport->mapToGlobal(start);
        const auto at = [&](int x, int y) {
            // Worked out anew for each event. After the first half of a 130 px drag the viewport
            // has moved by 65 px, and a local point computed earlier would be off by that much.
            return viewport->mapFromGlobal(globalStart + QPoint(x, y));
        };
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        // The drag comes in two steps, so the reveal has to follow the whole distance from the
        // press and not just the last step.
        QTest::mouseMove(viewport, at(dx / 2, dy / 2));
        QTest::mouseMove(viewport, at(dx, dy));
        // Mouse events carry whole pixels while the reveal can have a fraction, such as 126.1, so
        // half a pixel of difference is allowed.
        QVERIFY(qAbs(swipe->reveal() - reveal) < 0.51);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at(dx, dy));
        settle();
        QCOMPARE(host.locations, locations);
        if (locations.isEmpty()) {
            // Going back to zero may take a while, so it is waited for.
            QTRY_COMPARE(swipe->reveal(), 0.0);
        }
        // Opening the note that was already open also makes it the selected one; a new note has no
        // id to select.
        if (withOpenedNote && !locations.isEmpty()) {
            QCOMPARE(host.selected.state(), QStringList{"n1"});
        }
    }

    void theRevealFollowsTheDragDistance()
    {
        using mirt::notes::NoteListSwipeToOpen;
        QCOMPARE(NoteListSwipeToOpen::revealFor(100), 100.0);
        QCOMPARE(NoteListSwipeToOpen::revealFor(124), 124.0);
        // The first 124 px count in full and the other 176 at 0.35, which makes 185.6.
        QCOMPARE(NoteListSwipeToOpen::revealFor(300), 124 + 176 * 0.35);
    }

    void turningVerticalSnapsBack()
    {
        ActionHost host(390);
        auto* swipe = host.view->swipeToOpen();
        swipe->pointerDown(QPointF(300, 300));
        // 80 px left and only 5 down is a swipe, and below 124 px it is revealed one to one.
        swipe->pointerMove(QPointF(220, 305));
        QCOMPARE(swipe->reveal(), 80.0);
        // Measured from the press this is 70 px left but 100 down. The vertical part now prevails,
        // so the drag ends at once and does not keep a reveal of 70.
        swipe->pointerMove(QPointF(230, 400));
        QCOMPARE(swipe->reveal(), 0.0);
        QVERIFY(!swipe->isDragging());
    }

    // Each row has one reason to refuse the swipe: the width, selection mode or the trash.
    void noSwipe_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("selecting");
        QTest::addColumn<bool>("trash");
        QTest::newRow("wide") << 800 << false << false;
        QTest::newRow("selecting") << 390 << true << false;
        QTest::newRow("trash") << 390 << false << true;
    }
    void noSwipe()
    {
        QFETCH(int, width);
        QFETCH(bool, selecting);
        QFETCH(bool, trash);
        ActionHost host(width, trash);
        if (selecting) {
            host.select({});
        }
        auto* swipe = host.view->swipeToOpen();
        swipe->pointerDown(QPointF(300, 300));
        // 200 px to the left is well past the 130 that opens a note in the narrow list, so a
        // reveal of 0 can only come from the condition under test.
        swipe->pointerMove(QPointF(100, 300));
        QCOMPARE(swipe->reveal(), 0.0);
        // The release is sent too, because that is when a swipe would open a note.
        swipe->pointerUp();
        QVERIFY(host.locations.isEmpty());
    }

    // Pictures for a person to look at: only when NOTE_LIST_SCREENSHOT_DIR names a folder.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("NOTE_LIST_SCREENSHOT_DIR");
        if (folder.isEmpty()) {
            QSKIP("NOTE_LIST_SCREENSHOT_DIR is not set");
        }
        using mirt::ui_kit::AppBrightness;
        for (const AppBrightness brightness : {AppBrightness::light, AppBrightness::dark}) {
            // Applied before the hosts are built, so their widgets come up in this brightness.
            mirt::ui_kit::AppStyle::apply(mirt::ui_kit::DesktopCompactThemeApply::applyIfNeeded(
                mirt::ui_kit::AppTheme::base(brightness), 1.0));
            const QString suffix = brightness == AppBrightness::dark ? "dark" : "light";
            const auto save = [&](QWidget& window, const QString& name) {
                // This first picture is thrown away. It makes the window lay out and paint, and
                // settle() handles whatever that set off before the one that is kept.
                window.grab();
                settle();
                QVERIFY(window.grab().save(folder + "/" + name + "_" + suffix + ".png"));
            };
            {
                ActionHost host(1000);
                host.window.resize(1000, 640);
                host.opened.set(QStringLiteral("n1"));
                host.select(rowIds({1, 3}));
                save(host.window, QStringLiteral("note_list_selection_1000"));
                host.rightClick(3);
                QTRY_VERIFY(host.menu() != nullptr);
                save(host.window, QStringLiteral("note_list_context_menu"));
                host.menu()->closeMenu();
                settle();
                host.view->selectionToolbar()->deleteButton()->click();
                QTRY_VERIFY(host.dialog() != nullptr);
                save(host.window, QStringLiteral("note_list_delete_dialog"));
                // Closes the dialog before the host and its window are destroyed at the end of the
                // block.
                host.answer(QStringLiteral("cancel"));
            }
            {
                ActionHost host(390);
                host.opened.set(QStringLiteral("n1"));
                settle();
                auto* swipe = host.view->swipeToOpen();
                swipe->pointerDown(QPointF(300, 300));
                // 70 px is short enough to be revealed in full, and the drag is left unfinished
                // for the picture.
                swipe->pointerMove(QPointF(230, 302));
                save(host.window, QStringLiteral("note_list_half_swipe_390"));
                // Ends the drag without a release, so no note is opened.
                swipe->pointerCancel();
            }
        }
    }
};

} // namespace

MIRT_REGISTER_QTEST(NoteListActionsTest)

#include "note_list_actions_test.moc"
