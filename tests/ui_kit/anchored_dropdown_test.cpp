/*
 * Drives dropdown fields in real windows with simulated keys and clicks, then checks where the
 * list lies, which widget has the focus, what is reported and what closes the list. A test puts
 * its window in m_window, opens the list through the field and reaches it with openList(), since
 * open lists are kept in a static registry and not looked up through the field. Picks travel back
 * through the callback set in makeField() into a string list. Plain checks cover what must hold as
 * soon as an input call returns; the QTRY_ forms run the event loop until a later effect arrives.
 * After each test row cleanup() empties the registry before the window goes.
 */
#include "qtest_registry.h"
#include "ui_kit/adaptive_modal.h"
#include "ui_kit/adaptive_modal_scaffold.h"
#include "ui_kit/adaptive_modal_surface.h"
#include "ui_kit/anchored_dropdown_list_item.h"
#include "ui_kit/app_anchored_dropdown_field.h"
#include "ui_kit/app_anchored_dropdown_overlay.h"
#include "ui_kit/app_remote_dropdown_field.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_theme_apply.h"
#include "ui_kit/desktop_compact_typography.h"
#include "ui_kit/modal_escape_state.h"
#include "ui_kit/modal_overlay.h"
#include "ui_kit/overlay_portal_scope.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace mirt::ui_kit;
using Field = AppAnchoredDropdownField<QString>;

namespace {

// Passes the base theme through the compact step with the user scale that belongs to a text size
// of 14. cleanup() and screenshots() both use it, so their themes differ in brightness and not in
// metrics.
AppTheme dropdownTheme(AppBrightness brightness)
{
    return DesktopCompactThemeApply::applyIfNeeded(
        AppTheme::base(brightness), DesktopCompactTypography::userScaleForTextSize(14));
}

// The order matters: tests address rows by index. Row 1 is "worker", the default value in
// makeField(), and row 2 is "bucket", the row that one press of Down reaches from there.
QList<AppAnchoredDropdownEntry<QString>> platforms()
{
    return {{"pages", "Static pages"},
            {"worker", "Edge worker"},
            {"bucket", "Object storage bucket with a rather long name that ends in an ellipsis"},
            {"ftp", "FTP server"}};
}

// A form field with its own record of picks, as a page would set it up.
Field* makeField(QWidget* parent, QStringList* picks, const QString& value = "worker")
{
    // The parent owns the field. The picks list is held by pointer, so it must stay alive for as
    // long as the field can still report a pick.
    auto* field = new Field(parent);
    field->setObjectName(QStringLiteral("platform"));
    field->setEntries(platforms());
    // The value is set before the callback is attached, so this first value cannot end up in
    // picks.
    field->setValue(value);
    // Each report is appended without filtering, so comparing picks with a one-element list also
    // proves that the field reported exactly once.
    field->setOnChanged([field, picks](const QString& picked) {
        *picks << picked;
        field->setValue(picked);
    });
    return field;
}

// Takes the last of the open lists. The empty case is caught first because QList::last() must not
// be called on an empty list.
AppAnchoredDropdownOverlay* openList()
{
    const auto lists = AppAnchoredDropdownOverlay::openLists();
    return lists.isEmpty() ? nullptr : lists.last();
}

} // namespace

// Qt Test runs the private slots one by one; a slot with a partner ending in _data runs once for
// each row of that partner. page() and field() stand outside the slots section, so they are not
// run as tests.
class AnchoredDropdownTest : public QObject {
    Q_OBJECT

private:
    // Top-level window of the current test. It has no parent, so this pointer is what destroys it,
    // and replacing or resetting it takes the widgets below it along.
    std::unique_ptr<QWidget> m_window;
    QStringList m_picks;

    // A window whose page lies in an overlay scope: a label, a field and a button.
    QWidget& page(int width = 800, int height = 600)
    {
        // One test object serves all slots, so picks from an earlier test would otherwise still be
        // here.
        m_picks.clear();
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->addWidget(new QLabel(QStringLiteral("Deploy platform")));
        auto* row = new QHBoxLayout;
        row->addWidget(makeField(content, &m_picks), 1);
        auto* other = new QPushButton(QStringLiteral("Other"), content);
        other->setObjectName(QStringLiteral("other"));
        row->addWidget(other);
        column->addLayout(row);
        // The stretch keeps the row at the top of the window and leaves the space below it free
        // for a list that opens downward.
        column->addStretch(1);
        m_window = std::make_unique<OverlayPortalScope>(content);
        m_window->resize(width, height);
        m_window->show();
        // QApplication::focusWidget() needs an active window, and many of the checks depend on it.
        m_window->activateWindow();
        // QVERIFY cannot be used here: on failure it returns without a value, and this function
        // has to return a reference.
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(m_window.get());
        return *m_window;
    }

