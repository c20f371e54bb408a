/*
 * Checks sidebar rows, the split divider, popup menus and the workspace toolbar by giving widgets
 * fixed sizes and sending them mouse and key events, along with the rounding of sizes to device
 * pixels. The expected geometry is exact, so a change to a margin or an extent in these widgets
 * has to be matched here. Signal spies are attached before the action they watch, since they
 * record only what is emitted after that. Each case builds its own widgets.
 */
#include "qtest_registry.h"
#include "ui_kit/app_popup_menu.h"
#include "ui_kit/app_popup_menu_item.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_sidebar_item_row.h"
#include "ui_kit/desktop_sidebar_label_row.h"
#include "ui_kit/desktop_sidebar_list_item.h"
#include "ui_kit/desktop_split_divider.h"
#include "ui_kit/desktop_workspace_toolbar.h"
#include "ui_kit/elided_label.h"
#include "ui_kit/macos_pixel_aligned_bounds.h"
#include "ui_kit/modal_overlay.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace mirt::ui_kit;

namespace {

// Returns the row without a parent, so the caller decides who holds it: one case uses a
// unique_ptr, the other passes it to a list item. The icon's fixed size keeps the width left for
// the label independent of any image.
DesktopSidebarItemRow* sidebarRow(const QString& title, const QString& count)
{
    auto* icon = new QLabel;
    icon->setFixedSize(20, 20);
    return new DesktopSidebarItemRow(icon, new DesktopSidebarLabelRow(title, count), 12);
}

} // namespace

class SidebarAndMenuTest : public QObject {
    Q_OBJECT

private slots:
    void rowShowsWhatFits_data()
    {
        QTest::addColumn<int>("rowWidth");
        QTest::addColumn<bool>("label");
        QTest::addColumn<int>("labelWidth");
        QTest::addColumn<bool>("count");
        // The two widths test separate choices: rowWidth whether the row shows its label,
        // labelWidth whether the label shows its count. In the last row, 84 is the 20 of the icon,
        // the 12 given to the row and 52 of label.
        QTest::newRow("30: icon alone") << 30 << false << 40 << false;
        QTest::newRow("40: icon and title") << 40 << true << 40 << false;
        QTest::newRow("52 of label: the count too") << 84 << true << 52 << true;
    }
    void rowShowsWhatFits()
    {
        QFETCH(int, rowWidth);
        QFETCH(bool, label);
        QFETCH(int, labelWidth);
        QFETCH(bool, count);
        std::unique_ptr<DesktopSidebarItemRow> row(sidebarRow(QStringLiteral("Inbox"), "(12)"));
        row->resize(rowWidth, 24);
        row->show();
        QCOMPARE(row->label()->isVisible(), label);
        // The cast holds because sidebarRow() put a DesktopSidebarLabelRow there. Resizing it
        // directly replaces the width it got from the row.
        auto* labelRow = static_cast<DesktopSidebarLabelRow*>(row->label());
        labelRow->resize(labelWidth, 24);
        QCOMPARE(labelRow->isTrailingShown(), count);
        // A child of a hidden widget is not visible, so the count can be seen only when the label
        // is shown too. isTrailingShown() above gives the label row's own choice without that.
        QCOMPARE(labelRow->trailingLabel()->isVisible(), count && label);
    }

    void countIsClippedTitleIsEllipsised()
    {
        DesktopSidebarLabelRow row(QStringLiteral("A rather long space name"),
                                   QStringLiteral("(123456)"));
        row.resize(60, 24);
        row.show();
        QVERIFY(row.isTrailingShown());
        // The count keeps its full text and gets less width than it asks for, so it is cut off at
        // the edge, whereas the title's text itself is shortened.
        QCOMPARE(row.trailingLabel()->text(), QStringLiteral("(123456)"));
        QVERIFY(row.trailingLabel()->width() < row.trailingLabel()->sizeHint().width());
        // U+2026 is the ellipsis. An empty title passes as well, since the font may leave no room
        // even for that character.
        QVERIFY(row.titleLabel()->text().endsWith(QChar(0x2026)) ||
                row.titleLabel()->text().isEmpty());
    }

