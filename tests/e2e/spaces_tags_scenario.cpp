// Spaces and tags: spaces created, renamed, reordered and deleted; notes with nested tags typed
// in the chip editor; the sidebar's counts and tag tree after every save; the space selector.
#include "e2e_app_steps.h"
#include "e2e_driver.h"
#include "e2e_program.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "editor/note_editor_save_button.h"
#include "editor_engine/view/code_field.h"
#include "main_window.h"
#include "shell/home_navigation_drawer.h"
#include "spaces/space_item_widget.h"
#include "spaces/space_selector_content.h"
#include "spaces/space_sidebar.h"
#include "spaces/tag_chip.h"
#include "spaces/tag_input_widget.h"
#include "spaces/tag_tree_row.h"
#include "ui_kit/desktop_sidebar_label_row.h"
#include "ui_kit/desktop_sidebar_list_item.h"
#include "ui_kit/elided_label.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <algorithm>

namespace {

using mirt::spaces::SpaceItemWidget;
using mirt::spaces::TagTreeRow;
using mirt::ui_kit::DesktopSidebarLabelRow;
using mirt::ui_kit::DesktopSidebarListItem;

// The sidebar's rows live on while a narrow window keeps its drawer shut; they are read there
// and shown (drawer opened) only for clicks and pictures.
mirt::spaces::SpaceSidebar* sidebarOf(E2eDriver& driver)
{
    // findChildren returns hidden children too, so a shut drawer does not matter here. With no
    // sidebar built yet the result is null, and the readers below treat that as "no rows" so that
    // their polling can go on.
    const auto all = driver.window().findChildren<mirt::spaces::SpaceSidebar*>();
    return all.isEmpty() ? nullptr : all.first();
}

// Back from a narrow window's note page to the home; the first Back closes an open drawer.
void leaveNotePage(E2eDriver& driver)
{
    // The loop stops as soon as no Back button is visible. That early return also skips the wait
    // below, so a wide window that shows the sidebar beside an open editor is not asked to close
    // the editor. Three attempts leave room for one press spent on the drawer.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto back = driver.visible<QWidget>(
            [](QWidget* w) { return w->objectName() == QLatin1String("NoteDetailBack"); });
        if (back.isEmpty())
            return;
        driver.click(back.first());
        driver.settle(600);
    }
    driver.waitFor([&] { return driver.visible<mirt::engine::CodeField>().isEmpty(); },
                   QStringLiteral("the note page to close"));
}

void showSidebar(E2eDriver& driver)
{
    // A narrow window shows a note on a page of its own; the sidebar is the home's.
    leaveNotePage(driver);
    // Nothing is pressed when the navigation is already on screen. Otherwise one of the two
    // opening buttons is clicked, and the shortcut is the fallback for a layout that shows
    // neither.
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
    driver.findByName(QStringLiteral("AppDirKey"));
    driver.settle(400);
}

// "<title> <count>" of each sidebar row (system rows, then spaces), as the user reads them.
QStringList sidebarRows(E2eDriver& driver)
{
    // Title and trailing text are always joined by one space, so a row without a count keeps a
    // space at its end: "Trash ". The scenario's final comparison relies on that.
    QStringList rows;
    mirt::spaces::SpaceSidebar* sidebar = sidebarOf(driver);
    if (!sidebar)
        return rows;
    // The order is that of the object tree, not of positions on screen. isVisibleTo asks whether a
    // row would show if the sidebar did, which keeps the rows of a shut drawer and drops only
    // those hidden themselves.
    for (DesktopSidebarListItem* item : sidebar->findChildren<DesktopSidebarListItem*>()) {
        const auto labels = item->findChildren<DesktopSidebarLabelRow*>();
        // Rows of an older build are hidden until they are deleted.
        if (labels.isEmpty() || !item->isVisibleTo(sidebar))
            continue;
        rows << QStringLiteral("%1 %2").arg(labels.first()->titleLabel()->fullText(),
                                            labels.first()->trailingLabel()->text());
    }
    return rows;
}

