/*
 * Assembles a sample picker from the shared widgets and plays keyboard, mouse and wheel input into
 * it. Keys reach the filter field first, where an event filter turns them into actions on one
 * focus controller; rows and the list container report pointer and scroll changes to that same
 * controller. Each change ends in a rebuild that copies the controller's highlight into the rows
 * and scroll helpers. The tests then read the highlight, the taken row, the scroll position or a
 * rendered image. Query history is owned by the test object and outlives the pickers that use it.
 */
#include "qtest_registry.h"
#include "ui_kit/app_picker_list_item.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_theme_apply.h"
#include "ui_kit/desktop_compact_typography.h"
#include "ui_kit/desktop_overlay_picker_list_container.h"
#include "ui_kit/desktop_overlay_picker_row.h"
#include "ui_kit/list_keyboard_selection_scroll_gate.h"
#include "ui_kit/picker_filter_bar.h"
#include "ui_kit/picker_filter_search_history_handle.h"
#include "ui_kit/picker_key_map.h"
#include "ui_kit/picker_list_focus_controller.h"
#include "ui_kit/scroll_selected_into_view.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace mirt::ui_kit;

namespace {

// An icon square for the sample rows, in the row's leading colour.
class Dot final : public QWidget {
public:
    Dot() { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The state is looked up at paint time through the direct parent. Under any other parent
        // the cast gives null and the square is drawn unmarked.
        const auto* row = qobject_cast<const DesktopOverlayPickerRow*>(parentWidget());
        const bool marked = row != nullptr && (row->isSelectedRow() || row->isFocusedRow());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppPickerListItem::leadingIconColor(AppThemeNotifier::of(this).scheme,
                                                          marked),
                      2));
        // The 2 pixel pen reaches one pixel to either side of the outline, from 2 to 18, and so
        // stays inside the 20 pixel widget.
        p.drawRoundedRect(QRectF(3, 3, 14, 14), 3, 3);
    }
};

// A picker put together from the shared pieces the way the application's pickers are: filter
// bar on top, rows below in a list container, the shared key map on the filter field.
class SamplePicker final : public QWidget {
public:
    // The history callbacks go through m_bar, which is still null while the members are
    // initialised, so neither may run before the bar is created below. The history is the caller's
    // and must outlive the picker.
    SamplePicker(QStringList items, int selected, PickerSearchQueryHistory& history)
        : m_items(std::move(items)), m_selected(selected),
          m_history(history, [this] { return m_bar->field()->text(); },
                    [this](const QString& text) {
                        m_bar->field()->setText(text);
                        m_bar->field()->end(false);
                    })
    {
        setObjectName(QStringLiteral("SamplePicker"));
        setAutoFillBackground(true);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        PickerFilterBar::Options options;
        options.hintText = QStringLiteral("Search spaces and tags");
        options.showCloseButton = true;
        // Return is not consumed by eventFilter(), so it reaches the line edit and comes back from
        // the bar as a submit.
        options.onSubmitted = [this] { take(); };
        m_bar = new PickerFilterBar(options, this);
        column->addWidget(m_bar);
        // The filter sees keys before the line edit does; otherwise Home and End would move the
        // text cursor instead of the highlight.
        m_bar->field()->installEventFilter(this);

        m_scroll = new QScrollArea;
        m_scroll->setWidgetResizable(true);
        // Keyboard focus has to stay in the filter field, because the key handling hangs on that
        // widget alone.
        m_scroll->setFocusPolicy(Qt::NoFocus);
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 4, 0, 6);
        rows->setSpacing(0);
        for (int i = 0; i < m_items.size(); ++i) {
            DesktopOverlayPickerRow::Options row;
            // All rows share one controller, which is what keeps the highlight to a single row.
            row.focusController = &m_controller;
            row.index = i;
            row.itemCount = int(m_items.size());
            row.pointerFocusEnabled = true;
            row.onFocusChanged = [this] { rebuild(); };
            // A tap records the row directly and, unlike take(), does not commit the query to the
            // history.
            row.onTap = [this, i] { m_taken = i; };
            row.leading = new Dot;
            row.title = new QLabel(m_items[i]);
            if (i == m_selected)
                row.trailing = new QLabel(QStringLiteral("✓"));
            auto* widget = new DesktopOverlayPickerRow(row, list);
            // m_keepInView and m_rows grow in step, one entry per item, because rebuild() uses the
            // same index for both. The helpers share one gate.
            m_keepInView << new ScrollSelectedIntoView(widget, &m_gate);
            rows->addWidget(widget);
            m_rows << widget;
        }
        // Absorbs spare height, so the rows stay packed at the top of a tall window.
        rows->addStretch(1);
        m_scroll->setWidget(list);
        m_container = new DesktopOverlayPickerListContainer(
            &m_controller, m_scroll, [this] { return int(m_items.size()); },
            [this] { rebuild(); }, this);
        column->addWidget(m_container, 1);
        // Comes last, since it walks the lists filled above to show the initial highlight and
        // selection.
        rebuild();
    }

    // The row that keys and mouse move, as opposed to m_selected, which is fixed at construction
    // and carries the check mark.
    [[nodiscard]] std::optional<int> highlighted() const { return m_controller.focusedIndex(); }
    // There is no range check: i must lie between 0 and the item count less one.
    [[nodiscard]] DesktopOverlayPickerRow* row(int i) const { return m_rows[i]; }
    [[nodiscard]] QLineEdit* field() const { return m_bar->field(); }
    [[nodiscard]] QScrollArea* scroll() const { return m_scroll; }
    [[nodiscard]] DesktopOverlayPickerListContainer* container() const { return m_container; }
    // Empty until a row is tapped or submitted.
    [[nodiscard]] std::optional<int> taken() const { return m_taken; }