    void selectedRowKeepsItsColourUnderTheHoverTint()
    {
        auto* row = sidebarRow(QStringLiteral("Notes"), {});
        DesktopSidebarListItem item(row, true, QMarginsF(8, 6, 8, 6), QMarginsF(4, 2, 4, 2));
        QSignalSpy tapped(&item, &DesktopSidebarListItem::tapped);
        item.resize(200, 40);
        item.show();
        QVERIFY(QTest::qWaitForWindowExposed(&item));
        const AppColorScheme scheme = AppThemeNotifier::of(&item).scheme;
        QEvent leave(QEvent::Leave);
        // Clears a hover that the real pointer may have caused when the window appeared, so the
        // next check reads the colour at rest.
        QCoreApplication::sendEvent(&item, &leave);
        QCOMPARE(item.targetColor(), scheme.primaryContainer);
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(&item, &enter);
        const QColor hovered = item.targetColor();
        QVERIFY(hovered != scheme.primaryContainer);
        // The tint is mixed into the selected colour, so the result stays opaque and does not let
        // the background through.
        QCOMPARE(hovered.alpha(), 255);
        // The tint is the on-surface colour at 6 % over the selected colour.
        QVERIFY(qAbs(hovered.redF() - (scheme.primaryContainer.redF() * 0.94 +
                                       scheme.onSurface.redF() * 0.06)) < 0.01);
        // The click goes to the row inside the item, and the item must still report exactly one
        // tap.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(tapped.size(), 1);
        // Both margins come off the item's 200 by 40: left 8 + 4 = 12, top 6 + 2 = 8, width 200 -
        // 24 = 176, height 40 - 16 = 24.
        QCOMPARE(row->geometry(), QRect(12, 8, 176, 24));
    }

    void snapsToDevicePixels_data()
    {
        QTest::addColumn<double>("offered");
        QTest::addColumn<double>("child");
        // At a ratio of 2 the grid is 0.5 wide. 300.2 is 600.4 device pixels, which rounds to 600
        // and gives 300. 300.3 is 600.6, which rounds to 601 and would give 300.5, more than was
        // offered, so the offered size stays.
        QTest::newRow("300.2 snaps down to 300") << 300.2 << 300.0;
        QTest::newRow("300.3 snaps up: keeps 300.3") << 300.3 << 300.3;
        QTest::newRow("300.5 fills") << 300.5 << 300.5;
    }
    void snapsToDevicePixels()
    {
        QFETCH(double, offered);
        QFETCH(double, child);
        const QSizeF aligned = MacosPixelAlignedBounds::alignedSize(QSizeF(offered, 200), 2);
        QCOMPARE(aligned, QSizeF(child, 200));
        // A tie goes up: 300.25 is 600.5 device pixels, which becomes 601 and so 300.5.
        QCOMPARE(MacosPixelAlignedBounds::snapToDevicePixels(300.25, 2), 300.5);
    }

    void dividerLineTakesTheThemeAndGrabsBesideIt()
    {
        QWidget split;
        split.resize(400, 300);
        auto* divider = new DesktopSplitDivider(&split);
        divider->placeAt(200, 0, 300);
        // The line is 1 wide at x = 200 with 4 to grab on each side: it starts at 200 - 4 = 196
        // and is 4 + 1 + 4 = 9 wide.
        QCOMPARE(divider->geometry(), QRect(196, 0, 9, 300));
        const DesktopSplitViewTheme theme = buildDesktopSplitViewTheme(&split);
        // The tolerance leaves room for an alpha stored in 8 bits: 77 / 255 is about 0.30196.
        QVERIFY(qAbs(theme.color.alphaF() - 0.3) < 0.002);
        QCOMPARE(theme.thickness, 1.0);
        QCOMPARE(theme.grabExtent, 4.0);
        QSignalSpy started(divider, &DesktopSplitDivider::dragStarted);
        QSignalSpy moved(divider, &DesktopSplitDivider::dragMoved);
        QSignalSpy ended(divider, &DesktopSplitDivider::dragEnded);
        split.show();
        // x = 1 lies in the grab area left of the line, which is at x = 4 inside the divider.
        QTest::mousePress(divider, Qt::LeftButton, {}, QPoint(1, 100));
        QVERIFY(divider->isHighlighted());
        QTest::mouseMove(divider, QPoint(31, 100));
        QTest::mouseRelease(divider, Qt::LeftButton, {}, QPoint(31, 100));
        QCOMPARE(started.size(), 1);
        // The distance counts from the press: 31 - 1 = 30. Only the last report is compared, so
        // the number of moves in between is left open.
        QCOMPARE(moved.last().first().toDouble(), 30.0);
        QCOMPARE(ended.size(), 1);
    }