    // Needs a window in m_window. Returns null if nothing below it carries the object name given
    // in makeField().
    Field* field() const { return m_window->findChild<Field*>(QStringLiteral("platform")); }

private slots:
    // Runs once, before the first test. The switch is static and is not set back here, so it also
    // holds for later modals in the same process.
    void initTestCase() { ModalNavigator::setAnimationsEnabled(false); }
    void cleanup()
    {
        // Repeats until the call reports that nothing was left to close. A test that stopped at a
        // failed check may leave a list open, and the list has to go while its window still
        // exists.
        while (AppAnchoredDropdownOverlay::dismissAnyOpen()) {
        }
        m_window.reset();
        // The applied theme is shared by the whole application, so the dark rows of screenshots()
        // would otherwise colour the tests after them.
        AppStyle::apply(dropdownTheme(AppBrightness::light));
        QCoreApplication::processEvents();
    }

    void openedByKeyOrClick_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("Enter: the selected row has focus") << true;
        QTest::newRow("click: the field keeps focus") << false;
    }

    // Opens the same list in two ways and compares the results. Rows, selection and geometry must
    // be equal in both; the focus differs, and with it the way a row is picked.
    void openedByKeyOrClick()
    {
        QFETCH(bool, byKeyboard);
        page();
        Field* f = field();
        if (byKeyboard) {
            f->setFocus();
            QTest::keyClick(f, Qt::Key_Return);
        } else {
            QTest::mouseClick(f, Qt::LeftButton);
        }
        AppAnchoredDropdownOverlay* list = openList();
        QVERIFY(list != nullptr);
        QVERIFY(f->isMenuOpen());
        QCOMPARE(list->rows().size(), 4);
        QVERIFY(list->rows()[1]->isSelected());
        // The list hangs under the field, exactly as wide.
        const QRect fieldRect(f->mapTo(m_window.get(), QPoint()), f->size());
        QCOMPARE(list->panel()->geometry().left(), fieldRect.left());
        QCOMPARE(list->panel()->width(), fieldRect.width());
        // QRect::bottom() is the last pixel line inside the rectangle, hence the + 1; the 8 is the
        // gap. A field at y 30 with height 32 has bottom() 61, so the list starts at 70.
        QCOMPARE(list->panel()->geometry().top(), fieldRect.bottom() + 1 + 8);
        // As a direct child of the window, the panel has its geometry in window coordinates, which
        // is what makes the comparisons with fieldRect valid.
        QCOMPARE(list->panel()->parentWidget(), m_window.get());
        if (byKeyboard) {
            // With the keyboard the focus moves into the list, so the keys that follow are sent to
            // the focus widget and not to the field.
            QCOMPARE(QApplication::focusWidget(), list->rows()[1]);
            // Down and Enter take the next row; the focus returns to the field.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget(), list->rows()[2]);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_COMPARE(m_picks, QStringList{"bucket"});
        } else {
            // After a click the focus stays put, and rows with Qt::NoFocus cannot draw it away
            // when one of them is clicked.
            QCOMPARE(QApplication::focusWidget(), f);
            for (AnchoredDropdownListItem* row : list->rows())
                QCOMPARE(row->focusPolicy(), Qt::NoFocus);
            // Picking the selected entry again still reports it.
            QTest::mouseClick(list->rows()[1], Qt::LeftButton);
            QTRY_COMPARE(m_picks, QStringList{"worker"});
        }
        // Once the pick has been reported the list must already be gone, while the field's own
        // open flag and the focus are given time to follow.
        QVERIFY(!AppAnchoredDropdownOverlay::hasAnyOpen());
        QTRY_VERIFY(!f->isMenuOpen());
        QTRY_COMPARE(QApplication::focusWidget(), f);
    }

    // A press outside the list must do both jobs: close the list without a pick and still reach
    // the button. A count of 0 would mean that the press was swallowed.
    void clickOnAnotherButtonClosesTheListAndPressesIt()
    {
        page();
        auto* other = m_window->findChild<QPushButton*>(QStringLiteral("other"));
        int clicks = 0;
        connect(other, &QPushButton::clicked, this, [&] { ++clicks; });
        QTest::mouseClick(field(), Qt::LeftButton);
        QVERIFY(openList() != nullptr);
        QTest::mouseClick(other, Qt::LeftButton);
        QVERIFY(!AppAnchoredDropdownOverlay::hasAnyOpen());
        QCOMPARE(clicks, 1);
        QVERIFY(m_picks.isEmpty());
        QCOMPARE(field()->value(), std::optional<QString>("worker"));
    }

    // The danger here is a click that closes the list on its way in and then opens it again
    // through the field. After the second click nothing may be open.
    void secondClickOnTheFieldClosesItsList()
    {
        page();
        QTest::mouseClick(field(), Qt::LeftButton);
        QVERIFY(AppAnchoredDropdownOverlay::hasAnyOpen());
        QTest::mouseClick(field(), Qt::LeftButton);
        QVERIFY(!AppAnchoredDropdownOverlay::hasAnyOpen());
        QTRY_VERIFY(!field()->isMenuOpen());
    }

    void valueNotOfferedShowsThePlaceholderAndEmptyListsOpenNothing()
    {
        page();
        Field* f = field();
        // The spaces around the hint are there on purpose: displayText() has to return it trimmed.
        f->setHintText(QStringLiteral("  Choose a platform  "));
        // No entry has this key, so the field falls back to the hint instead of showing the raw
        // value.
        f->setValue(QStringLiteral("gone"));
        QCOMPARE(f->displayText(), QStringLiteral("Choose a platform"));
        QVERIFY(f->isPlaceholder());
        f->setFocus();
        QTest::keyClick(f, Qt::Key_Space);
        // No row is marked; the first row takes the focus.
        QCOMPARE(QApplication::focusWidget(), openList()->rows().first());
        for (AnchoredDropdownListItem* row : openList()->rows())
            QVERIFY(!row->isSelected());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!AppAnchoredDropdownOverlay::hasAnyOpen());

        // Without entries a click must create no overlay, and the field must not be left believing
        // that its menu is open.
        f->setEntries({});
        QTest::mouseClick(f, Qt::LeftButton);
        QVERIFY(!AppAnchoredDropdownOverlay::hasAnyOpen());
        QTRY_VERIFY(!f->isMenuOpen());
    }

    void escapeInsideAnAdaptiveModalClosesOnlyTheList_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("list opened with Enter") << true;
        QTest::newRow("list opened with a click") << false;
    }

    // Sends Escape twice to a field inside a modal. The first press may take only the list, which
    // shows in modal.isReady() staying false; the second has to end the modal.
    void escapeInsideAnAdaptiveModalClosesOnlyTheList()
    {
        QFETCH(bool, byKeyboard);
        // A plain widget, not an OverlayPortalScope as in page(), so the layer that the list is
        // drawn in has to come from the modal.
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The page builder captures this list by reference and hands its address to the field, so
        // it must outlive the use of the modal below.
        QStringList picks;
        auto modal = AdaptiveModal::show(m_window.get(), QStringLiteral("/"),
                                         [&picks](const ModalRouteSettings&) -> QWidget* {
                                             auto* body = new QWidget;
                                             auto* column = new QVBoxLayout(body);
                                             column->addWidget(makeField(body, &picks));
                                             return new AdaptiveModalScaffold(
                                                 QStringLiteral("Deploy"), body);
                                         });
        Field* f = m_window->findChild<Field*>();
        QVERIFY(f != nullptr);
        // The click or key needs a field that is already shown, so the test waits for the modal to
        // present its page.
        QTRY_VERIFY(f->isVisible());
        if (byKeyboard) {
            f->setFocus();
            QTest::keyClick(f, Qt::Key_Return);
        } else {
            QTest::mouseClick(f, Qt::LeftButton);
        }
        AppAnchoredDropdownOverlay* list = openList();
        QVERIFY(list != nullptr);
        // The list is drawn in the modal's own layer, above the dialog.
        QVERIFY(qobject_cast<ModalOverlay*>(list->panel()->parentWidget()) != nullptr);
        QVERIFY(ModalEscapeState::hasAnyDropdownOpen());

        // The focus widget is a list row after Enter and the field itself after a click, so the
        // two data rows send Escape along different paths.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!AppAnchoredDropdownOverlay::hasAnyOpen());
        QVERIFY(!modal.isReady());
        QVERIFY(m_window->findChild<AdaptiveModalSurface*>() != nullptr);
        // The focus must be back on the field before the next key, because that key is again sent
        // to whatever has the focus.
        QTRY_COMPARE(QApplication::focusWidget(), f);
        // Waits until no suppression is pending; one left over from the first press could keep the
        // second from the modal as well.
        QTRY_COMPARE(AppAnchoredDropdownOverlay::pendingParentEscapeSuppressions(), 0);

        // The next Escape, a separate press, reaches the modal.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(modal.isReady());
        QVERIFY(picks.isEmpty());
    }

    // Closes the list with a mouse press outside it, then ends the modal by calling the surface's
    // dismiss chain directly, without a key.
    void modalEscapeChainClosesTheListFirst()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QStringList picks;
        auto modal = AdaptiveModal::show(m_window.get(), QStringLiteral("/"),
                                         [&picks](const ModalRouteSettings&) -> QWidget* {
                                             auto* body = new QWidget;
                                             auto* column = new QVBoxLayout(body);
                                             column->addWidget(makeField(body, &picks));
                                             return new AdaptiveModalScaffold(
                                                 QStringLiteral("Deploy"), body);
                                         });
        Field* f = m_window->findChild<Field*>();
        QTRY_VERIFY(f->isVisible());
        QTest::mouseClick(f, Qt::LeftButton);
        QVERIFY(AppAnchoredDropdownOverlay::hasAnyOpen());
        // A press on the barrier closes the list only: the same press is not also a dismissal.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!AppAnchoredDropdownOverlay::hasAnyOpen());
        // The press at (5, 5) was used up by closing the list. This differs from the button test
        // on a normal page, where the same press also has its usual effect.
        QVERIFY(!modal.isReady());
        QTRY_COMPARE(AppAnchoredDropdownOverlay::pendingParentEscapeSuppressions(), 0);
        m_window->findChild<AdaptiveModalSurface*>()->runDismissChain();
        QTRY_VERIFY(modal.isReady());
    }

    // Scrolls in two steps. With the top margin of 150, an offset of 40 leaves the field at about
    // 110, still visible, while 400 puts it at about -250, above the visible part.
    void fieldScrolledOutClosesItsListWithoutAPick()
    {
        m_picks.clear();
        auto* content = new QWidget;
        // In a window 400 high this gives a scroll range of about 800, so both offsets used below
        // can be reached.
        content->setMinimumHeight(1200);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(10, 150, 10, 10);
        column->addWidget(makeField(content, &m_picks));
        column->addStretch(1);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setWidget(content);
        // The scope lies around the scroll area, so the panel is not carried along by the scrolled
        // content and has to follow the field itself.
        m_window = std::make_unique<OverlayPortalScope>(scroll);
        m_window->resize(600, 400);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

        QTest::mouseClick(field(), Qt::LeftButton);
        AppAnchoredDropdownOverlay* list = openList();
        QVERIFY(list != nullptr);
        // Taken before any scrolling, as the base for the expected shift.
        const int top = list->panel()->y();
        // The list follows its field while the page scrolls...
        scroll->verticalScrollBar()->setValue(40);
        QTRY_COMPARE(list->panel()->y(), top - 40);
        // ...and closes when the field has left the visible part.
        scroll->verticalScrollBar()->setValue(400);
        QTRY_VERIFY(!AppAnchoredDropdownOverlay::hasAnyOpen());
        QVERIFY(m_picks.isEmpty());
        QTRY_VERIFY(!field()->isMenuOpen());
        QCOMPARE(field()->value(), std::optional<QString>("worker"));
    }

    // Moves the field down until the list no longer fits below it, then checks the upward position
    // before and after the window changes size.
    void listOpensUpwardNearTheBottomAndFollowsAResize()
    {
        page(800, 600);
        Field* f = field();
        // The field's parent is the content widget from page(), whose layout is a QVBoxLayout. The
        // cast is unchecked, so it has to change together with page().
        auto* column = static_cast<QVBoxLayout*>(f->parentWidget()->layout());
        // Factor 10 stands against factor 1 of the stretch at the end of the column: of 440 spare
        // pixels, 400 go above the field and 40 below.
        column->insertStretch(0, 10); // pushes the field to the bottom
        // The new layout is applied through the event loop, so a click sent at once could still
        // meet the field at its old place.
        QTRY_VERIFY(f->y() > 400);
        QTest::mouseClick(f, Qt::LeftButton);
        AppAnchoredDropdownOverlay* list = openList();
        QVERIFY(list->placement().openUpward);
        const QRect fieldRect(f->mapTo(m_window.get(), QPoint()), f->size());
        // The downward rule mirrored: a field at y 500 needs a panel whose last line is 491, which
        // leaves 8 free lines between them.
        QCOMPARE(list->panel()->geometry().bottom() + 1, fieldRect.top() - 8);
        m_window->resize(900, 700);
        // fieldRect is out of date after the resize. The field is measured inside the macros
        // instead, which evaluate their arguments again at each attempt.
        QTRY_COMPARE(list->panel()->width(), f->width());
        QTRY_COMPARE(list->panel()->geometry().bottom() + 1,
                     f->mapTo(m_window.get(), QPoint()).y() - 8);
    }

    // Counts the loads to show that an opening asks for entries again, and that neither a click
    // during a load nor an empty answer opens a list.
    void remoteFieldLoadsOnEveryOpening()
    {
        m_picks.clear();
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* remote = new AppRemoteDropdownField<QString>(content);
        column->addWidget(remote);
        column->addStretch(1);
        m_window = std::make_unique<OverlayPortalScope>(content);
        m_window->resize(600, 400);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

        int loads = 0;
        // The loader reads this variable by reference after its pause, so assigning to it later
        // changes what the next load returns.
        QList<AppAnchoredDropdownEntry<QString>> answer;
        remote->setEmptyText(QStringLiteral("No project"));
        // The cached entry supplies the label for the value, so the text is right before the first
        // load has run.
        remote->setCachedEntries({{"p1", "Project one"}});
        remote->setValue(QStringLiteral("p1"));
        QCOMPARE(remote->displayText(), QStringLiteral("Project one"));
        // The captures live in the lambda object and not in the coroutine frame, so that object
        // and the locals it refers to must last until the coroutine ends.
        remote->setLoadEntries([&]() -> QCoro::Task<QList<AppAnchoredDropdownEntry<QString>>> {
            ++loads;
            // The pause keeps the field in its loading state long enough for the second click to
            // fall into it.
            co_await QCoro::sleepFor(std::chrono::milliseconds(30));
            co_return answer;
        });
        remote->setOnChanged([this](const QString& v) { m_picks << v; });

        // An empty answer opens nothing; clicks while loading do nothing.
        QTest::mouseClick(remote, Qt::LeftButton);
        QVERIFY(remote->isLoading());
        QTest::mouseClick(remote, Qt::LeftButton);
        QTRY_VERIFY(!remote->isLoading());
        // Still one load after two clicks: the second did not start another.
        QCOMPARE(loads, 1);
        QVERIFY(!AppAnchoredDropdownOverlay::hasAnyOpen());

        answer = {{"p1", "Project one"}, {"p2", "Project two"}};
        QTest::mouseClick(remote, Qt::LeftButton);
        QTRY_VERIFY(AppAnchoredDropdownOverlay::hasAnyOpen());
        QCOMPARE(loads, 2);
        // Row 1 is "p2", a different entry from the current value "p1".
        QTest::mouseClick(openList()->rows()[1], Qt::LeftButton);
        QTRY_COMPARE(m_picks, QStringList{"p2"});
    }

    // Light and dark, wide and narrow: a form with an open list. With MIRT_SCREENSHOT_DIR set
    // the pictures are saved there.
    void screenshots_data()
    {
        // The row names also serve as file names, so they must stay unique and usable as such.
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::newRow("dropdown-light-1000") << false << 1000;
        QTest::newRow("dropdown-dark-1000") << true << 1000;
        QTest::newRow("dropdown-light-390") << false << 390;
        QTest::newRow("dropdown-dark-390") << true << 390;
    }

    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(int, width);
        const AppTheme theme = dropdownTheme(dark ? AppBrightness::dark : AppBrightness::light);
        AppStyle::apply(theme);
        m_picks.clear();
        auto* content = new QWidget;
        content->setAutoFillBackground(true);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(24, 24, 24, 24);
        column->addWidget(new QLabel(QStringLiteral("Deploy platform")));
        column->addWidget(makeField(content, &m_picks));
        column->addWidget(new QLabel(QStringLiteral("Conflict rule")));
        auto* rule = makeField(content, &m_picks, QString());
        rule->setHintText(QStringLiteral("Choose what happens to notes that exist"));
        column->addWidget(rule);
        column->addWidget(new QPushButton(QStringLiteral("Deploy")));
        column->addStretch(1);
        m_window = std::make_unique<OverlayPortalScope>(content);
        m_window->resize(width, 520);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Both fields carry the object name from makeField(); findChild returns the first match,
        // here the one under "Deploy platform".
        field()->setFocus();
        QTest::keyClick(field(), Qt::Key_Return);
        AppAnchoredDropdownOverlay* list = openList();
        QVERIFY(list != nullptr);
        QTest::qWait(250); // animations settle
        const QImage shot = m_window->grab().toImage();
        // The panel is drawn in the surface colour.
        const QPoint inside = list->panel()->geometry().topLeft() + QPoint(list->panel()->width() / 2, 3);
        // The sample point lies halfway across the panel, 3 pixels below its top edge and so far
        // from the corners. It is in window units, which match image pixels at a device pixel
        // ratio of 1.
        QCOMPARE(shot.pixelColor(inside).rgb(), theme.scheme.surface.rgb());
        // An unset or empty variable skips the saving. Otherwise the directory must exist already,
        // since QImage::save() does not create it, and a failed write fails the test.
        if (const QByteArray dir = qgetenv("MIRT_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QVERIFY(shot.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') +
                              QString::fromLatin1(QTest::currentDataTag()) +
                              QStringLiteral(".png")));
        }
    }

    // A list opened in a bottom sheet is drawn above the sheet, in the modal's own layer.
    void screenshotInASheet()
    {
        m_window = std::make_unique<QWidget>();
        m_window->setAutoFillBackground(true);
        m_window->resize(390, 700);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QStringList picks;
        auto modal = AdaptiveModal::show(m_window.get(), QStringLiteral("/"),
                                         [&picks](const ModalRouteSettings&) -> QWidget* {
                                             auto* body = new QWidget;
                                             auto* column = new QVBoxLayout(body);
                                             column->addWidget(new QLabel(QStringLiteral("Platform")));
                                             column->addWidget(makeField(body, &picks));
                                             column->addStretch(1);
                                             return new AdaptiveModalScaffold(
                                                 QStringLiteral("Deploy"), body);
                                         });
        Field* f = m_window->findChild<Field*>();
        QTRY_VERIFY(f->isVisible());
        // The list is compared with the field's position further down, so the field has to be at
        // rest before it is clicked.
        QTest::qWait(300); // the sheet slides in
        QTest::mouseClick(f, Qt::LeftButton);
        AppAnchoredDropdownOverlay* list = openList();
        QVERIFY(list != nullptr);
        QTest::qWait(200);
        const QRect fieldRect(f->mapTo(m_window.get(), QPoint()), f->size());
        // Here the panel is not a direct child of the window, so its position is mapped to window
        // coordinates before the comparison.
        QCOMPARE(list->panel()->mapTo(m_window.get(), QPoint()).y(), fieldRect.bottom() + 1 + 8);
        const QImage shot = m_window->grab().toImage();
        if (const QByteArray dir = qgetenv("MIRT_SCREENSHOT_DIR"); !dir.isEmpty())
            QVERIFY(shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/dropdown-sheet-390.png")));
        // The list goes first, then the sheet. Waiting for the modal to end keeps picks alive for
        // as long as its page may use it.
        AppAnchoredDropdownOverlay::dismissAnyOpen();
        m_window->findChild<AdaptiveModalSurface*>()->close();
        QTRY_VERIFY(modal.isReady());
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file.
MIRT_REGISTER_QTEST(AnchoredDropdownTest)
#include "anchored_dropdown_test.moc"