void waitForSidebarRow(E2eDriver& driver, const QString& row)
{
    // The whole row text has to match, so "Work (1)" is not satisfied by "Work (10)" or by a
    // longer title ending the same way.
    driver.waitFor([&] { return sidebarRows(driver).contains(row); },
                   QStringLiteral("the sidebar row \"%1\" (rows: %2)")
                       .arg(row, sidebarRows(driver).join(QStringLiteral(", "))));
}

// Whether the row `title` is the selected one, read without opening a narrow window's drawer.
bool rowSelected(E2eDriver& driver, const QString& title)
{
    // Rows are identified by tooltip. Hidden ones are skipped because a row waiting for deletion
    // can carry the same title and a stale selection.
    mirt::spaces::SpaceSidebar* sidebar = sidebarOf(driver);
    if (!sidebar)
        return false;
    for (DesktopSidebarListItem* item : sidebar->findChildren<DesktopSidebarListItem*>())
        if (item->toolTip() == title && item->isVisibleTo(sidebar) && item->isSelected())
            return true;
    return false;
}

// Opens the navigation first, leaving a narrow window's note page if need be, so the returned row
// can be clicked. Use the pointer at once: the sidebar replaces its rows when it rebuilds.
DesktopSidebarListItem* sidebarRow(E2eDriver& driver, const QString& title)
{
    showSidebar(driver);
    return driver.find<DesktopSidebarListItem>(
        [&](DesktopSidebarListItem* item) { return item->toolTip() == title; },
        QStringLiteral("the sidebar row \"%1\"").arg(title));
}

// The name must be new and the space empty, since success is read from the sidebar: creating
// "Work" ends when the row "Work (0)" appears.
void createSpace(E2eDriver& driver, const QString& name)
{
    driver.pressOnWindow(QKeySequence(QStringLiteral("Ctrl+Shift+N")));
    QWidget* dialog = driver.findByName(QStringLiteral("CreateSpaceDialog"));
    auto* field = driver.find<QLineEdit>([&](QLineEdit* e) { return dialog->isAncestorOf(e); },
                                         QStringLiteral("the space name field"));
    // Typing names no target widget, so the caret has to be in the field before the first key is
    // sent.
    driver.waitFor([&] { return E2eDriver::holdsFocus(field); },
                   QStringLiteral("the space name field's caret"));
    driver.type(name);
    driver.press(Qt::Key_Return);
    waitForSidebarRow(driver, name + QStringLiteral(" (0)"));
}

// The loaded tag tree rows' full paths, top to bottom.
QStringList tagTreePaths(E2eDriver& driver)
{
    // Only visible rows are read, so children of a closed tag are missing from the list. A row
    // whose count is not there yet reads "work -", which keeps it distinct from a real count such
    // as "work 2".
    QStringList paths;
    for (TagTreeRow* row : driver.visible<TagTreeRow>())
        paths << row->node().fullPath + QStringLiteral(" ") +
                     (row->node().noteCount ? QString::number(*row->node().noteCount)
                                            : QStringLiteral("-"));
    return paths;
}

TagTreeRow* tagRow(E2eDriver& driver, const QString& fullPath)
{
    return driver.find<TagTreeRow>(
        [&](TagTreeRow* row) { return row->node().fullPath == fullPath; },
        QStringLiteral("the tag tree row \"%1\"").arg(fullPath));
}

// Parents must be opened first: the row for "work/projects" can be found only once "work" is open.
void expandTag(E2eDriver& driver, const QString& fullPath)
{
    TagTreeRow* row = tagRow(driver, fullPath);
    // A row that is already open is left alone, so the call can be repeated. The click goes to the
    // row's slot rather than its middle.
    if (!row->isExpanded())
        driver.click(row, row->slotRect().center());
    // The row is looked up again on every poll instead of through `row`, so the wait still holds
    // if the tree replaces its rows while opening.
    driver.waitFor([&] { return tagRow(driver, fullPath)->isExpanded(); },
                   QStringLiteral("\"%1\" to open").arg(fullPath));
}

// The properties are opened only when no chip editor is visible, so a caller can ask for it again
// while the same note stays open.
mirt::spaces::TagInputWidget* tagEditor(E2eDriver& driver)
{
    if (driver.visible<mirt::spaces::TagInputWidget>().isEmpty())
        openProperties(driver);
    return driver.find<mirt::spaces::TagInputWidget>({}, QStringLiteral("the tag chip editor"));
}

