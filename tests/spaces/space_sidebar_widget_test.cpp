// The navigation sidebar and the tag tree view, rendered offscreen against a fake core.

#include "platform/localized_text.h"
#include "space_screens_fixture.h"
#include "spaces/sidebar_section_header.h"
#include "spaces/space_settings_page.h"
#include "spaces/space_sidebar.h"
#include "spaces/space_sidebar_header.h"
#include "spaces/tag_tree_row.h"
#include "spaces/tag_tree_widget.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_sidebar_label_row.h"
#include "ui_kit/desktop_sidebar_list_item.h"
#include "ui_kit/elided_label.h"
#include "ui_kit/modal_navigator.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace mirt::spaces;
using mirt::testing::Gate;
using mirt::testing::ScreensFixture;
using mirt::testing::settleEvents;
using mirt::ui_kit::DesktopSidebarListItem;

namespace {

// A window holding one sidebar of the given width.
struct SidebarWindow {
    // Holding a QWidget by value also makes the struct impossible to copy, which matters because
    // the callback given to the sidebar captures this.
    QWidget window;
    // Built with the window as its last argument and not deleted here.
    SpaceSidebar* sidebar = nullptr;
    // Counts runs of the callback handed to the sidebar, so a test can tell a click that navigated
    // (1) from one that did not (0).
    int navigations = 0;

    // Attaches the fixture to the window before the sidebar is created in it, then shows the
    // window and lets pending events run. A test that needs a filter, a readiness state or other
    // core data in the first build must set it on the fixture before constructing this.
    SidebarWindow(ScreensFixture& fixture, int width, bool dark = false)
    {
        fixture.attach(&window, dark);
        sidebar = new SpaceSidebar(
            *fixture.container, [this] { ++navigations; }, &window);
        window.resize(width, 640);
        // The sidebar is sized by hand to fill the window, so the width passed in is exactly the
        // width its parts react to.
        sidebar->setGeometry(0, 0, width, 640);
        window.show();
        settleEvents();
    }
};

// Collects the trailing texts of All Notes, Inbox and Trash, in that order. A row without a label
// row gives "?", which keeps a missing label apart from a label whose text is empty, the normal
// case for Trash.
QStringList countTexts(const SpaceSidebar& sidebar)
{
    QStringList texts;
    for (FilterType type : {FilterType::all, FilterType::inbox, FilterType::trash}) {
        auto* label = sidebar.systemRow(type)->findChild<mirt::ui_kit::DesktopSidebarLabelRow*>();
        texts << (label != nullptr ? label->trailingLabel()->text() : QStringLiteral("?"));
    }
    return texts;
}

// Adds up the ring objects below the three system rows. findChildren() searches all descendants
// and does not look at visibility, so a result of 0 means that no ring exists there at all, not
// just that none is shown.
int ringsInSystemRows(const SpaceSidebar& sidebar)
{
    int rings = 0;
    for (FilterType type : {FilterType::all, FilterType::inbox, FilterType::trash})
        rings +=
            int(sidebar.systemRow(type)->findChildren<mirt::ui_kit::AppProgressRing*>().size());
    return rings;
}

} // namespace