    void menuAnswersTheChosenValue()
    {
        QWidget window;
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* menu = new AppPopupMenu;
        menu->addItem(appPopupMenuItem(&window, new QLabel(QStringLiteral("Heading"))));
        menu->addItem(buildIconTextMenuItem(&window, AppIcon::copy, QStringLiteral("Copy"), 1));
        // The final false makes this an entry that cannot be chosen, which the checks below rely
        // on.
        menu->addItem(buildIconTextMenuItem(&window, AppIcon::deleteOutline,
                                            QStringLiteral("Delete"), 2, false));
        QSignalSpy triggered(menu, &AppPopupMenu::triggered);
        QSignalSpy closed(menu, &AppPopupMenu::closed);
        menu->popup(&window, window.mapToGlobal(QPoint(380, 20)));
        QVERIFY(menu->isVisible());
        // Kept inside the window.
        QVERIFY(menu->geometry().right() < 400);
        const QList<AppPopupMenuItem*> items = menu->items();
        QCOMPARE(items[0]->height(), items[1]->height());
        QVERIFY(!items[0]->isChoosable());
        QVERIFY(!items[2]->isChoosable());
        QTest::mouseClick(items[0], Qt::LeftButton);
        QTest::mouseClick(items[2], Qt::LeftButton);
        QVERIFY(triggered.isEmpty());
        // Keyboard: Down skips the heading, Enter chooses.
        QTest::keyClick(menu, Qt::Key_Down);
        QVERIFY(items[1]->isHighlighted());
        QTest::keyClick(menu, Qt::Key_Return);
        QCOMPARE(triggered.size(), 1);
        // The signal carries the value given to the entry, here the 1 of "Copy", and not its
        // index, which would also be 1.
        QCOMPARE(triggered.first().first().toInt(), 1);
        QCOMPARE(closed.size(), 1);
    }

    void aMenuFromInsideADialogStaysInsideIt_data()
    {
        QTest::addColumn<int>("dialogHeight");
        QTest::addColumn<bool>("insideDialog");
        QTest::newRow("fits in the dialog") << 300 << true;
        // Too short a dialog: the window is the limit, as for any menu.
        QTest::newRow("taller than the dialog") << 40 << false;
    }
    void aMenuFromInsideADialogStaysInsideIt()
    {
        QFETCH(int, dialogHeight);
        QFETCH(bool, insideDialog);
        QWidget window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* layer = new ModalOverlay(&window);
        auto* dialog = new QWidget;
        const QRect box(300, 100, 400, dialogHeight);
        // Returns a fixed rectangle, so the dialog's place does not depend on its content or on
        // the window.
        layer->setSurface(dialog, [box](const QRect&, const QWidget&) { return box; });
        layer->open();
        // A button in the dialog's top right corner opens the menu at its bottom right.
        auto* button = new QWidget(dialog);
        button->setGeometry(box.width() - 32, 4, 28, 28);
        // The dialog is already open, and Qt does not show a child added to a visible widget by
        // itself.
        button->show();
        auto* menu = new AppPopupMenu;
        for (int i = 0; i < 3; ++i)
            menu->addItem(buildIconTextMenuItem(&window, AppIcon::copy, QStringLiteral("Copy"), i));
        // For the 300 high dialog this point is (396, 32) in the dialog and (696, 132) in the
        // window, close to the dialog's right edge, so the menu has to move left to stay inside.
        menu->popup(button, button->mapToGlobal(QPoint(button->width(), button->height())));
        QVERIFY(menu->isVisible());
        // The menu's own position is relative to its parent, so it is mapped to the window, where
        // `box` is measured too.
        const QRect shown(menu->mapTo(&window, QPoint(0, 0)), menu->size());
        QVERIFY(window.rect().contains(shown));
        QCOMPARE(box.contains(shown), insideDialog);
        menu->closeMenu();
        layer->close();
    }

    void pressOutsideClosesTheMenuWithoutAChoice()
    {
        QWidget window;
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* menu = new AppPopupMenu;
        menu->addItem(buildIconTextMenuItem(&window, AppIcon::copy, QStringLiteral("Copy"), 1));
        QSignalSpy triggered(menu, &AppPopupMenu::triggered);
        QSignalSpy closed(menu, &AppPopupMenu::closed);
        menu->popup(&window, window.mapToGlobal(QPoint(10, 10)));
        // The menu was made without a parent; popup() gives it one, and that widget receives
        // presses beside the menu. (300, 250) is far from the menu opened at (10, 10).
        QTest::mouseClick(menu->parentWidget(), Qt::LeftButton, {}, QPoint(300, 250));
        QCOMPARE(closed.size(), 1);
        QVERIFY(triggered.isEmpty());
    }

    void toolbarHasTheScaledHeight()
    {
        QWidget host;
        auto* toolbar =
            new DesktopWorkspaceToolbar(nullptr, new QLabel(QStringLiteral("Title")), {}, &host);
        // Read without showing the host, so the height has to be set when the toolbar is built.
        QCOMPARE(toolbar->height(), 40);
    }
};

MIRT_REGISTER_QTEST(SidebarAndMenuTest)
#include "sidebar_and_menu_test.moc"