// The save button showing `more` is taken as the sign that nothing is left to save; the button
// itself is not needed.
void waitSaved(E2eDriver& driver)
{
    driver.find<mirt::editor::NoteEditorSaveButton>(
        [](auto* button) {
            return button->shown() == mirt::editor::NoteEditorSaveButton::Shown::more;
        },
        QStringLiteral("the note to be saved"));
}

// A new note in the current space, typed, tagged in the chip editor and saved.
void writeTaggedNote(E2eDriver& driver, const QString& text, const QString& tag)
{
    // The note is saved twice, first with its text alone and then with its tag. It is still open
    // on return, which the stage uses to edit the chip afterwards.
    driver.pressOnWindow(QKeySequence(QStringLiteral("Ctrl+N")));
    mirt::engine::CodeField* field = driver.editor();
    driver.waitFor([&] { return E2eDriver::holdsFocus(field); },
                   QStringLiteral("the new note's caret"));
    driver.type(text);
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    waitSaved(driver);
    mirt::spaces::TagInputWidget* tags = tagEditor(driver);
    driver.click(tags->newTagField());
    driver.type(tag);
    driver.press(Qt::Key_Return);
    // Return turns the typed text into a chip. Its full path must be in the list before focus
    // moves away and the second save starts.
    driver.waitFor([&] { return tags->tags().contains(tag); },
                   QStringLiteral("the chip \"%1\"").arg(tag));
    // The caret goes back into the text, so the second Ctrl+S is pressed from the same place as
    // the first.
    driver.click(field);
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    waitSaved(driver);
}

SpaceItemWidget* spaceItem(E2eDriver& driver, const QString& name)
{
    return driver.find<SpaceItemWidget>(
        [&](SpaceItemWidget* item) { return item->space().name == name; },
        QStringLiteral("the space management row \"%1\"").arg(name));
}

// Names are sorted by each row's global y, so the result is the order on screen, whatever order
// the lookup returns.
QStringList managedOrder(E2eDriver& driver)
{
    QList<SpaceItemWidget*> items = driver.visible<SpaceItemWidget>();
    std::sort(items.begin(), items.end(), [](auto* a, auto* b) {
        return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
    });
    QStringList names;
    for (SpaceItemWidget* item : items)
        names << item->space().name;
    return names;
}

} // namespace