protected:
    // True swallows the key; false passes it on to the line edit. The watched object is ignored
    // because the filter is installed on the field alone.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int count = int(m_items.size());
        switch (PickerKeyMap::actionFor(*static_cast<QKeyEvent*>(event))) {
        case PickerKeyAction::moveDown:
        case PickerKeyAction::moveUp: {
            // Both directions share this branch, so the sign comes from the key itself: Down gives
            // 1, otherwise -1.
            const int delta =
                static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down ? 1 : -1;
            // False means that the highlight did not move, as with Down on row 11 of 12. Nothing
            // is redrawn then, but the key is still consumed.
            if (m_controller.onKeyboardNavigateDelta(delta, count)) {
                // Has to precede rebuild(), whose update() calls go to the scroll helpers holding
                // this gate.
                m_gate.setPending();
                rebuild();
            }
            return true;
        }
        case PickerKeyAction::toStart:
        case PickerKeyAction::toEnd: {
            // Asks the key map again rather than testing the key, because Ctrl+Up means the start
            // just as Home does.
            const bool start =
                PickerKeyMap::actionFor(*static_cast<QKeyEvent*>(event)) == PickerKeyAction::toStart;
            if (start ? m_controller.onKeyboardNavigateToStart(count)
                      : m_controller.onKeyboardNavigateToEnd(count)) {
                m_gate.setPending();
                rebuild();
                // Goes to the very end of the scroll range, so the list's margins of 4 above and 6
                // below the rows show as well.
                jumpListScrollToBoundary(m_scroll, start);
            }
            return true;
        }
        case PickerKeyAction::historyOlder:
        case PickerKeyAction::historyNewer:
            // The result is ignored: the key is consumed even when there is no further query to
            // show.
            m_history.navigateHistory(PickerKeyMap::actionFor(*static_cast<QKeyEvent*>(event)) ==
                                      PickerKeyAction::historyOlder);
            return true;
        default:
            return false;
        }
    }

private:
    void take()
    {
        // Without a highlight, or with one past the end, a submit does nothing, and the query is
        // not committed either.
        if (const auto i = m_controller.focusedIndex(); i && *i < m_items.size()) {
            m_history.commitIfNonEmpty();
            m_taken = *i;
        }
    }

    void rebuild()
    {
        const int count = int(m_items.size());
        // Must come before the highlight is read below, so that a stale index is never compared
        // with the rows. Its result can be dropped because all rows are refreshed anyway.
        m_controller.clampToLength(count);
        const bool keyboard = m_controller.modality() == PickerInputModality::keyboard;
        for (int i = 0; i < m_rows.size(); ++i) {
            // An empty highlight compares unequal to any index, so no row is then marked as
            // focused.
            const bool focused = m_controller.focusedIndex() == i;
            m_rows[i]->setState(i == m_selected, focused, count);
            m_keepInView[i]->update(focused, keyboard);
        }
    }

    QStringList m_items;
    int m_selected;
    PickerListFocusController m_controller;
    ListKeyboardSelectionScrollGate m_gate;
    PickerFilterSearchHistoryHandle m_history;
    // The bar and the container are children of the picker, which deletes them; these pointers own
    // nothing.
    PickerFilterBar* m_bar = nullptr;
    QScrollArea* m_scroll = nullptr;
    DesktopOverlayPickerListContainer* m_container = nullptr;
    QList<DesktopOverlayPickerRow*> m_rows;
    QList<ScrollSelectedIntoView*> m_keepInView;
    std::optional<int> m_taken;
};

