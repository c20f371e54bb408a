// The recent-notes switcher: its form by window width, the panel's box, filtering, keys, Clear,
// toggling and choosing a note.

#include "../ui_kit/qtest_registry.h"
#include "ui_kit/desktop_overlay_picker_row.h"
#include "notes/open_recent_opened_notes.h"
#include "notes/recent_opened_notes_content.h"
#include "notes/recent_opened_notes_filter.h"
#include "notes/recent_opened_notes_notifier.h"
#include "notes/recent_opened_notes_overlay.h"
#include "notes/recent_opened_notes_sheet.h"
#include "platform/provider_container.h"
#include "../shell_services/task_runner.h"
#include "recent_notes_fixture.h"
#include "ui_kit/app_modal_layer_coordinator.h"
#include "ui_kit/app_style.h"
#include "ui_kit/desktop_compact_theme_apply.h"
#include "ui_kit/modal_overlay.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace mirt::notes;
using mirt::testing::RecentNotesFolders;

namespace {

// Five passes rather than one, because work handled in one pass can post events that only a later
// pass delivers. It waits for no timer, so anything that needs real time to pass, such as focus or
// closing, is polled with QTRY_VERIFY instead.
void settleSwitcher()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

// Builds the list in the order given, with an open time for each entry that falls as the list goes
// on, so the first pair counts as the most recently opened.
RecentOpenedNoteList entries(const QList<std::pair<QString, QString>>& idsAndTitles)
{
    RecentOpenedNoteList list;
    qint64 time = 1000;
    for (const auto& [id, title] : idsAndTitles) {
        // Two pairs get the times 1000 and 999; no two entries share a time, so their order by
        // recency is never a tie.
        list.append({id, title, time--, std::nullopt});
    }
    return list;
}

// A window, the state container with a recent-notes holder over temporary folders, and the
// switcher opened from it with recording callbacks.
struct SwitcherHost {
    // Declared before the container so that it is destroyed after it: the store made in the
    // container works on the environment of these folders.
    RecentNotesFolders folders;
    mirt::platform::ProviderContainer container;
    QWidget window;
    QStringList selectedIds;
    int editorFocusRequests = 0;
    // Empty until the first open(), then the task of the latest one. A second open() replaces it,
    // which is why isClosed() speaks only about the newest switcher.
    std::optional<QCoro::Task<void>> shown;

    SwitcherHost(int width, int height, const RecentOpenedNoteList& notes)
    {
        // The override has to be in place before the first store() call below, which reads this
        // provider. The lambda captures this, so a host must stay where it was built.
        container.overrideWith(recentOpenedNotesProvider, [this](auto&) {
            return std::make_unique<RecentOpenedNotesNotifier>(folders.environment());
        });
        // The holder starts its own first load after the current event; a refresh queued
        // behind it on the store's chain ends after it, so the list set here stays.
        store();
        settleSwitcher();
        mirt::testing::runTask(store().refresh());
        store().replaceList(notes);
        window.resize(width, height);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        // A widget reports hasFocus() only inside the active window, so the focus checks in the
        // tests depend on this.
        window.activateWindow();
    }
    RecentOpenedNotesNotifier& store() { return container.read(recentOpenedNotesProvider); }
    // Returns while the switcher is still up: the task from show() is kept in shown and becomes
    // ready when the switcher closes. The id in current is the note whose row is marked as
    // selected. It can be called again once the former switcher has closed.
    void open(std::optional<QString> current = std::nullopt)
    {
        shown = OpenRecentOpenedNotes::show(
            &window, container, std::move(current),
            [this](QString id) -> QCoro::Task<void> {
                selectedIds << id;
                co_return;
            },
            [this] { ++editorFocusRequests; });
        settleSwitcher();
    }
    // Looked up anew on each call, since every opening has its own content; null while nothing is
    // open. key() and type() use the result unchecked, so tests first wait for it to be non-null.
    [[nodiscard]] RecentOpenedNotesContent* content() const
    {
        return window.findChild<RecentOpenedNotesContent*>();
    }
    // Takes the last of the window's open overlays, or null when there are none.
    [[nodiscard]] mirt::ui_kit::ModalOverlay* overlay() const
    {
        const auto overlays = mirt::ui_kit::ModalOverlay::openOverlays(&window);
        return overlays.isEmpty() ? nullptr : overlays.constLast();
    }
    // Sends the key straight to the filter field, whether or not it has the focus. List movement,
    // Return and history are all driven through that one field.
    void key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(content()->filterField(), static_cast<Qt::Key>(key), modifiers);
        settleSwitcher();
    }
    // Replaces the whole text in one step instead of typing it, which leaves the caret at the end.
    // The field emits textChanged for this but not textEdited.
    void type(const QString& text)
    {
        content()->filterField()->setText(text);
        settleSwitcher();
    }
    [[nodiscard]] bool isClosed() const { return shown && shown->isReady(); }
};