// Its reported "sidebar" string is what SpacesTagsScenario checks and then hands to the reopen
// stage.
E2E_STAGE("spaces_tags")
{
    driver.launch();
    showSidebar(driver);
    // The order of creation matters later: the second space, renamed by then, is dragged above the
    // first.
    createSpace(driver, QStringLiteral("Work"));
    createSpace(driver, QStringLiteral("Home"));
    createSpace(driver, QStringLiteral("Errands"));
    waitForSidebarRow(driver, QStringLiteral("All Notes (0)"));
    driver.shot(QStringLiteral("spaces"));

    // Two notes in Work with nested tags: counts and the tag tree follow each save.
    driver.click(sidebarRow(driver, QStringLiteral("Work")));
    // The filter must be in place before Ctrl+N, because the new note goes into the current space
    // and the counts below expect it in Work.
    driver.waitFor([&] { return rowSelected(driver, QStringLiteral("Work")); },
                   QStringLiteral("the Work filter"));
    writeTaggedNote(driver, QStringLiteral("Alpha plan\nMilestones for the first quarter"),
                    QStringLiteral("work/projects/alpha"));
    waitForSidebarRow(driver, QStringLiteral("Work (1)"));
    waitForSidebarRow(driver, QStringLiteral("All Notes (1)"));
    showSidebar(driver);
    expandTag(driver, QStringLiteral("work"));
    expandTag(driver, QStringLiteral("work/projects"));
    driver.waitFor(
        [&] { return tagTreePaths(driver).contains(QStringLiteral("work/projects/alpha 1")); },
        QStringLiteral("alpha in the tag tree (tree: %1)")
            .arg(tagTreePaths(driver).join(QStringLiteral(", "))));

    // A second note; its chip renamed in place before the last save. The open tree follows.
    writeTaggedNote(driver, QStringLiteral("Beta review\n测试评审"),
                    QStringLiteral("work/projects/beta"));
    waitForSidebarRow(driver, QStringLiteral("Work (2)"));
    waitForSidebarRow(driver, QStringLiteral("All Notes (2)"));
    mirt::spaces::TagInputWidget* tags = tagEditor(driver);
    mirt::spaces::TagChip* chip = driver.find<mirt::spaces::TagChip>(
        [&](mirt::spaces::TagChip* c) { return tags->isAncestorOf(c); },
        QStringLiteral("the beta chip"));
    // Clicking the chip's label swaps it for an edit field in place.
    driver.click(chip->findChild<QWidget*>(QStringLiteral("TagChipLabel")));
    driver.waitFor([&] { return E2eDriver::holdsFocus(tags->editField()); },
                   QStringLiteral("the chip's edit field"));
    driver.shot(QStringLiteral("chip-editing"));
    tags->editField()->selectAll();
    driver.type(QStringLiteral("work/projects/gamma"));
    driver.press(Qt::Key_Return);
    // Equality, not contains: a list of beta and gamma would mean that a chip was added instead of
    // renamed.
    driver.waitFor(
        [&] { return tags->tags() == QStringList{QStringLiteral("work/projects/gamma")}; },
        QStringLiteral("the renamed chip"));
    driver.click(driver.editor());
    driver.press(QKeySequence(QStringLiteral("Ctrl+S")));
    waitSaved(driver);
    showSidebar(driver);
    // No tag is expanded again here, so finding the alpha and gamma rows also shows that "work"
    // and "work/projects" stayed open. The parent adds up its descendants: one alpha note and one
    // gamma note make "work 2".
    driver.waitFor(
        [&] {
            const QStringList paths = tagTreePaths(driver);
            return paths.contains(QStringLiteral("work/projects/alpha 1")) &&
                   paths.contains(QStringLiteral("work/projects/gamma 1")) &&
                   !paths.contains(QStringLiteral("work/projects/beta 1")) &&
                   paths.contains(QStringLiteral("work 2"));
        },
        QStringLiteral("the open tree to follow the saves (tree: %1)")
            .arg(tagTreePaths(driver).join(QStringLiteral(", "))));
    driver.shot(QStringLiteral("tag-tree"));

    // Space management: rename, reorder by the handle, delete.
    driver.click(driver.findByName(QStringLiteral("SidebarSpaceSettingsButton")));
    driver.findByName(QStringLiteral("SpaceSettingsList"));
    SpaceItemWidget* home = spaceItem(driver, QStringLiteral("Home"));
    driver.click(home->editButton());
    auto* rename = driver.find<QLineEdit>([](QLineEdit* e) { return E2eDriver::holdsFocus(e); },
                                          QStringLiteral("the rename field"));
    rename->selectAll();
    driver.type(QStringLiteral("Personal"));
    driver.press(Qt::Key_Return);
    waitForSidebarRow(driver, QStringLiteral("Personal (0)"));
    driver.shot(QStringLiteral("renamed"));

    // Both rows are looked up afresh, since the rename may have replaced the widgets; the old name
    // would no longer match.
    SpaceItemWidget* personal = spaceItem(driver, QStringLiteral("Personal"));
    SpaceItemWidget* work = spaceItem(driver, QStringLiteral("Work"));
    QWidget* handle = personal->dragHandle();
    // The drop point is a quarter of the way down Work's row, in its upper half, expressed in the
    // handle's coordinates. With Work's top 48 pixels above the handle's and a height of 40, y is
    // -48 + 10 = -38. The x stays the handle's own, so the drag is vertical.
    const QPoint above = handle->mapFromGlobal(work->mapToGlobal(QPoint(0, work->height() / 4)));
    driver.drag(handle, handle->rect().center(), QPoint(handle->rect().center().x(), above.y()));
    driver.waitFor(
        [&] {
            return managedOrder(driver) == QStringList{QStringLiteral("Personal"),
                                                       QStringLiteral("Work"),
                                                       QStringLiteral("Errands")};
        },
        QStringLiteral("Personal to move first (order: %1)")
            .arg(managedOrder(driver).join(QStringLiteral(", "))));
    driver.shot(QStringLiteral("reordered"));

    driver.click(spaceItem(driver, QStringLiteral("Errands"))->deleteButton());
    QWidget* confirm = driver.findByName(QStringLiteral("SpaceDeleteConfirm"));
    // The button is searched for inside the confirmation only, so another "Delete" on screen
    // cannot be hit.
    driver.click(driver.findButtonIn(confirm, QStringLiteral("Delete")));
    driver.waitFor(
        [&] {
            return managedOrder(driver) ==
                   QStringList{QStringLiteral("Personal"), QStringLiteral("Work")};
        },
        QStringLiteral("Errands to go (order: %1)")
            .arg(managedOrder(driver).join(QStringLiteral(", "))));
    driver.click(driver.findByName(QStringLiteral("SpaceSettingsClose")));
    driver.waitFor([&] { return driver.visible<SpaceItemWidget>().isEmpty(); },
                   QStringLiteral("space management to close"));
    driver.report(QStringLiteral("sidebar"), sidebarRows(driver).join(QStringLiteral("|")));

    // The space selector: filtered by name, chosen with Enter.
    driver.click(sidebarRow(driver, QStringLiteral("All Notes")));
    driver.pressOnWindow(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    auto* selector =
        driver.find<mirt::spaces::SpaceSelectorContent>({}, QStringLiteral("the space selector"));
    driver.shot(QStringLiteral("selector"));
    driver.waitFor([&] { return E2eDriver::holdsFocus(selector->filterField()); },
                   QStringLiteral("the selector's filter field to take the keys"));
    // Of the two spaces left, Personal and Work, only Personal matches "Pers". The pause lets the
    // filter apply before Return picks the entry.
    driver.type(QStringLiteral("Pers"));
    driver.settle(300);
    // Watched from before the Return: the choice closes the selector and deletes it.
    QPointer<QWidget> selectorGuard(selector);
    driver.press(Qt::Key_Return);
    driver.waitFor([&] { return !selectorGuard || !selectorGuard->isVisible(); },
                   QStringLiteral("the selector to close"));
    showSidebar(driver);
    driver.shot(QStringLiteral("selected"));
    // All Notes was clicked just before the selector opened, so this selection can only come from
    // the choice made there.
    driver.waitFor([&] { return rowSelected(driver, QStringLiteral("Personal")); },
                   QStringLiteral("the chosen space to be selected in the sidebar"));
}

E2E_STAGE("spaces_tags_reopen")
{
    driver.launch();
    showSidebar(driver);
    const QString expected = driver.arguments().value(0);
    // Comparing the joined string covers titles, counts and order of all rows at once.
    driver.waitFor([&] { return sidebarRows(driver).join(QStringLiteral("|")) == expected; },
                   QStringLiteral("the same sidebar after a restart (now %1, before %2)")
                       .arg(sidebarRows(driver).join(QStringLiteral("|")), expected));
    driver.shot(QStringLiteral("reopened"));
}

class SpacesTagsScenario final : public QObject {
    Q_OBJECT
private slots:
    void spacesAndNestedTags()
    {
        // Both programs run on this one home, which is how the second finds the spaces and notes
        // the first one saved. It must outlive them both.
        E2eHome home;
        QString sidebar;
        {
            // The inner scope ends the first program before the second starts on the same home;
            // its report is copied out beforehand.
            E2eProgram program(home, QStringLiteral("spaces_tags"));
            QVERIFY2(program.finish(), program.failure().constData());
            sidebar = program.reported(QStringLiteral("sidebar")).toString();
        }
        // Personal ahead of Work proves the drag, Errands missing between them the deletion, and
        // the counts that both notes are in Work. Only the beginning is compared, so further rows
        // may follow.
        QVERIFY2(sidebar.startsWith(
                     QStringLiteral("All Notes (2)|Inbox (0)|Trash |Personal (0)|Work (2)")),
                 qPrintable(sidebar));
        E2eProgram reopen(home, QStringLiteral("spaces_tags_reopen"), {sidebar});
        QVERIFY2(reopen.finish(), reopen.failure().constData());
    }
};

E2E_REGISTER_SCENARIO(SpacesTagsScenario)
#include "spaces_tags_scenario.moc"
