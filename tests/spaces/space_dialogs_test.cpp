// The space settings, the new-space dialog, the name field and the new-space and new-note
// actions, rendered offscreen against a fake core.

#include "../core_bridge/await_task.h"
#include "commands/app_command_palette_bus.h"
#include "commands/app_command_palette_lifecycle.h"
#include "space_screens_fixture.h"
#include "spaces/create_app_note.h"
#include "spaces/create_app_note_links.h"
#include "spaces/create_app_space.h"
#include "spaces/create_space_dialog.h"
#include "spaces/space_app_commands.h"
#include "spaces/space_edit_dialog.h"
#include "spaces/space_item_widget.h"
#include "spaces/space_list_loading_shared.h"
#include "spaces/space_name_field.h"
#include "spaces/space_name_input.h"
#include "spaces/space_settings_page.h"
#include "spaces/space_sidebar.h"
#include "ui_kit/app_alert_dialog.h"
#include "ui_kit/app_modal_layer_coordinator.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_snack_bar.h"
#include "ui_kit/elided_text_block.h"
#include "ui_kit/modal_navigator.h"
#include "ui_kit/toast_layer.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace mirt::spaces;
using mirt::testing::ScreensFixture;
using mirt::testing::settleEvents;
using mirt::ui_kit::AppAlertDialog;
using mirt::ui_kit::AppSnackBar;

namespace {

// The open space settings page of the window, or null.
SpaceSettingsPage* openPage(QWidget& window)
{
    // Null also stands for a closed dialog, so tests can poll this until the page has been
    // destroyed.
    return window.findChild<SpaceSettingsPage*>();
}

// Reads the ids from the row widgets, so a comparison covers the order on screen and not the order
// the fake core holds.
QStringList itemIds(const SpaceSettingsPage& page)
{
    QStringList ids;
    for (SpaceItemWidget* item : page.items())
        ids << item->space().id;
    return ids;
}

// Exactly the longest name the field takes: one more character is already over the limit.
QString fifty()
{
    return QString(50, QLatin1Char('a'));
}

} // namespace

// Every test drives the real widgets and then compares what they show with what the fake core
// recorded. The fail flags of m_fixture->core make its next calls fail; lists such as created,
// deleted and lastOrderArguments hold what reached it. The dialogs return coroutine tasks that
// stay pending until the dialog is answered, so a test clicks first and awaits afterwards.
// Awaiting before the click would block the test.
class SpaceDialogsTest : public QObject {
    Q_OBJECT

private:
    // Holds the container and the fake core that the window's widgets refer to, so it has to
    // outlive m_window.
    std::unique_ptr<ScreensFixture> m_fixture;
    std::unique_ptr<QWidget> m_window;

    // Opens the settings at the given window width and returns the page. The task is let go here
    // while the dialog stays open, so callers follow the page and not the task. Changes to the
    // fake core's list belong before this call, because the rows are built from it.
    SpaceSettingsPage* showSettings(int width = 1000)
    {
        m_window->resize(width, 700);
        auto task = SpaceEditDialog::show(*m_fixture->container, m_window.get());
        Q_UNUSED(task);
        settleEvents();
        return openPage(*m_window);
    }

private slots:
    void init()
    {
        // Set before a dialog is opened, so that opening and closing need no waiting for
        // transitions.
        mirt::ui_kit::ModalNavigator::setAnimationsEnabled(false);
        m_fixture = std::make_unique<ScreensFixture>();
        m_window = std::make_unique<QWidget>();
        m_fixture->attach(m_window.get());
        m_window->resize(1000, 700);
        m_window->show();
        // A failed check in init makes Qt Test skip the test function, so no test runs against a
        // window that was not exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // The window goes first: its children were built with a reference to the fixture's
        // container, and destroying them after it would leave them with a dangling reference.
        m_window.reset();
        m_fixture.reset();
    }