// Each test that opens the switcher builds its own SwitcherHost, so notes, query history and
// recorded choices don't pass from one test to the next.
class RecentNotesSwitcherTest final : public QObject {
    Q_OBJECT

private slots:
    void theFormFollowsTheWindowWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("overlay");
        // 600 and 599 sit on either side of the limit: 600 itself already belongs to the panel.
        QTest::newRow("600 gets the panel") << 600 << "overlay.recentOpenedOverlay";
        QTest::newRow("599 gets the sheet") << 599 << "sheet.recentOpenedSheet";
    }
    void theFormFollowsTheWindowWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, overlay);
        SwitcherHost host(width, 800, entries({{"a", "Alpha"}}));
        host.open();
        QTRY_VERIFY(host.overlay() != nullptr);
        QCOMPARE(host.overlay()->objectName(), overlay);
        const bool panel = width >= 600;
        // The panel takes the keyboard at once; the sheet leaves it for the user's tap.
        if (panel) {
            QTRY_VERIFY(host.content()->filterField()->hasFocus());
            QCOMPARE(host.content()->focusedIndex(), std::optional<int>(0));
        } else {
            // That something does not happen can't be polled for, so a short wait gives a late
            // focus change time to show up before the check.
            QTest::qWait(20);
            QVERIFY(!host.content()->filterField()->hasFocus());
            QCOMPARE(host.content()->focusedIndex(), std::optional<int>());
            QCOMPARE(host.window.findChild<RecentOpenedNotesSheet*>()->extent(), 0.5);
        }
    }

    void thePanelBoxFollowsTheWindowHeight_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("box");
        QTest::newRow("1000") << 1000 << 480;
        QTest::newRow("600") << 600 << 330;
    }
    void thePanelBoxFollowsTheWindowHeight()
    {
        QFETCH(int, height);
        QFETCH(int, box);
        // The height is no fixed share of the window: 330 is 55% of 600, but 480 is 48% of 1000.
        // The width stays 580 and is centred, so left is (1000 - 580) / 2 = 210.
        const QRect rect = RecentOpenedNotesOverlay::boxRect(QRect(0, 0, 1000, height));
        QCOMPARE(rect.height(), box);
        QCOMPARE(rect.width(), 580);
        QCOMPARE(rect.left(), 210);
        // The box sits above the middle, with 0.325 of the free height over it: (1000 - 480) *
        // 0.325 = 169, and (600 - 330) * 0.325 = 87.75, rounded to 88.
        QCOMPARE(rect.top(), qRound((height - box) * 0.325));
    }

    void anEmptyStoreOffersNothing()
    {
        SwitcherHost host(1000, 800, {});
        host.open();
        QTRY_VERIFY(host.content() != nullptr);
        QCOMPARE(host.content()->emptyLabel()->text(), QStringLiteral("No recent notes"));
        QVERIFY(!host.content()->clearButton()->isEnabled());
        // With no row to choose, Return must neither report an id nor close the switcher.
        host.key(Qt::Key_Return);
        QVERIFY(host.selectedIds.isEmpty());
        QVERIFY(!host.isClosed());
    }

    void filtering_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("matches");
        // x1 and x2 have blank titles and are shown as "Untitled Document", but the filter looks
        // at the stored title, so the word finds neither.
        QTest::newRow("fallback title is not matched") << "untitled" << QStringList();
        // The query is trimmed and compared without regard to case: "  PLAN " becomes "plan",
        // which is part of "Planning".
        QTest::newRow("title in any case") << "  PLAN " << QStringList{"Note-42"};
        QTest::newRow("part of an id in any case") << "note-4" << QStringList{"Note-42"};
        // A query of spaces trims to nothing and so filters nothing out; the notes keep their
        // order.
        QTest::newRow("blank keeps all") << "  " << QStringList{"Note-42", "x1", "x2"};
    }
    void filtering()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, matches);
        const RecentOpenedNoteList notes =
            entries({{"Note-42", " Planning "}, {"x1", ""}, {"x2", "   "}});
        QStringList ids;
        for (const RecentOpenedNote& note : RecentOpenedNotesFilter::apply(notes, query)) {
            ids << note.noteId;
        }
        QCOMPARE(ids, matches);
        QCOMPARE(RecentOpenedNotesFilter::displayTitle(notes.at(1)),
                 QStringLiteral("Untitled Document"));
    }

    void noMatchDisablesClearAndClearEmptiesTheStore()
    {
        SwitcherHost host(1000, 800, entries({{"a", "Alpha"}, {"b", "Beta"}}));
        host.open();
        QTRY_VERIFY(host.content() != nullptr);
        QVERIFY(host.content()->clearButton()->isEnabled());
        host.type(QStringLiteral("zzz"));
        QCOMPARE(host.content()->emptyLabel()->text(), QStringLiteral("No matching notes"));
        // Clear follows the rows on view, not the store: two notes are still stored here, yet it
        // is disabled.
        QVERIFY(!host.content()->clearButton()->isEnabled());
        host.type(QStringLiteral("bet"));
        QCOMPARE(host.content()->filteredNotes().size(), 1);
        // Only Beta is on view, but Clear empties the whole store, Alpha included.
        host.content()->clearButton()->click();
        QTRY_VERIFY(host.store().state().isEmpty());
        settleSwitcher();
        // The test leaves "bet" typed, yet the label speaks of an empty store and not of a missing
        // match: the empty store comes first.
        QCOMPARE(host.content()->emptyLabel()->text(), QStringLiteral("No recent notes"));
        QVERIFY(!host.isClosed());
    }

    void keysMoveJumpAndStayInTheList()
    {
        QList<std::pair<QString, QString>> many;
        for (int i = 0; i < 30; ++i) {
            many.append({QStringLiteral("id%1").arg(i), QStringLiteral("Note %1").arg(i)});
        }
        SwitcherHost host(1000, 700, entries(many));
        host.open();
        QTRY_VERIFY(host.content() != nullptr);
        QTRY_VERIFY(host.content()->filterField()->hasFocus());
        // The focus starts on row 0 and Up does not wrap round to the last row.
        host.key(Qt::Key_Up);
        QCOMPARE(host.content()->focusedIndex(), std::optional<int>(0));
        host.key(Qt::Key_Down);
        host.key(Qt::Key_Down);
        QCOMPARE(host.content()->focusedIndex(), std::optional<int>(2));
        QScrollBar* bar = host.content()->listArea()->verticalScrollBar();
        // Makes sure the 30 rows overflow the panel; otherwise the scroll checks below would hold
        // without any scrolling.
        QVERIFY(bar->maximum() > 0);
        host.key(Qt::Key_End);
        QCOMPARE(host.content()->focusedIndex(), std::optional<int>(29));
        QCOMPARE(bar->value(), bar->maximum());
        host.key(Qt::Key_Down);
        QCOMPARE(host.content()->focusedIndex(), std::optional<int>(29));
        // The user scrolled away: End on the last row leaves the list where it is.
        bar->setValue(bar->maximum() / 2);
        host.key(Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum() / 2);
        // Ctrl+Up jumps from row 29 straight to row 0. Here the focused row does change, so the
        // list scrolls along with it.
        host.key(Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(host.content()->focusedIndex(), std::optional<int>(0));
        QCOMPARE(bar->value(), 0);
        // The caret moving in the field starts over at the first match.
        host.key(Qt::Key_Down);
        host.type(QStringLiteral("note"));
        // "note" matches all 30 titles, so Down has a row to move to. Without this step the focus
        // would already be on 0 and the check after Left would prove nothing.
        host.key(Qt::Key_Down);
        host.key(Qt::Key_Left);
        QCOMPARE(host.content()->focusedIndex(), std::optional<int>(0));
    }

    void theQueryHistoryWalksWithAlt()
    {
        SwitcherHost host(1000, 800, entries({{"a", "Alpha"}, {"b", "Beta"}}));
        host.open();
        QTRY_VERIFY(host.content() != nullptr);
        host.type(QStringLiteral("alp"));
        host.key(Qt::Key_Return);
        QTRY_VERIFY(host.isClosed());
        QCOMPARE(host.selectedIds, QStringList{"a"});
        // The same host is opened again, so the query accepted with Return has to outlive the
        // content it was typed in.
        host.open();
        QTRY_VERIFY(host.content() != nullptr);
        host.key(Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(host.content()->filterField()->text(), QStringLiteral("alp"));
        // The recalled text has the caret at its end, after the three letters of "alp", and it
        // filters the list just as typed text does.
        QCOMPARE(host.content()->filterField()->cursorPosition(), 3);
        QCOMPARE(host.content()->filteredNotes().size(), 1);
    }

    void aSecondInvokeOrAnotherSurfaceClosesIt()
    {
        SwitcherHost host(1000, 800, entries({{"a", "Alpha"}}));
        host.open();
        QTRY_VERIFY(host.content() != nullptr);
        // Invoking the switcher while it is open acts as a toggle: the open one closes, this
        // call's own task ends too, and no new content appears.
        auto second = OpenRecentOpenedNotes::show(
            &host.window, host.container, std::nullopt,
            [](QString) -> QCoro::Task<void> { co_return; }, {});
        QTRY_VERIFY(host.isClosed());
        QTRY_VERIFY(second.isReady());
        QTRY_VERIFY(host.content() == nullptr);

        host.open();
        QTRY_VERIFY(host.content() != nullptr);
        auto& layer = host.container.read(mirt::ui_kit::appModalLayerCoordinatorProvider);
        // The other surface opens nothing itself; asking the shared coordinator for a place is
        // enough to close the switcher.
        auto other = layer.requestOpen(mirt::ui_kit::AppModalSurfaceId::commandPalette,
                                       []() -> QCoro::Task<> { co_return; });
        QTRY_VERIFY(host.isClosed());
    }

    void escapeClosesThePanelAndGivesTheFocusBack()
    {
        SwitcherHost host(1000, 800, entries({{"a", "Alpha"}}));
        auto* before = new QLineEdit(&host.window);
        before->show();
        before->setFocus();
        // The field must really hold the focus before the switcher opens, or there would be
        // nothing to give back on Escape.
        QTRY_VERIFY(before->hasFocus());
        host.open();
        QTRY_VERIFY(host.content() != nullptr);
        QTRY_VERIFY(host.content()->filterField()->hasFocus());
        QTest::keyClick(host.content()->filterField(), Qt::Key_Escape);
        QTRY_VERIFY(host.isClosed());
        QTRY_VERIFY(before->hasFocus());
        QVERIFY(host.selectedIds.isEmpty());
    }

    void choosingTheShownNoteClosesAndHandsItOn()
    {
        SwitcherHost host(1000, 800, entries({{"a", "Alpha"}, {"b", "Beta"}}));
        host.open(QStringLiteral("b"));
        QTRY_VERIFY(host.content() != nullptr);
        QCOMPARE(host.content()->rows().size(), 2);
        QVERIFY(host.content()->rows().at(1)->isSelectedRow());
        // Row 1 is the note already shown, and choosing it is still reported to the callback
        // rather than dropped.
        QTest::mouseClick(host.content()->rows().at(1), Qt::LeftButton);
        QTRY_VERIFY(host.isClosed());
        QCOMPARE(host.selectedIds, QStringList{"b"});
    }

    void theSheetClosesOnItsChoice()
    {
        SwitcherHost host(390, 800, entries({{"a", "Alpha"}, {"b", "Beta"}}));
        host.open();
        QTRY_VERIFY(host.content() != nullptr);
        QCOMPARE(host.content()->rows().size(), 2);
        QTest::mouseClick(host.content()->rows().at(0), Qt::LeftButton);
        QTRY_VERIFY(host.isClosed());
        QCOMPARE(host.selectedIds, QStringList{"a"});
        auto& layer = host.container.read(mirt::ui_kit::appModalLayerCoordinatorProvider);
        // Closing must also give up the sheet's place in the coordinator, not just take the sheet
        // off the window.
        QVERIFY(!layer.activeSurfaceId().has_value());
    }

    // Pictures for a person to look at: only when NOTE_LIST_SCREENSHOT_DIR names a folder.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("NOTE_LIST_SCREENSHOT_DIR");
        if (folder.isEmpty()) {
            QSKIP("NOTE_LIST_SCREENSHOT_DIR is not set");
        }
        using mirt::ui_kit::AppBrightness;
        const RecentOpenedNoteList notes = entries(
            {{"a", "Quarterly planning notes"}, {"b", "Reading list"}, {"c", ""},
             {"d", "Meeting with the design team about the new onboarding flow"},
             {"e", "Groceries"}, {"f", "Travel checklist"}});
        // The style is applied before each host is built, so its widgets are created under the
        // brightness being pictured.
        for (const AppBrightness brightness : {AppBrightness::light, AppBrightness::dark}) {
            mirt::ui_kit::AppStyle::apply(mirt::ui_kit::DesktopCompactThemeApply::applyIfNeeded(
                mirt::ui_kit::AppTheme::base(brightness), 1.0));
            for (const int width : {1000, 390}) {
                SwitcherHost host(width, 800, notes);
                // Created before the switcher opens, so that it lies below it among the window's
                // children. The window has no layout, hence the geometry set by hand.
                auto* backdrop = new QLabel(QStringLiteral("Editor"), &host.window);
                backdrop->setGeometry(host.window.rect());
                backdrop->setAlignment(Qt::AlignCenter);
                backdrop->show();
                host.open(QStringLiteral("b"));
                QTRY_VERIFY(host.content() != nullptr);
                settleSwitcher();
                // Only the panel starts with a focused row. Two steps take it from 0 to 2, away
                // from the selected row 1, so the picture shows both states apart.
                if (width == 1000) {
                    host.key(Qt::Key_Down);
                    host.key(Qt::Key_Down);
                }
                // The first picture is thrown away: it forces layout and painting, and whatever
                // these set off is settled before the one that is saved.
                host.window.grab();
                settleSwitcher();
                // save() returns false when the file can't be written, for example if the folder
                // doesn't exist, and the test then fails. A name reads recent_notes_390_dark.png.
                QVERIFY(host.window.grab().save(
                    QStringLiteral("%1/recent_notes_%2_%3.png")
                        .arg(folder)
                        .arg(width)
                        .arg(brightness == AppBrightness::dark ? "dark" : "light")));
                // Closed and waited for before the host goes out of scope, because the callbacks
                // given to show() point to the host.
                host.overlay()->close();
                QTRY_VERIFY(host.isClosed());
            }
        }
    }
};

} // namespace

MIRT_REGISTER_QTEST(RecentNotesSwitcherTest)

#include "recent_notes_switcher_test.moc"