QStringList sampleItems()
{
    // The tests rely on there being twelve entries: End must land on index 11, and the list must
    // overflow a window 200 high.
    return {"Inbox", "Reading notes", "Reading notes/Essays", "Recipes", "Travel",
            "Travel/Japan 2026", "Work", "Work/Meetings", "Work/Projects", "Archive",
            "Drafts", "Ideas"};
}

AppTheme pickerTheme(AppBrightness brightness)
{
    return DesktopCompactThemeApply::applyIfNeeded(
        AppTheme::base(brightness), DesktopCompactTypography::userScaleForTextSize(14));
}

QPoint centreIn(const QWidget* row, const QWidget* window)
{
    // mapTo() requires window to be an ancestor of row.
    return row->mapTo(window, row->rect().center());
}

} // namespace

class PickerListTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SamplePicker> m_picker;
    // QTest uses one object for all tests, so queries committed in one are still here in the next.
    PickerSearchQueryHistory m_history;

    SamplePicker& picker(int width = 420, int height = 360)
    {
        // Replaces any earlier picker, so a reference from a previous call is dead after this. Row
        // 1 gets the check mark.
        m_picker = std::make_unique<SamplePicker>(sampleItems(), 1, m_history);
        m_picker->resize(width, height);
        m_picker->show();
        m_picker->activateWindow();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(m_picker.get());
        m_picker->field()->setFocus();
        // The mouse starts over the filter bar, away from the rows.
        QTest::mouseMove(m_picker.get(), QPoint(width / 2, 10));
        return *m_picker;
    }

