// The note list: 2,000 notes made through the local API, searched in English and Chinese with
// the hits marked and the end row under the hits, walked with the keyboard, several selected,
// pinned, a new note placed after the pinned ones, deleted to the trash with Enter on the
// confirmation, restored and deleted for good from a row menu that marks its row; the
// recent-notes switcher.
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "e2e_local_api.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "editor/note_editor_save_button.h"
#include "editor_engine/model/code_lines.h"
#include "editor_engine/view/code_field.h"
#include "main_window.h"
#include "notes/note_list_model.h"
#include "notes/note_list_search_field.h"
#include "notes/note_list_selection_toolbar.h"
#include "notes/note_list_view.h"
#include "notes/recent_opened_notes_content.h"
#include "shell/home_navigation_drawer.h"
#include "ui_kit/app_alert_dialog.h"
#include "ui_kit/app_popup_menu_item.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_overlay_picker_row.h"
#include "ui_kit/desktop_sidebar_list_item.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>

namespace {

using mirt::notes::NoteListView;

constexpr int kNoteCount = 2000;
const QString kEnglishWord = QStringLiteral("marmalade");
const QString kChineseWord = QStringLiteral("季度预算");

// Every 400th note holds the English word, every 500th (offset) the Chinese one.
QString seededNote(int n)
{
    QString text =
        QStringLiteral("Entry %1\nA routine line for entry %1.").arg(n, 4, 10, QLatin1Char('0'));
    if (n % 400 == 7)
        text += QStringLiteral("\nOrange %1 for breakfast.").arg(kEnglishWord);
    if (n % 500 == 11)
        text += QStringLiteral("\n本月%1已经审核。").arg(kChineseWord);
    return text;
}

NoteListView* noteList(E2eDriver& driver)
{
    return driver.find<NoteListView>({}, QStringLiteral("the note list"));
}

void search(E2eDriver& driver, const QString& text)
{
    NoteListView* list = noteList(driver);
    driver.click(list->searchField());
    list->searchField()->selectAll();
    driver.press(Qt::Key_Delete);
    driver.type(text);
    driver.waitFor([&] { return list->appliedSearchQuery() == text; },
                   QStringLiteral("the search for \"%1\" to run").arg(text));
}

// The titles and marked summaries of the rows shown.
QStringList shownRows(NoteListView* list)
{
    QStringList rows;
    for (int row = 0; row < list->model()->noteCount(); ++row)
        rows << list->model()->noteAt(row).title + QStringLiteral(" | ") +
                    list->model()->noteAt(row).summary;
    return rows;
}

// Whether the list ends in its end row ("Loaded N, no more data~"): it knows it is complete.
bool endRowShown(NoteListView* list)
{
    const mirt::notes::NoteListModel* model = list->model();
    return model->rowCount() > 0 &&
           model->kindAt(model->rowCount() - 1) == mirt::notes::NoteListModel::EntryKind::end;
}

// The delete confirmation answered with its Delete button, or with Enter, which presses it.
void confirmDelete(E2eDriver& driver, bool withEnter)
{
    auto* dialog =
        driver.find<mirt::ui_kit::AppAlertDialog>({}, QStringLiteral("the delete confirmation"));
    driver.shot(QStringLiteral("confirm-delete"));
    QAbstractButton* confirm = driver.findButtonIn(dialog, QStringLiteral("Delete"));
    if (!withEnter) {
        driver.click(confirm);
        return;
    }
    E2E_CHECK(dialog->defaultButton() == confirm, "Delete as the confirmation's default button");
    driver.waitFor(
        [&] {
            QWidget* focus = E2eDriver::focused();
            return focus && (focus == dialog || dialog->isAncestorOf(focus));
        },
        QStringLiteral("the confirmation to take the keys"));
    driver.press(Qt::Key_Return);
    driver.waitFor(
        [&] { return mirt::ui_kit::AppAlertDialog::openDialogs(&driver.window()).isEmpty(); },
        QStringLiteral("Enter to confirm the delete"));
}

// The titles of the first rows, for failure messages.
QString firstTitles(NoteListView* list, int count = 4)
{
    QStringList titles;
    for (int row = 0; row < std::min<int>(count, int(list->model()->noteCount())); ++row)
        titles << list->model()->noteAt(row).title;
    return titles.join(QStringLiteral("; "));
}

mirt::ui_kit::AppPopupMenuItem* menuItem(E2eDriver& driver, const QString& value)
{
    return driver.find<mirt::ui_kit::AppPopupMenuItem>(
        [&](auto* item) { return item->value().toString() == value; },
        QStringLiteral("the menu item \"%1\"").arg(value));
}

void showFilter(E2eDriver& driver, const QString& title)
{
    if (navigationHidden(driver)) {
        const auto buttons = driver.visible<QWidget>([](QWidget* w) {
            return w->objectName() == QLatin1String("home-open-drawer") ||
                   w->objectName() == QLatin1String("note-list-navigation-toggle");
        });
        if (buttons.isEmpty())
            driver.pressOnWindow(QKeySequence(QStringLiteral("Ctrl+\\")));
        else
            driver.click(buttons.first());
    }
    auto* row = driver.find<mirt::ui_kit::DesktopSidebarListItem>(
        [&](auto* item) { return item->toolTip() == title; },
        QStringLiteral("the sidebar row \"%1\"").arg(title));
    driver.click(row);
    driver.waitFor([&] { return noteList(driver)->isVisible(); }, QStringLiteral("the list"));
    driver.settle(300);
}

// Back from a note to the list in a narrow window.
void backToList(E2eDriver& driver)
{
    if (!driver.variant().narrow())
        return;
    // The first Back closes an open drawer.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto back = driver.visible<QWidget>(
            [](QWidget* w) { return w->objectName() == QLatin1String("NoteDetailBack"); });
        if (back.isEmpty())
            break;
        driver.click(back.first());
        driver.settle(600);
    }
    noteList(driver);
}

} // namespace