// The slots share no members. Those that need a core build their own ScreensFixture, so a filter,
// a readiness state or a held gate set by one slot ends with it.
class SpaceSidebarWidgetTest : public QObject {
    Q_OBJECT

private slots:
    // The widths step down through the sidebar's forms: the roomy header at 280, the tighter one
    // at 180, no title or buttons at 50, and collapsed section headers at 47.
    void headerFollowsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("title");
        QTest::addColumn<bool>("settings");
        QTest::addColumn<int>("logo");
        QTest::addColumn<int>("inset");
        QTest::addColumn<int>("titlePixels");
        QTest::addColumn<bool>("sectionHeaders");
        QTest::addColumn<bool>("sectionButtons");
        QTest::newRow("280") << 280 << true << true << 32 << 16 << 16 << true << true;
        QTest::newRow("180") << 180 << true << true << 24 << 8 << 14 << true << true;
        // Section headers and their buttons disappear at different widths: at 50 the headers are
        // still expanded while their buttons are already hidden.
        QTest::newRow("50: logo only") << 50 << false << false << 24 << 8 << 14 << true << false;
        QTest::newRow("47: gaps") << 47 << false << false << 24 << 8 << 14 << false << false;
    }

    void headerFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, title);
        QFETCH(bool, settings);
        QFETCH(int, logo);
        QFETCH(int, inset);
        QFETCH(int, titlePixels);
        QFETCH(bool, sectionHeaders);
        QFETCH(bool, sectionButtons);
        ScreensFixture fixture;
        SidebarWindow w(fixture, width);
        SpaceSidebarHeader* header = w.sidebar->header();
        // isVisible() is true only if every ancestor is shown as well, so these checks rely on
        // SidebarWindow having shown its window.
        QCOMPARE(header->titleLabel()->isVisible(), title);
        QCOMPARE(header->settingsButton()->isVisible(), settings);
        QCOMPARE(header->logoRect().width(), logo);
        QCOMPARE(header->logoRect().left(), inset);
        QCOMPARE(header->titleLabel()->font().pixelSize(), titlePixels);
        // The column says whether the headers are expanded, hence the negation against
        // isCollapsed().
        QCOMPARE(w.sidebar->spaceHeader()->isCollapsed(), !sectionHeaders);
        QCOMPARE(w.sidebar->tagHeader()->isCollapsed(), !sectionHeaders);
        // A collapsed header must shrink to a fixed height, and the same one for both sections.
        // The height of an expanded header is left open.
        if (!sectionHeaders) {
            QCOMPARE(w.sidebar->tagHeader()->height(), SidebarSectionHeader::kCollapsedHeight);
            QCOMPARE(w.sidebar->spaceHeader()->height(), SidebarSectionHeader::kCollapsedHeight);
        }
        QCOMPARE(w.sidebar->spaceSettingsButton()->isVisible(), sectionButtons);
        QCOMPARE(w.sidebar->refreshTagsButton()->isVisible(), sectionButtons);
    }

    // The section titles take the interface font the user chose, as the rows beside them do:
    // when the sidebar is built under it and when it is chosen while the sidebar is shown.
    void sectionTitlesTakeTheChosenInterfaceFont()
    {
        // QFontInfo reports the family that was really matched, not the one asked for, so this
        // font has to be installed where the test runs.
        const QString chosen = QStringLiteral("DejaVu Serif");
        // Puts the theme in both places that carry it, the provider in the container and the
        // application style, then lets the widgets react. Only the family differs from the
        // fallback theme.
        const auto choose = [&](ScreensFixture& fixture, const QString& family) {
            mirt::ui_kit::AppTheme theme = mirt::ui_kit::AppThemeNotifier::fallback();
            theme.fontFamily = family;
            fixture.container->read(mirt::ui_kit::appThemeProvider).setTheme(theme);
            mirt::ui_kit::AppStyle::apply(theme);
            settleEvents();
        };
        // Checks one ordinary row first, as the reference for the section titles. The macros
        // return from this lambda only, so after a failure the slot still goes on to restore the
        // style at its end.
        const auto check = [&](const SpaceSidebar* sidebar) {
            auto* row = sidebar->systemRow(FilterType::all)->findChild<QLabel*>();
            QVERIFY(row != nullptr);
            QCOMPARE(QFontInfo(row->font()).family(), chosen);
            for (SidebarSectionHeader* header : {sidebar->spaceHeader(), sidebar->tagHeader()})
                QCOMPARE(QFontInfo(header->titleLabel()->font()).family(), chosen);
        };
        {
            // SidebarWindow cannot serve here, since it builds the sidebar in its constructor and
            // the font must be chosen before that.
            ScreensFixture fixture;
            QWidget window;
            fixture.attach(&window);
            choose(fixture, chosen);
            auto* sidebar = new SpaceSidebar(*fixture.container, [] {}, &window);
            sidebar->setGeometry(0, 0, 280, 640);
            window.show();
            settleEvents();
            check(sidebar);
        }
        {
            // The opposite order: the sidebar is already built and shown when the font changes, so
            // it has to follow the change.
            ScreensFixture fixture;
            SidebarWindow w(fixture, 280);
            choose(fixture, chosen);
            check(w.sidebar);
        }
        // The style is applied without reference to a fixture, so it would outlast this slot; the
        // fallback theme puts the font back for the slots that follow.
        mirt::ui_kit::AppStyle::apply(mirt::ui_kit::AppThemeNotifier::fallback());
    }

    // Judges the dark header by its rendered pixels, because a title or logo in the wrong colour
    // would still count as visible. Widget coordinates are used directly as image coordinates,
    // which holds at a device pixel ratio of 1.
    void darkHeaderShowsTheTitleAndAMarkedLogo()
    {
        ScreensFixture fixture;
        SidebarWindow w(fixture, 280, true);
        SpaceSidebarHeader* header = w.sidebar->header();
        const QImage image = header->grab().toImage();
        // This corner lies outside the logo, which starts 16 pixels from the left at this width,
        // so it gives the plain background.
        const QColor background = image.pixelColor(2, 2);
        // Takes the maximum and not an average, since text covers only a few pixels of its label.
        // QRect's right() and bottom() are inclusive, hence the <= in both loops. An empty area
        // gives 0.
        auto brightestIn = [&image](const QRect& area) {
            int best = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    best = std::max(best, qGray(image.pixel(x, y)));
            return best;
        };
        // The product title is readable on the dark header.
        QVERIFY(header->titleLabel()->isVisible());
        // Clipping to the image keeps pixel() from being asked for a point outside it.
        const QRect title = header->titleLabel()->geometry().intersected(image.rect());
        // The brightest title pixel must exceed the background by more than 100 of the 255 grey
        // levels.
        QVERIFY2(brightestIn(title) - qGray(background.rgb()) > 100,
                 qPrintable(QString::number(brightestIn(title))));
        // The white-tinted logo keeps its drawing: the page inside the tile stays dark.
        const QPoint page = header->logoRect().topLeft() + QPoint(14, 12);
        // The point is 14 pixels right and 12 down from the corner of the 32-pixel logo. Anything
        // in the darker half of the grey range passes.
        QVERIFY2(qGray(image.pixel(page)) < 128, qPrintable(QColor(image.pixel(page)).name()));
        // The second sample is taken 6 pixels in from the left edge at mid-height and must be pure
        // white. Together the two samples rule out a logo painted over in one flat colour.
        const QPoint tile(header->logoRect().left() + 6, header->logoRect().center().y());
        QCOMPARE(qGray(image.pixel(tile)), 255);
    }

    void showsCountsAndSpaces()
    {
        ScreensFixture fixture;
        SidebarWindow w(fixture, 280);
        // The numbers come from the fixture's default data. Trash has a label with no text, which
        // countTexts() would report as "?" if the label were missing.
        QCOMPARE(countTexts(*w.sidebar), (QStringList{"(10)", "(4)", ""}));
        QCOMPARE(w.sidebar->spaceSection(), SpaceSidebar::SpaceSection::list);
        QCOMPARE(w.sidebar->spaceRows().size(), 3);
        // No filter was set, and that state belongs to All Notes.
        QVERIFY(w.sidebar->systemRow(FilterType::all)->isSelected());
    }

    void taps_data()
    {
        QTest::addColumn<QString>("startSpace"); // "<none>" for all notes
        QTest::addColumn<QString>("startTag");   // "" for no tag
        QTest::addColumn<QString>("tap");        // all, inbox, trash or a space id
        QTest::addColumn<QString>("endSpace");
        QTest::addColumn<QString>("endTag");
        // Starting state and end state are equal, yet taps() still expects one navigation for this
        // row.
        QTest::newRow("selected All Notes changes nothing") << "<none>"
                                                            << "work"
                                                            << "all"
                                                            << "<none>"
                                                            << "work";
        QTest::newRow("Inbox keeps the tag") << "<none>"
                                             << "work"
                                             << "inbox"
                                             << ""
                                             << "work";
        // Trash is stored in the same field as a space id, under the id "trash", so choosing it
        // replaces space A.
        QTest::newRow("Trash keeps the tag") << "A"
                                             << "work"
                                             << "trash"
                                             << "trash"
                                             << "work";
        QTest::newRow("All Notes drops the tag") << ""
                                                 << "work"
                                                 << "all"
                                                 << "<none>"
                                                 << "";
        QTest::newRow("a space drops the tag") << ""
                                               << "work"
                                               << "B"
                                               << "B"
                                               << "";
        // A second tap on the selected space works as a toggle and leads back to all notes.
        QTest::newRow("the selected space: all notes") << "B"
                                                       << ""
                                                       << "B"
                                                       << "<none>"
                                                       << "";
    }

    // Sets a starting filter, clicks one row with the mouse, then compares both halves of the
    // filter and the number of navigations.
    void taps()
    {
        QFETCH(QString, startSpace);
        QFETCH(QString, startTag);
        QFETCH(QString, tap);
        QFETCH(QString, endSpace);
        QFETCH(QString, endTag);
        ScreensFixture fixture;
        auto optional = [](const QString& text) {
            return text == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(text);
        };
        // The space goes first and the tag second, so the starting tag holds whatever setting the
        // space does to the tag. Both precede the sidebar, which then opens in the starting state.
        fixture.filter().setFilter(optional(startSpace));
        if (!startTag.isEmpty())
            fixture.filter().setTagFilter(startTag);
        SidebarWindow w(fixture, 280);
        // Stays null if the tap names no system row and no listed space id, and the check before
        // the click then stops the test.
        DesktopSidebarListItem* row = nullptr;
        if (tap == QLatin1String("all"))
            row = w.sidebar->systemRow(FilterType::all);
        else if (tap == QLatin1String("inbox"))
            row = w.sidebar->systemRow(FilterType::inbox);
        else if (tap == QLatin1String("trash"))
            row = w.sidebar->systemRow(FilterType::trash);
        else
            for (DesktopSidebarListItem* item : w.sidebar->spaceRows())
                if (item->property("spaceId").toString() == tap)
                    row = item;
        QVERIFY(row != nullptr);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        QCOMPARE(fixture.filter().state().spaceId, optional(endSpace));
        QCOMPARE(fixture.filter().state().tagFullPath,
                 endTag.isEmpty() ? std::nullopt : std::optional<QString>(endTag));
        // Each tap navigates exactly once, including the one on a row that is already selected.
        QCOMPARE(w.navigations, 1);
    }

    // The cases meet at the width limit of the cancel button: it is there at 96 and gone at 95.
    void tagHeaderTitleAndCancel_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("no tag") << "" << 280 << "Tags" << false;
        QTest::newRow("a/b") << "a/b" << 280 << "#a/b" << true;
        // The title falls back to "Tags" because this tag has nothing to display, but a filter is
        // still set, so the button that clears it must remain.
        QTest::newRow("slash: no display form, still cancellable") << "/" << 96 << "Tags" << true;
        QTest::newRow("below 96 no cancel") << "a" << 95 << "#a" << false;
    }

    void tagHeaderTitleAndCancel()
    {
        QFETCH(QString, tag);
        QFETCH(int, width);
        QFETCH(QString, title);
        QFETCH(bool, cancel);
        ScreensFixture fixture;
        if (!tag.isEmpty())
            fixture.filter().setTagFilter(tag);
        SidebarWindow w(fixture, width);
        // fullText() is compared, so the expected title is the whole text even in the narrow
        // headers.
        QCOMPARE(w.sidebar->tagHeader()->titleLabel()->fullText(), title);
        QCOMPARE(w.sidebar->cancelTagButton()->isVisible(), cancel);
        // The click is tried only where the button is shown. It must clear the tag to an empty
        // optional, not to an empty string, and navigate once.
        if (cancel) {
            w.sidebar->cancelTagButton()->click();
            QCOMPARE(fixture.filter().state().tagFullPath, std::nullopt);
            QCOMPARE(w.navigations, 1);
        }
    }

    // Holds the fake core's answer at a gate so that the sidebar can be examined in the middle of
    // a reload, once for each kind.
    void forcedReloadShowsRingsSilentOneNothing()
    {
        ScreensFixture fixture;
        SidebarWindow w(fixture, 280);
        QCOMPARE(ringsInSystemRows(*w.sidebar), 0);

        // A silent reload (the note list settled) never shows the loading form.
        Gate silent;
        fixture.core.holdList = &silent;
        fixture.noteList.announce();
        settleEvents();
        QCOMPARE(ringsInSystemRows(*w.sidebar), 0);
        QCOMPARE(w.sidebar->spaceSection(), SpaceSidebar::SpaceSection::list);
        // The silent reload is let through and settled before the forced one begins, so the
        // loading form seen below belongs to the forced reload alone.
        silent.open();
        settleEvents();

        Gate forced;
        fixture.core.holdList = &forced;
        auto* spaces = &fixture.container->read(spaceListNotifierProvider);
        // The task is kept but not waited for: the load stands at the closed gate, and waiting
        // here would block the line that opens it.
        auto task = spaces->refresh();
        settleEvents();
        // Two rings for three rows, matching the two counts in the texts; Trash has no count to
        // wait for.
        QCOMPARE(ringsInSystemRows(*w.sidebar), 2);
        QCOMPARE(w.sidebar->spaceSection(), SpaceSidebar::SpaceSection::loading);
        forced.open();
        settleEvents();
        QCOMPARE(ringsInSystemRows(*w.sidebar), 0);
        // The rings must give way to the counts again, not merely disappear.
        QCOMPARE(countTexts(*w.sidebar), (QStringList{"(10)", "(4)", ""}));
    }

    void coreNotReadyShowsNoSpacesAndZeroCounts()
    {
        ScreensFixture fixture;
        // Set before the sidebar exists, so its first build already meets a core that is not
        // ready.
        fixture.readiness = {false, {}};
        SidebarWindow w(fixture, 280);
        // The state must be the empty one, not loading: with no core ready there is no answer to
        // wait for.
        QCOMPARE(w.sidebar->spaceSection(), SpaceSidebar::SpaceSection::empty);
        auto* text = w.sidebar->findChild<QLabel*>(QStringLiteral("SidebarNoSpacesText"));
        QVERIFY(text != nullptr);
        QCOMPARE(text->text(), QStringLiteral("No spaces"));
        QVERIFY(w.sidebar->findChild<QPushButton*>(QStringLiteral("SidebarNewSpaceButton")));
        // The section's title stays above its empty state.
        SidebarSectionHeader* header = w.sidebar->spaceHeader();
        QVERIFY(header != nullptr && header->isVisible());
        QCOMPARE(header->titleLabel()->fullText(), QStringLiteral("Space"));
        // Both points are mapped into the sidebar's coordinates, since header and text may have
        // different parents. The header's lower edge may touch the top of the text but not pass
        // it.
        QVERIFY(header->mapTo(w.sidebar, QPoint(0, header->height())).y() <=
                text->mapTo(w.sidebar, QPoint(0, 0)).y());
        QCOMPARE(countTexts(*w.sidebar), (QStringList{"(0)", "(0)", ""}));
    }

    void spaceSectionTakesAtMostAQuarterOfTheWindow()
    {
        ScreensFixture fixture;
        // Thirty more spaces make the list far longer than its share of the height. They are added
        // before the sidebar is built, so its first load has them.
        for (int i = 0; i < 30; ++i)
            fixture.core.spaceIds << QStringLiteral("S%1").arg(i);
        SidebarWindow w(fixture, 280);
        // A quarter of the 640-pixel window is 160 pixels, and the longer list has to fit within
        // that.
        QVERIFY(w.sidebar->spaceSectionWidget()->height() <= 640 / 4);
        // The height kept from the spaces must reach the tag tree.
        QVERIFY(w.sidebar->tagTree()->height() > 100);
    }

    // Follows one tree through expanding, collapsing and expanding again, counting the requests to
    // the fake tag source, and then taps a label.
    void tagTreeRowsAndTaps()
    {
        ScreensFixture fixture;
        fixture.filter().setTagFilter(QStringLiteral("work/plans"));
        SidebarWindow w(fixture, 280);
        TagTreeWidget* tree = w.sidebar->tagTree();
        // The rows come from an asynchronous load, so the check repeats until they are there.
        QTRY_COMPARE(tree->rows().size(), 2);
        TagTreeRow* work = tree->rows()[0];
        // The filter is "work/plans", so the closed "work" row has to show that the selection lies
        // below it.
        QVERIFY(work->node().isAncestorOfSelected);
        QVERIFY(work->showsArrow());
        QVERIFY(!tree->rows()[1]->showsArrow());

        // The arrow loads the level once; collapsing keeps it, expanding again asks nothing.
        const size_t before = fixture.tags.requests.size();
        // The click goes to the slot, the part of the row that holds the arrow; a click on the
        // label has another effect, tested at the end.
        QTest::mouseClick(work, Qt::LeftButton, {}, work->slotRect().center());
        QTRY_COMPARE(tree->rows().size(), 3);
        QCOMPARE(fixture.tags.requests.size(), before + 1);
        // The child is inserted right after its parent: the rows are now work, work/plans and
        // home, and the child has depth 1.
        QVERIFY(tree->rows()[1]->node().isSelected);
        QCOMPARE(tree->rows()[1]->depth(), 1);
        // The row is fetched anew after each change of the tree, so the test does not depend on
        // row widgets surviving a rebuild.
        work = tree->rows()[0];
        QTest::mouseClick(work, Qt::LeftButton, {}, work->slotRect().center());
        QTRY_COMPARE(tree->rows().size(), 2);
        work = tree->rows()[0];
        QTest::mouseClick(work, Qt::LeftButton, {}, work->slotRect().center());
        QTRY_COMPARE(tree->rows().size(), 3);
        // Still one request more than before the first click, after two expansions.
        QCOMPARE(fixture.tags.requests.size(), before + 1);

        // A tap on a label toggles the tag filter and navigates; it does not expand.
        TagTreeRow* home = tree->rows()[2];
        // With "work" open, "home" stands at index 2, behind the child row.
        QTest::mouseClick(home, Qt::LeftButton, {}, home->labelRect().center());
        // The filter receives the node's full path, trailing slash included.
        QCOMPARE(fixture.filter().state().tagFullPath, std::optional<QString>("home/"));
        QCOMPARE(w.navigations, 1);
        QCOMPARE(tree->rows().size(), 3);
    }

    // The slot wants 28 pixels but takes no more than the row has, so at 20 it is 20 wide. Beside
    // the slot, 32 pixels at width 60 are too few for a label and 40 at width 68 are enough.
    void tagRowShowsWhatItsWidthAllows_data()
    {
        QTest::addColumn<int>("contentWidth");
        QTest::addColumn<int>("slot");
        QTest::addColumn<bool>("label");
        QTest::newRow("20: slot as wide as the row") << 20 << 20 << false;
        QTest::newRow("60: only the slot") << 60 << 28 << false;
        QTest::newRow("68: slot and label") << 68 << 28 << true;
    }

    void tagRowShowsWhatItsWidthAllows()
    {
        QFETCH(int, contentWidth);
        QFETCH(int, slot);
        QFETCH(bool, label);
        const auto theme = mirt::ui_kit::AppThemeNotifier::fallback();
        // The row is built alone, without a tree or a fixture, so only its own width decides what
        // it shows.
        TagTreeRow row(TagNodeData{"t", "a", "a", true, 1, false, false}, 0, false, theme);
        const QMarginsF margin = theme.tokens().tagTreeItemMargin(0);
        // The table gives the width inside the margins, so the margins for depth 0 are added to
        // get the widget's width.
        row.resize(contentWidth + int(margin.left() + margin.right()), 36);
        row.show();
        QCOMPARE(row.slotRect().width(), slot);
        QCOMPARE(row.isLabelShown(), label);
    }

    void spaceManagementOpensTheSettingsWithoutNavigating()
    {
        // Without animations the settings page opens and closes with no transition to wait
        // through.
        mirt::ui_kit::ModalNavigator::setAnimationsEnabled(false);
        ScreensFixture fixture;
        SidebarWindow w(fixture, 280);
        // Gives the page room beside the sidebar, which was laid out for a window 280 wide.
        w.window.resize(1000, 700);
        w.sidebar->spaceSettingsButton()->click();
        // The page is looked for below the window, as it is not part of the sidebar.
        QTRY_VERIFY(w.window.findChild<SpaceSettingsPage*>() != nullptr);
        QCOMPARE(w.navigations, 0);
        // The same button again closes them.
        w.sidebar->spaceSettingsButton()->click();
        // The check repeats because the page may be deleted only once the event loop runs again.
        QTRY_VERIFY(w.window.findChild<SpaceSettingsPage*>() == nullptr);
    }

    void emptyTreeSaysNoTags()
    {
        ScreensFixture fixture;
        // Cleared before the sidebar is built, so the first load already answers without tags.
        fixture.tags.levels.clear();
        SidebarWindow w(fixture, 280);
        // The empty text may appear only after the load has answered, hence the repeated check.
        QTRY_VERIFY(w.sidebar->tagTree()->isShowingEmpty());
        auto* empty = w.sidebar->tagTree()->findChild<QLabel*>(QStringLiteral("TagTreeEmpty"));
        QCOMPARE(empty->text(), QStringLiteral("No tags"));
    }
};

// Creates a QApplication, which widgets need; the tests without widgets get by with a core
// application.
QTEST_MAIN(SpaceSidebarWidgetTest)
#include "space_sidebar_widget_test.moc"