    // Covers both ways text gets in, by key and by clipboard, since the limit has to act on the
    // edit itself and not just on validation.
    void nameFieldLimitsTypedAndPastedText()
    {
        SpaceNameField field;
        field.show();
        QLineEdit* edit = field.lineEdit();
        QTest::keyClicks(edit, fifty());
        QCOMPARE(edit->text(), fifty());
        // The 51st character is dropped and the 50 already there stay as they were.
        QTest::keyClick(edit, Qt::Key_B);
        QCOMPARE(edit->text(), fifty());

        edit->clear();
        // 53 characters go to the clipboard; the paste is cut and not refused, so the first 50
        // remain and "xyz" is lost.
        QApplication::clipboard()->setText(fifty() + QStringLiteral("xyz"));
        edit->paste();
        QCOMPARE(edit->text(), fifty());
    }

    // The rows pair each input with either a name or a message, one of the two being empty.
    void nameFieldShowsTheRuleAndClearsOnEdit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");    // the name handed on; empty when refused
        QTest::addColumn<QString>("message"); // the message shown; empty when valid
        // The expected character message is Chinese although the empty-name message below is
        // English: the rule has one text for both languages.
        const QString chars = QStringLiteral(
            "目录名称只能包含中英文、数字、空格、点号、下划线和连字符，且首字符必须是字母或数字");
        QTest::newRow("trimmed") << "  a b  "
                                 << "a b"
                                 << "";
        QTest::newRow("mixed") << "工作 Notes.1"
                               << "工作 Notes.1"
                               << "";
        QTest::newRow("slash") << "a/b"
                               << "" << chars;
        // Three spaces trim to nothing, which gives the message for an empty name and not the one
        // about characters.
        QTest::newRow("blank") << "   "
                               << ""
                               << "Space name cannot be empty";
    }

    void nameFieldShowsTheRuleAndClearsOnEdit()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, message);
        SpaceNameField field(text);
        field.show();
        const std::optional<QString> result = field.validate();
        // A refusal is nullopt, which value_or turns into the empty string of the table. The two
        // cannot be confused, because an empty name is itself refused.
        QCOMPARE(result.value_or(QString()), name);
        QCOMPARE(field.message().value_or(QString()), message);
        // One key press is enough to drop the message, without a new validation. In the valid rows
        // there is no message beforehand, and the edit must not bring one up.
        QTest::keyClick(field.lineEdit(), Qt::Key_X);
        QCOMPARE(field.message(), std::nullopt);
    }

    // Goes through both outcomes of the task: a trimmed name after a valid answer, nullopt after
    // cancel.
    void createSpaceDialogAnswersTheTrimmedNameOrNothing()
    {
        auto task = CreateSpaceDialog::show(m_window.get());
        // No events are processed between the call and this lookup, so show has to put the dialog
        // up before it returns its pending task.
        QList<AppAlertDialog*> open = AppAlertDialog::openDialogs(m_window.get());
        QCOMPARE(open.size(), 1);
        AppAlertDialog* dialog = open.front();
        QCOMPARE(dialog->title(), QStringLiteral("New Space"));
        auto* field = dialog->findChild<SpaceNameField*>();
        // The focus arrives through the event loop, hence the retrying check.
        QTRY_VERIFY(field->lineEdit()->hasFocus());
        // An invalid name keeps the dialog open with the message.
        QTest::keyClicks(field->lineEdit(), QStringLiteral(".hidden"));
        // A leading dot breaks the name rule, so save must leave the task pending.
        dialog->actionButton(QStringLiteral("save"))->click();
        QVERIFY(dialog->isOpen());
        QVERIFY(field->message().has_value());
        field->lineEdit()->setText(QStringLiteral("  Projects "));
        // Return has to answer the dialog just as the save button does; the spaces around
        // "Projects" are gone from the result.
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        QCOMPARE(mirt::testing::await(std::move(task)), std::optional<QString>("Projects"));

        auto cancelled = CreateSpaceDialog::show(m_window.get());
        AppAlertDialog::openDialogs(m_window.get()).front()->actionButton("cancel")->click();
        QCOMPARE(mirt::testing::await(std::move(cancelled)), std::nullopt);
    }

    // Runs the same steps twice, first with a core that accepts and then with one that refuses,
    // and compares the totals at the end.
    void createAppSpaceCreatesOrToastsTheFailure()
    {
        // Installed before the first action so that a failure has a layer to appear on, and kept
        // to read the messages back.
        mirt::ui_kit::ToastLayer* toasts = mirt::ui_kit::ToastLayer::install(m_window.get());
        for (bool fail : {false, true}) {
            m_fixture->core.failCreate = fail;
            auto task = CreateAppSpace::show(m_window.get(), *m_fixture->container);
            AppAlertDialog* dialog = AppAlertDialog::openDialogs(m_window.get()).front();
            dialog->findChild<SpaceNameField*>()->lineEdit()->setText(QStringLiteral("Trips"));
            dialog->actionButton(QStringLiteral("save"))->click();
            // Waits for the whole action, including the core call. Otherwise the next round could
            // change failCreate under a running call, or front() could find the old dialog.
            mirt::testing::await(std::move(task));
        }
        // Two attempts leave one entry, since the fake records no refused creation. Likewise there
        // is one toast in all, so the success shows none.
        QCOMPARE(m_fixture->core.created, QStringList{"Trips"});
        QCOMPARE(toasts->messages(),
                 QStringList{"Failed to create space: name taken"});
    }

    // Showing the settings works as a toggle: the second call opens no second page but closes the
    // first.
    void settingsOpenAndASecondShowClosesThem()
    {
        SpaceSettingsPage* page = showSettings();
        QVERIFY(page != nullptr);
        auto& layer = m_fixture->container->read(mirt::ui_kit::appModalLayerCoordinatorProvider);
        // The coordinator has to name the open surface while the page is up and hold nothing once
        // it is closed, which the end of this test checks.
        QVERIFY(layer.activeSurfaceId() == mirt::ui_kit::AppModalSurfaceId::spaceEdit);
        QCOMPARE(itemIds(*page), (QStringList{"A", "B", "C"}));
        // The task is kept in a variable until the test ends, while the checks below poll for the
        // page to disappear.
        auto second = SpaceEditDialog::show(*m_fixture->container, m_window.get());
        QTRY_VERIFY(openPage(*m_window) == nullptr);
        QTRY_VERIFY(!layer.activeSurfaceId().has_value());
    }

    // The first click selects a row, and a click on the selected row starts the rename. Escape
    // then ends the rename and the selection together but leaves the dialog open.
    void tapSelectsThenRenamesAndEscapeCancelsOnlyTheField()
    {
        SpaceSettingsPage* page = showSettings();
        SpaceItemWidget* first = page->items()[0];
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() / 2, 10));
        QCOMPARE(page->selectedId(), std::optional<QString>("A"));
        QVERIFY(!page->isBusy());
        // The row is looked up again and the old pointer not reused, so the test holds even if
        // selecting rebuilds the rows.
        first = page->items()[0];
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() / 2, 10));
        QCOMPARE(page->editingId(), std::optional<QString>("A"));
        QVERIFY(page->nameInput() != nullptr);
        QCOMPARE(page->nameInput()->field()->text(), QStringLiteral("Work"));
        // A rename makes the page busy, which blocks adding a space at the same time.
        QVERIFY(!page->newSpaceButton()->isEnabled());

        QLineEdit* edit = page->nameInput()->field()->lineEdit();
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_Escape);
        settleEvents();
        // Compares with the earlier pointer, so a page that was closed and opened again would fail
        // here too.
        QVERIFY(openPage(*m_window) == page);
        QCOMPARE(page->editingId(), std::nullopt);
        QCOMPARE(page->selectedId(), std::nullopt);
    }

    // Saves the same text twice, first against a refusing core and then against an accepting one.
    void renameSavesOrKeepsTheFieldWithASnackBar()
    {
        SpaceSettingsPage* page = showSettings();
        page->items()[1]->editButton()->click();
        QCOMPARE(page->editingId(), std::optional<QString>("B"));
        m_fixture->core.failUpdate = true;
        page->nameInput()->field()->lineEdit()->setText(QStringLiteral("Family"));
        page->nameInput()->save();
        settleEvents();
        // A refused save must keep the field open, so that the typed name is not lost.
        QCOMPARE(page->editingId(), std::optional<QString>("B"));
        QWidget* surface = page->nameInput()->window();
        Q_UNUSED(surface);
        AppSnackBar* bar = nullptr;
        // Ends with the last bar found, or with null when there is none, which the check below
        // reports before the pointer is used.
        for (AppSnackBar* candidate : m_window->findChildren<AppSnackBar*>())
            bar = candidate;
        QVERIFY(bar != nullptr);
        QCOMPARE(bar->text(),
                 QStringLiteral("Failed to update space: rename refused"));
        QCOMPARE(bar->tint(), AppSnackBar::Tint::error);

        m_fixture->core.failUpdate = false;
        // Nothing is typed again: the field still holds "Family" from the refused attempt, and
        // this second save sends it.
        page->nameInput()->save();
        settleEvents();
        QCOMPARE(page->editingId(), std::nullopt);
        // The closed field and the new name in the row are separate steps, so the row is polled
        // until the refreshed name arrives.
        QTRY_COMPARE(page->items()[1]->space().name, QStringLiteral("Family"));
    }

    // Adding a space puts the whole page in a busy state: the rows lose their actions and ignore
    // clicks until the field is saved or cancelled.
    void enteringANewSpaceMakesTheDialogBusy()
    {
        SpaceSettingsPage* page = showSettings();
        page->newSpaceButton()->click();
        QVERIFY(page->isAddingNew());
        QVERIFY(!page->newSpaceButton()->isEnabled());
        for (SpaceItemWidget* item : page->items()) {
            QVERIFY(!item->showsActions());
            QVERIFY(item->editButton()->isHidden());
        }
        // Taps are ignored while busy.
        SpaceItemWidget* first = page->items()[0];
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() / 2, 10));
        QCOMPARE(page->selectedId(), std::nullopt);

        QLineEdit* edit = page->nameInput()->field()->lineEdit();
        QTRY_VERIFY(edit->hasFocus());
        // Escape belongs to the name field here, so it ends the adding and must not close the page
        // behind it.
        QTest::keyClick(edit, Qt::Key_Escape);
        settleEvents();
        QVERIFY(openPage(*m_window) == page);
        QVERIFY(!page->isAddingNew());

        page->newSpaceButton()->click();
        page->nameInput()->field()->lineEdit()->setText(QStringLiteral("Ideas"));
        page->nameInput()->save();
        QTRY_VERIFY(!page->isAddingNew());
        // The fake core uses the name of a created space as its id, which is why "Ideas" stands
        // among the ids.
        QTRY_COMPARE(itemIds(*page), (QStringList{"A", "B", "C", "Ideas"}));
    }

    // Cancel comes first in the loop, so the same row is still there for the second round, which
    // really deletes it.
    void deleteAsksFirst()
    {
        SpaceSettingsPage* page = showSettings();
        for (const QString& answer : {QStringLiteral("cancel"), QStringLiteral("delete")}) {
            page->items()[2]->deleteButton()->click();
            const QList<AppAlertDialog*> open = AppAlertDialog::openDialogs(m_window.get());
            QCOMPARE(open.size(), 1);
            // The question shows the name of the space, "Reading", while the core is later given
            // its id, "C".
            QCOMPARE(open.front()->text(),
                     QStringLiteral("Are you sure you want to delete space \"Reading\"?"));
            open.front()->actionButton(answer)->click();
            settleEvents();
        }
        // A single entry after two rounds shows that cancel sent nothing to the core.
        QCOMPARE(m_fixture->core.deleted, QStringList{"C"});
        QTRY_COMPARE(itemIds(*page), (QStringList{"A", "B"}));
        QVERIFY(openPage(*m_window) == page);
    }

    // The core is told a move by neighbours and not by index: the moved id, the id before it and
    // the id after it at the new place.
    void dragReordersThroughTheCoreOrder()
    {
        // Set before the page opens, so that its five rows come from this list.
        m_fixture->core.spaceIds = {"A", "B", "C", "D", "E"};
        SpaceSettingsPage* page = showSettings();
        QCOMPARE(page->items().size(), 5);
        // The first row's handle dragged below the third row: drop index 3.
        QWidget* handle = page->items()[0]->dragHandle();
        SpaceItemWidget* third = page->items()[2];
        // A point two pixels above the lower edge of the third row. It goes through window
        // coordinates into those of the handle, because the mouse events below are sent to the
        // handle even while the pointer is over another row.
        const QPoint target = handle->mapFrom(
            m_window.get(), third->mapTo(m_window.get(), QPoint(10, third->height() - 2)));
        QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
        // A short move comes before the jump to the target, so the handle sees the drag begin near
        // the place of the press.
        QTest::mouseMove(handle, handle->rect().center() + QPoint(0, 5));
        QTest::mouseMove(handle, target);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, target);
        settleEvents();
        // Index 3 counts the rows before the move. Taking A out of A B C D E and putting it ahead
        // of D gives B C A D E, so its neighbours are C and D.
        QCOMPARE(m_fixture->core.lastOrderArguments, (QStringList{"A", "C", "D"}));
        QTRY_COMPARE(itemIds(*page), (QStringList{"B", "C", "A", "D", "E"}));

        // A refused move puts the order back and says why.
        m_fixture->core.failReorder = true;
        page->dropRow(4, 0);
        settleEvents();
        QCOMPARE(m_fixture->core.lastOrderArguments, (QStringList{"E", "<none>", "B"}));
        QTRY_COMPARE(itemIds(*page), (QStringList{"B", "C", "A", "D", "E"}));
        // value(0) gives null for an empty list, where front() would be undefined, so a missing
        // bar fails the next check cleanly.
        AppSnackBar* bar = m_window->findChildren<AppSnackBar*>().value(0);
        QVERIFY(bar != nullptr);
        QCOMPARE(bar->text(),
                 QStringLiteral("Failed to update space order: order refused"));
    }

    void loadingStandInsOfTheSpaceField()
    {
        std::unique_ptr<QWidget> loading(SpaceListLoadingShared::propertiesDirectoryRow());
        QCOMPARE(loading->findChild<mirt::ui_kit::AppProgressRing*>()->ringSize(), 24);
        int retries = 0;
        // The callback holds retries by reference, which is valid because the widget is destroyed
        // before that variable.
        std::unique_ptr<QWidget> error(SpaceListLoadingShared::propertiesDirectoryError(
            [&retries] { ++retries; }, QStringLiteral("disk gone")));
        auto* detail =
            error->findChild<mirt::ui_kit::ElidedTextBlock*>(QStringLiteral("SpaceFieldErrorText"));
        QCOMPARE(detail->text(), QStringLiteral("disk gone"));
        // A long text keeps to two lines, the second cut with an ellipsis.
        detail->setText(QString(40, QLatin1Char(' ')).replace(QLatin1Char(' '), "word "));
        detail->resize(120, 100);
        const QStringList lines = detail->shownLines();
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.back().endsWith(QChar(0x2026)));
        error->findChild<QPushButton*>()->click();
        QCOMPARE(retries, 1);
        std::unique_ptr<QWidget> count(SpaceListLoadingShared::sidebarNoteCountPlaceholder());
        QCOMPARE(count->findChild<mirt::ui_kit::AppProgressRing*>()->ringSize(), 14);
    }

    // Here blank counts the calls that open a blank note in place, and routes lists the locations
    // sent to the router. The rows sit on both sides of the width limit, 599 and 600, and in the
    // trash view neither may happen.
    void createAppNoteByViewAndWidth_data()
    {
        QTest::addColumn<QString>("space");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("blank");
        QTest::addColumn<QStringList>("routes");
        QTest::newRow("trash: nothing") << "trash" << 1000 << 0 << QStringList();
        QTest::newRow("599: the route") << "" << 599 << 0 << QStringList{"/note/new"};
        QTest::newRow("600: in place") << "" << 600 << 1 << QStringList();
    }

    void createAppNoteByViewAndWidth()
    {
        QFETCH(QString, space);
        QFETCH(int, width);
        QFETCH(int, blank);
        QFETCH(QStringList, routes);
        auto& links = m_fixture->container->read(createAppNoteLinksProvider);
        int blanks = 0;
        QStringList went;
        // The co_return makes this lambda a coroutine, as the link expects a task. It finishes at
        // once, so awaiting the action does not hang on it.
        links.connectNoteEditor([&blanks]() -> QCoro::Task<void> {
            ++blanks;
            co_return;
        });
        links.connectRouter([&went](const QString& location) { went << location; });
        m_fixture->filter().setFilter(space);
        // The action takes the window as an argument and chooses by its width, so the size must be
        // set before the call.
        m_window->resize(width, 600);
        // Both captured locals are compared right after this, so the action has to be finished and
        // not merely started.
        mirt::testing::await(CreateAppNote::start(m_window.get(), *m_fixture->container));
        QCOMPARE(blanks, blank);
        QCOMPARE(went, routes);
    }

    // Creating the first space destroys the button that was clicked. Qt would then pass the focus
    // along the focus chain, so the test makes sure it goes back to the editor that had it before.
    void aNewSpaceFromTheEmptySidebarGivesTheKeyboardBackWhereItWas()
    {
        // Emptied before the sidebar is built, so that it starts in its empty state, the one that
        // offers the button.
        m_fixture->core.spaceIds.clear();
        auto* lifecycle = new mirt::commands::AppCommandPaletteLifecycle(
            *m_fixture->container, [] { return new QWidget; }, m_window.get());
        SpaceAppCommands::install(*lifecycle, *m_fixture->container);
        // The note's editor, then the sidebar and the list's search field after it in the
        // focus chain, as in the window.
        auto* row = new QHBoxLayout(m_window.get());
        auto* editor = new QLineEdit(m_window.get());
        auto* sidebar = new SpaceSidebar(*m_fixture->container, [] {}, m_window.get());
        auto* search = new QLineEdit(m_window.get());
        // The layout order differs from the order of creation above. It is the creation order,
        // editor, sidebar, search, that sets the focus chain.
        row->addWidget(sidebar);
        row->addWidget(search);
        row->addWidget(editor);
        // A widget gets the keyboard focus only in an active window, so all the focus checks below
        // depend on this.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        editor->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(editor->hasFocus());
        QPushButton* create = nullptr;
        // The lookup is inside the condition so that it is repeated on each try: the button does
        // not exist until the empty state is shown. The null test comes first and guards
        // isVisible.
        QTRY_VERIFY((create = sidebar->findChild<QPushButton*>(
                         QStringLiteral("SidebarNewSpaceButton"))) != nullptr &&
                    create->isVisible());

        QTest::mouseClick(create, Qt::LeftButton);
        const QList<AppAlertDialog*> open = AppAlertDialog::openDialogs(m_window.get());
        QCOMPARE(open.size(), 1);
        QLineEdit* name = open.front()->findChild<SpaceNameField*>()->lineEdit();
        QTRY_VERIFY(name->hasFocus());
        QTest::keyClicks(name, QStringLiteral("Trips"));
        QTest::keyClick(name, Qt::Key_Return);
        // The list that now holds the space replaces the empty state and its button.
        QTRY_COMPARE(sidebar->spaceSection(), SpaceSidebar::SpaceSection::list);
        settleEvents();
        QCOMPARE(m_fixture->core.created, QStringList{"Trips"});
        // The search field follows the sidebar in the chain, so it is where the focus would land
        // if it were not given back.
        QCOMPARE(QApplication::focusWidget(), editor);
    }

    // Sends the command ids as the palette would and checks that the same actions answer as in the
    // tests above.
    void commandsReachTheActionsThroughTheBus()
    {
        auto& links = m_fixture->container->read(createAppNoteLinksProvider);
        QStringList went;
        links.connectRouter([&went](const QString& location) { went << location; });
        auto* lifecycle = new mirt::commands::AppCommandPaletteLifecycle(
            *m_fixture->container, [] { return new QWidget; }, m_window.get());
        SpaceAppCommands::install(*lifecycle, *m_fixture->container);
        // 500 is below the limit of 600, so the new note goes to the router, the one link
        // connected here.
        m_window->resize(500, 600);
        mirt::commands::AppCommandPaletteBus::dispatch(*m_fixture->container,
                                                       QStringLiteral("app.cmd.create_note"));
        settleEvents();
        QCOMPARE(went, QStringList{"/note/new"});
        mirt::commands::AppCommandPaletteBus::dispatch(*m_fixture->container,
                                                       QStringLiteral("app.cmd.create_space"));
        const QList<AppAlertDialog*> open = AppAlertDialog::openDialogs(m_window.get());
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.front()->objectName(), QStringLiteral("CreateSpaceDialog"));
        // Closes the dialog without an answer and lets the pending action end, so that nothing is
        // still open when cleanup destroys the window.
        open.front()->done();
        settleEvents();
    }
};

// Creates a QApplication, which widgets need, and runs the private slots as tests. The moc file is
// included below because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(SpaceDialogsTest)
#include "space_dialogs_test.moc"