E2E_STAGE("note_list_use")
{
    driver.launch();
    E2eLocalApi api;
    driver.waitFor([&] { return api.connectTo(E2eDriver::documentsRoot()); },
                   QStringLiteral("the local API's description file"));
    QElapsedTimer timer;
    timer.start();
    for (int n = 1; n <= kNoteCount; ++n)
        E2E_CHECK(!api.createNote(seededNote(n)).isEmpty(),
                  QStringLiteral("the local API to take note %1").arg(n));
    driver.report(QStringLiteral("seconds"), double(timer.elapsed()) / 1000.0);
    // The list learns of notes made elsewhere when its filter changes.
    showFilter(driver, QStringLiteral("Inbox"));
    showFilter(driver, QStringLiteral("All Notes"));
    NoteListView* list = noteList(driver);
    driver.waitFor([&] { return list->model()->noteCount() >= 50; },
                   QStringLiteral("the first page of 2,000 notes"), 30000);
    driver.shot(QStringLiteral("list"));

    // English search: the five notes, the word marked in each summary.
    search(driver, kEnglishWord);
    driver.waitFor(
        [&] {
            const QStringList rows = shownRows(list);
            return rows.size() == 5 && std::all_of(rows.begin(), rows.end(), [](const QString& r) {
                       return r.contains(QStringLiteral("<b>") + kEnglishWord +
                                             QStringLiteral("</b>"),
                                         Qt::CaseInsensitive);
                   });
        },
        QStringLiteral("five marked hits for \"%1\" (rows: %2)")
            .arg(kEnglishWord, shownRows(list).join(QStringLiteral("; "))));
    // Every hit is shown: the list ends in its end row.
    driver.waitFor([&] { return endRowShown(list); },
                   QStringLiteral("the end row under the English hits"));
    driver.shot(QStringLiteral("search-english"));

    // Keyboard: a click puts the list under the keys, the arrows walk it, Enter opens.
    if (!driver.variant().narrow()) {
        clickNoteRow(driver, 0);
        driver.waitFor([&] { return E2eDriver::holdsFocus(list->listView()); },
                       QStringLiteral("the list's focus"));
        driver.press(Qt::Key_Down);
        driver.press(Qt::Key_Down);
        E2E_CHECK(list->keyboardHighlight() == 2, "two rows down from the first");
        driver.press(Qt::Key_Return);
        const QString third = list->model()->noteAt(2).title;
        driver.waitFor([&] { return driver.editorText().startsWith(third); },
                       QStringLiteral("the third hit to open (%1)").arg(third));
        driver.shot(QStringLiteral("keyboard-open"));
    }

    // Chinese search: the four notes, the word marked.
    search(driver, kChineseWord);
    driver.waitFor(
        [&] {
            const QStringList rows = shownRows(list);
            return rows.size() == 4 && std::all_of(rows.begin(), rows.end(), [](const QString& r) {
                       return r.contains(QStringLiteral("<b>") + kChineseWord +
                                         QStringLiteral("</b>"));
                   });
        },
        QStringLiteral("four marked hits for \"%1\" (rows: %2)")
            .arg(kChineseWord, shownRows(list).join(QStringLiteral("; "))));
    driver.waitFor([&] { return endRowShown(list); },
                   QStringLiteral("the end row under the Chinese hits"));
    driver.shot(QStringLiteral("search-chinese"));

    // Open two of them for the switcher, then clear the search.
    const QString firstOpened = list->model()->noteAt(0).title;
    clickNoteRow(driver, 0);
    driver.waitFor([&] { return driver.editorText().startsWith(firstOpened); },
                   QStringLiteral("the first hit to open"));
    backToList(driver);
    const QString secondOpened = noteList(driver)->model()->noteAt(1).title;
    clickNoteRow(driver, 1);
    driver.waitFor([&] { return driver.editorText().startsWith(secondOpened); },
                   QStringLiteral("the second hit to open"));

    // The recent-notes switcher: Ctrl+E from the editor, narrowed by a word of the first
    // note's title, its row opens that note.
    driver.click(driver.editor());
    driver.press(QKeySequence(QStringLiteral("Ctrl+E")));
    auto* recent = driver.find<mirt::notes::RecentOpenedNotesContent>(
        {}, QStringLiteral("the recent notes switcher"));
    driver.waitFor([&] { return recent->filteredNotes().size() >= 2; },
                   QStringLiteral("two recent notes"));
    driver.shot(QStringLiteral("recent-notes"));
    driver.click(recent->filterField());
    driver.type(firstOpened.section(QLatin1Char(' '), -1));
    driver.waitFor(
        [&] { return recent->filteredNotes().size() == 1 && recent->rows().size() == 1; },
        QStringLiteral("one recent note for \"%1\"").arg(firstOpened));
    QPointer<QWidget> recentGuard(recent);
    driver.click(recent->rows().first());
    driver.waitFor([&] { return !recentGuard || !recentGuard->isVisible(); },
                   QStringLiteral("the switcher to close"));
    driver.waitFor([&] { return driver.editorText().startsWith(firstOpened); },
                   QStringLiteral("the switcher to open \"%1\"").arg(firstOpened));
    backToList(driver);

    list = noteList(driver);
    search(driver, QString());
    driver.waitFor(
        [&] { return list->appliedSearchQuery().isEmpty() && list->model()->noteCount() >= 50; },
        QStringLiteral("the whole list back"));

    // Several selected with Ctrl, pinned: they lead the list.
    const QString a = list->model()->noteAt(3).id;
    const QString b = list->model()->noteAt(5).id;
    clickNoteRow(driver, 3, Qt::ControlModifier);
    clickNoteRow(driver, 5, Qt::ControlModifier);
    auto* toolbar = driver.find<mirt::notes::NoteListSelectionToolbar>(
        {}, QStringLiteral("the selection toolbar"));
    driver.shot(QStringLiteral("selected"));
    driver.click(toolbar->pinButton());
    // The pin refreshes the list, which holds no rows until the new first page arrives.
    driver.waitFor(
        [&] {
            if (list->model()->noteCount() < 2)
                return false;
            const QStringList top{list->model()->noteAt(0).id, list->model()->noteAt(1).id};
            return top.contains(a) && top.contains(b) && list->model()->noteAt(0).isPinned();
        },
        QStringLiteral("the two pinned notes to lead the list"));
    driver.shot(QStringLiteral("pinned"));

    // A new note goes right after the pinned ones: made beside the list, or on a page of its
    // own from the list's new-note button in a narrow window.
    const QString fresh = QStringLiteral("Fresh note after the pins");
    if (driver.variant().narrow()) {
        driver.click(driver.findByName(QStringLiteral("note-list-new-note-fab")));
        mirt::engine::CodeField* field = driver.editor();
        driver.waitFor([&] { return E2eDriver::holdsFocus(field); },
                       QStringLiteral("the new note's caret"));
    } else {
        newNote(driver);
    }
    driver.type(fresh);
    driver.waitFor(
        [&] { return list->model()->noteCount() > 2 && list->model()->noteAt(2).title == fresh; },
        QStringLiteral("the new note as the third row (rows: %1)").arg(firstTitles(list)));
    backToList(driver);
    list = noteList(driver);
    E2E_CHECK(
        list->model()->noteAt(0).isPinned() && list->model()->noteAt(1).isPinned() &&
            list->model()->noteAt(2).title == fresh,
        QStringLiteral("the pinned notes above the new one (rows: %1)").arg(firstTitles(list)));
    driver.shot(QStringLiteral("new-after-pins"));

    // Both to the trash, confirmed with Enter.
    clickNoteRow(driver, 0, Qt::ControlModifier);
    clickNoteRow(driver, 1, Qt::ControlModifier);
    toolbar = driver.find<mirt::notes::NoteListSelectionToolbar>(
        {}, QStringLiteral("the selection toolbar"));
    driver.click(toolbar->deleteButton());
    confirmDelete(driver, true);
    driver.waitFor(
        [&] {
            return list->model()->noteCount() > 0 && list->model()->noteAt(0).id != a &&
                   list->model()->noteAt(0).id != b;
        },
        QStringLiteral("the deleted notes to leave the list"));
    // The header swaps its selection bar back for the navigation button only then.
    QPointer<QWidget> selectionBar(toolbar);
    driver.waitFor([&] { return !selectionBar || !selectionBar->isVisible(); },
                   QStringLiteral("the selection bar to go"));
    driver.settle(300);

    // The trash: both there; one restored, the other deleted for good.
    showFilter(driver, QStringLiteral("Trash"));
    list = noteList(driver);
    driver.waitFor([&] { return list->model()->noteCount() == 2 && endRowShown(list); },
                   QStringLiteral("two notes in the trash above the end row (%1)")
                       .arg(list->model()->noteCount()));
    driver.shot(QStringLiteral("trash"));
    // A trashed note opens read-only; its menu restores it.
    const QString restored = list->model()->noteAt(0).id;
    const QString purged = list->model()->noteAt(1).id;
    const QString restoredTitle = list->model()->noteAt(0).title;
    clickNoteRow(driver, 0);
    // The menu offers what fits the note shown when it opens: the trashed one, not the last.
    driver.find<mirt::engine::CodeField>(
        [&](auto* field) {
            return field->readOnly() && field->codes().asString().startsWith(restoredTitle);
        },
        QStringLiteral("the trashed note \"%1\" to open read-only").arg(restoredTitle));
    driver.click(driver.findButton(QStringLiteral("More Actions")));
    driver.shot(QStringLiteral("trash-menu"));
    driver.click(menuItem(driver, QStringLiteral("editor.cmd.restore_note")));
    list = noteList(driver);
    driver.waitFor(
        [&] { return list->model()->noteCount() == 1 && list->model()->noteAt(0).id == purged; },
        QStringLiteral("the restored note to leave the trash"));
    // The other one, deleted for good from its row's menu, which outlines the row while open.
    const QRect purgedRow = noteRowRect(driver, 0);
    driver.rightClick(list->listView()->viewport(), purgedRow.center());
    mirt::ui_kit::AppPopupMenuItem* deleteItem = menuItem(driver, QStringLiteral("delete"));
    E2E_CHECK(list->model()->flagsAt(0).menuTarget, "the menu's row marked");
    {
        const QColor primary = mirt::ui_kit::AppThemeNotifier::of(list).scheme.primary;
        const QImage picture = list->listView()->viewport()->grab().toImage();
        const qreal scale = picture.devicePixelRatio();
        const QColor edge = picture.pixelColor(
            QPointF(purgedRow.left() + 2, purgedRow.center().y()).toPoint() * scale);
        E2E_CHECK(
            edge == primary,
            QStringLiteral("the row's outline in %1, not %2").arg(primary.name(), edge.name()));
    }
    driver.shot(QStringLiteral("trash-row-menu"));
    driver.click(deleteItem);
    confirmDelete(driver, false);
    E2E_CHECK(!list->model()->flagsAt(0).menuTarget, "no mark once the menu closed");
    driver.waitFor([&] { return list->model()->noteCount() == 0; },
                   QStringLiteral("an empty trash"));
    driver.shot(QStringLiteral("trash-empty"));

    showFilter(driver, QStringLiteral("All Notes"));
    list = noteList(driver);
    driver.waitFor(
        [&] {
            for (int row = 0; row < list->model()->noteCount(); ++row)
                if (list->model()->noteAt(row).id == restored)
                    return true;
            return false;
        },
        QStringLiteral("the restored note back in the list"));
    driver.report(QStringLiteral("restored"), restored);
    driver.report(QStringLiteral("purged"), purged);
}

class NoteListScenario final : public QObject {
    Q_OBJECT
private slots:
    void twoThousandNotes()
    {
        E2eHome home;
        E2eProgram program(home, QStringLiteral("note_list_use"));
        QVERIFY2(program.finish(), program.failure().constData());
        qInfo("2,000 notes through the local API in %.1f s",
              program.reported(QStringLiteral("seconds")).toDouble());
    }
};

E2E_REGISTER_SCENARIO(NoteListScenario)
#include "note_list_scenario.moc"