private slots:
    void cleanup()
    {
        // The theme is put back because screenshots() may have applied the dark one, which would
        // otherwise last into later tests.
        m_picker.reset();
        AppStyle::apply(pickerTheme(AppBrightness::light));
    }

    void restingMouseKeepsTheKeyboardHighlightUntilItMoves2Px()
    {
        SamplePicker& p = picker();
        QWidget* window = m_picker.get();
        const QPoint onRow3 = centreIn(p.row(3), window);
        QTest::mouseMove(window, onRow3);
        QTRY_COMPARE(p.highlighted(), std::optional(3));

        QTest::keyClick(p.field(), Qt::Key_Down);
        QCOMPARE(p.highlighted(), std::optional(4));
        // A mouse resting on row 3, or nudged by one pixel, does not take the highlight back.
        QTest::mouseMove(window, onRow3 + QPoint(1, 0));
        // One pixel from the first nudge and about 1.4 from the row's centre, so below the limit
        // of 2 by either measure.
        QTest::mouseMove(window, onRow3 + QPoint(1, 1));
        QCOMPARE(p.highlighted(), std::optional(4));
        QVERIFY(p.row(4)->isFocusedRow());
        // Two pixels from where it last was: the row under the mouse is highlighted.
        QTest::mouseMove(window, onRow3 + QPoint(1, 3));
        QCOMPARE(p.highlighted(), std::optional(3));
        QVERIFY(p.row(3)->isFocusedRow());
        QVERIFY(!p.row(4)->isFocusedRow());

        // Return takes the row the mouse has just won back, not row 4, where the key had put the
        // highlight.
        QTest::keyClick(p.field(), Qt::Key_Return);
        QCOMPARE(p.taken(), std::optional(3));
    }

    void keyboardMovesScrollTheHighlightIntoView()
    {
        SamplePicker& p = picker(420, 200);
        QScrollBar* bar = p.scroll()->verticalScrollBar();
        // If all the rows fitted, the scroll checks below would prove nothing.
        QVERIFY(bar->maximum() > 0);
        QTest::keyClick(p.field(), Qt::Key_Home);
        QCOMPARE(bar->value(), 0);
        // Rows still visible do not move the list.
        QTest::keyClick(p.field(), Qt::Key_Down);
        // Leaves time for a delayed scroll to show itself before the position is checked.
        QTest::qWait(20);
        QCOMPARE(bar->value(), 0);
        // End jumps to the bottom; Home back to the top.
        QTest::keyClick(p.field(), Qt::Key_End);
        QCOMPARE(p.highlighted(), std::optional(11));
        QTRY_COMPARE(bar->value(), bar->maximum());
        QTest::keyClick(p.field(), Qt::Key_Home);
        QTRY_COMPARE(bar->value(), 0);
        // Walking down past the bottom edge keeps the highlighted row at the bottom edge.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(p.field(), Qt::Key_Down);
        // Home left the highlight on row 0, so six steps reach row 6. Its lower edge, in viewport
        // coordinates, equals the viewport height when the list has scrolled just far enough to
        // show it.
        QWidget* viewport = p.scroll()->viewport();
        QTRY_COMPARE(p.row(6)->mapTo(viewport, QPoint(0, p.row(6)->height())).y(),
                     viewport->height());
    }

    void wheelScrollDefersHoverUntilTheScrollEnds()
    {
        SamplePicker& p = picker(420, 200);
        p.container()->setScrollIdleDelay(10000); // ended by the test, not the clock
        QWidget* window = m_picker.get();
        const QPoint onRow1 = centreIn(p.row(1), window);
        QTest::mouseMove(window, onRow1);
        QTRY_COMPARE(p.highlighted(), std::optional(1));
        // The list scrolls under the resting mouse: the highlight stays on its row.
        QWheelEvent wheel(QPointF(p.scroll()->viewport()->mapFrom(window, onRow1)),
                          QPointF(window->mapToGlobal(onRow1)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
        // Sent straight to the viewport, as one wheel notch (-120) towards the user, which scrolls
        // the list down without moving the mouse.
        QApplication::sendEvent(p.scroll()->viewport(), &wheel);
        QVERIFY(p.scroll()->verticalScrollBar()->value() > 0);
        QVERIFY(p.container()->isScrollIdlePending());
        QCOMPARE(p.highlighted(), std::optional(1));
        // Ends the scroll by hand, which applies the hover change held back so far. Which row is
        // now under the mouse depends on row height, so the check is just that it is no longer row
        // 1.
        p.container()->finishUserScroll();
        QVERIFY(p.highlighted() != std::optional(1));
    }

    void historyBrowsesWithAlt()
    {
        // Emptied before the picker is built, so the final comparison sees no queries from other
        // tests.
        m_history = PickerSearchQueryHistory();
        SamplePicker& p = picker();
        // Each Return commits through take(), which needs a highlighted row. The history goes from
        // a, to b a, to a b: the repeated query moves to the front instead of appearing twice.
        for (const char* query : {"a", "b", "a"}) {
            p.field()->setText(QString::fromLatin1(query));
            QTest::keyClick(p.field(), Qt::Key_Return);
        }
        p.field()->clear();
        QTest::keyClick(p.field(), Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(p.field()->text(), QStringLiteral("a"));
        QTest::keyClick(p.field(), Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(p.field()->text(), QStringLiteral("b"));
        QTest::keyClick(p.field(), Qt::Key_Up, Qt::AltModifier);
        // Nothing is older than b, so the field keeps its text.
        QCOMPARE(p.field()->text(), QStringLiteral("b"));
        QCOMPARE(m_history.history(), QStringList({"a", "b"}));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        // The row names double as file names for the saved images, so they must stay unique and
        // valid as such.
        QTest::newRow("picker-light-1000") << false << 1000;
        QTest::newRow("picker-dark-1000") << true << 1000;
        QTest::newRow("picker-light-390") << false << 390;
        QTest::newRow("picker-dark-390") << true << 390;
    }

    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(int, width);
        // Applied before the picker is built, so its widgets start out under the theme being
        // pictured.
        AppStyle::apply(pickerTheme(dark ? AppBrightness::dark : AppBrightness::light));
        SamplePicker& p = picker(width, 420);
        QTest::keyClick(p.field(), Qt::Key_Down);
        QTest::keyClick(p.field(), Qt::Key_Down);
        const QImage shot = m_picker->grab().toImage();
        QVERIFY(!shot.isNull());
        // Without the variable, the test just checks that an image could be rendered. With it, the
        // directory must already exist, because save() does not create it and the check would
        // fail.
        if (const QByteArray dir = qgetenv("MIRT_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QVERIFY(shot.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') +
                              QString::fromLatin1(QTest::currentDataTag()) +
                              QStringLiteral(".png")));
        }
    }
};

MIRT_REGISTER_QTEST(PickerListTest)
#include "picker_list_test.moc"
