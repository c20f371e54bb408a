// The navigation sidebar's decisions without a window: its sizes by width, what its rows do to
// the note filter, the tag tree row by width, and what "new note" does where.

#include "spaces/create_app_note_choice.h"
#include "spaces/space_sidebar_actions.h"
#include "spaces/space_sidebar_layout.h"
#include "spaces/tag_tree_row_layout.h"

#include <QTest>

using namespace mirt::spaces;
using OptionalText = std::optional<QString>;
using OptionalWidth = std::optional<double>;

// Checks the sidebar's rules as plain functions of a width, a filter state or both.
// SpaceSidebarLayout and TagTreeRowLayout turn a width into sizes and visible parts,
// SpaceSidebarActions changes a FilterStateNotifier or tells which row is selected, and
// chooseCreateAppNote picks an action from the filter type and width. Most checks are table
// driven, with a _data slot feeding the slot of the same name, and several cases sit right at a
// limit to pin it. The declared types serve as columns in those tables.
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(OptionalWidth)
Q_DECLARE_METATYPE(FilterState)
Q_DECLARE_METATYPE(mirt::spaces::FilterType)
Q_DECLARE_METATYPE(mirt::spaces::CreateAppNoteChoice)

class SpaceSidebarTest : public QObject {
    Q_OBJECT

private slots:
    // Sizes grow in a straight line between 180 and 280 and stay fixed outside that range. At 230
    // the share is (230 - 180) / 100 = 0.5, so the inset is 8 + 0.5 * 8 = 12, the logo 24 + 0.5 *
    // 8 = 28, the gap 4 + 0.5 * 4 = 6 and the font 14 + 0.5 * 2 = 15.
    void header_data()
    {
        QTest::addColumn<OptionalWidth>("width");
        QTest::addColumn<double>("inset");
        QTest::addColumn<double>("logo");
        QTest::addColumn<bool>("title");
        QTest::addColumn<bool>("settings");
        QTest::addColumn<double>("gap");
        QTest::addColumn<double>("fontSize");
        QTest::newRow("50: the logo alone")
            << OptionalWidth(50) << 8.0 << 24.0 << false << false << 4.0 << 14.0;
        // Two insets of 8 leave 14 of the 30, which is the logo size expected here; at 50 there is
        // room for the full 24.
        QTest::newRow("30: the logo at its smallest")
            << OptionalWidth(30) << 8.0 << 14.0 << false << false << 4.0 << 14.0;
        QTest::newRow("180: fully shrunk")
            << OptionalWidth(180) << 8.0 << 24.0 << true << true << 4.0 << 14.0;
        QTest::newRow("100: title without settings")
            << OptionalWidth(100) << 8.0 << 24.0 << true << false << 4.0 << 14.0;
        QTest::newRow("230: half way")
            << OptionalWidth(230) << 12.0 << 28.0 << true << true << 6.0 << 15.0;
        QTest::newRow("280 and wider: full size")
            << OptionalWidth(400) << 16.0 << 32.0 << true << true << 8.0 << 16.0;
        // No width gives the full-size header, not the narrow one a zero would suggest.
        QTest::newRow("unknown width counts as 280")
            << OptionalWidth() << 16.0 << 32.0 << true << true << 8.0 << 16.0;
    }

    void header()
    {
        QFETCH(OptionalWidth, width);
        QFETCH(double, inset);
        QFETCH(double, logo);
        QFETCH(bool, title);
        QFETCH(bool, settings);
        QFETCH(double, gap);
        QFETCH(double, fontSize);
        const SpaceSidebarLayout layout = SpaceSidebarLayout::forWidth(width);
        QCOMPARE(layout.headerHorizontalInset, inset);
        // The vertical inset is the same at every tested width; only the horizontal one scales.
        QCOMPARE(layout.headerVerticalInset, 6.0);
        QCOMPARE(layout.logoSize, logo);
        // The padding jumps instead of growing in a line: logos of 14 and 24 get 2, those of 28
        // and 32 get 4.
        QCOMPARE(layout.logoPadding, logo > 26 ? 4.0 : 2.0);
        QCOMPARE(layout.showsTitle, title);
        QCOMPARE(layout.showsSettings, settings);
        QCOMPARE(layout.titleGap, gap);
        QCOMPARE(layout.titleFontSize, fontSize);
    }

    void sectionHeaders()
    {
        // A narrow section can show its header without the button: at 50 there is only the header,
        // at 47 neither, and at 72 the button fits too.
        QVERIFY(SpaceSidebarLayout::sectionShowsHeader(50));
        QVERIFY(!SpaceSidebarLayout::sectionShowsButton(50));
        QVERIFY(!SpaceSidebarLayout::sectionShowsHeader(47));
        QVERIFY(SpaceSidebarLayout::sectionShowsButton(72));
        // The limit is exactly 96, and it counts only while a tag is set; without one, even 200
        // shows nothing.
        QVERIFY(!SpaceSidebarLayout::showsCancelTag(95, true));
        QVERIFY(SpaceSidebarLayout::showsCancelTag(96, true));
        QVERIFY(!SpaceSidebarLayout::showsCancelTag(200, false));
        // A bare slash is treated like no tag at all. A real path gets a leading # and loses its
        // trailing slash.
        QCOMPARE(SpaceSidebarLayout::tagSectionTitle(QStringLiteral("/")), QStringLiteral("Tags"));
        QCOMPARE(SpaceSidebarLayout::tagSectionTitle(std::nullopt), QStringLiteral("Tags"));
        QCOMPARE(SpaceSidebarLayout::tagSectionTitle(QStringLiteral("a/b/")),
                 QStringLiteral("#a/b"));
    }

    void taps_data()
    {
        QTest::addColumn<FilterState>("before");
        QTest::addColumn<QString>("tap");
        QTest::addColumn<FilterState>("after");
        const OptionalText tagged("t/");
        // A state without a space id already counts as All Notes, so the tap is ignored and even
        // the tag survives.
        QTest::newRow("selected All Notes changes nothing")
            << FilterState{std::nullopt, tagged} << "all" << FilterState{std::nullopt, tagged};
        // Leaving s1 for All Notes here drops the tag and stores no space id. The selector's own
        // test expects its All Notes row, activated from another system directory, to keep the tag
        // and store "all", so the two sets of actions are not interchangeable.
        QTest::newRow("All Notes drops the tag")
            << FilterState{"s1", tagged} << "all" << FilterState{};
        QTest::newRow("Inbox keeps the tag")
            << FilterState{"s1", tagged} << "inbox" << FilterState{"", tagged};
        QTest::newRow("Trash keeps the tag")
            << FilterState{"", tagged} << "trash" << FilterState{"trash", tagged};
        QTest::newRow("the selected space goes to all notes without the tag")
            << FilterState{"s1", tagged} << "s1" << FilterState{};
        QTest::newRow("another space drops the tag")
            << FilterState{"s1", tagged} << "s2" << FilterState{"s2", std::nullopt};
        QTest::newRow("cancel tag keeps the space")
            << FilterState{"s1", tagged} << "cancel" << FilterState{"s1", std::nullopt};
    }

    void taps()
    {
        QFETCH(FilterState, before);
        QFETCH(QString, tap);
        QFETCH(FilterState, after);
        FilterStateNotifier filter;
        filter.setFilter(before.spaceId);
        if (before.tagFullPath) {
            filter.setTagFilter(*before.tagFullPath);
        }
        // The four words name fixed rows and anything else is taken as a space id, so a new case
        // must not use one of them as an id.
        if (tap == "all") {
            SpaceSidebarActions::tapSystemRow(filter, FilterType::all);
        } else if (tap == "inbox") {
            SpaceSidebarActions::tapSystemRow(filter, FilterType::inbox);
        } else if (tap == "trash") {
            SpaceSidebarActions::tapSystemRow(filter, FilterType::trash);
        } else if (tap == "cancel") {
            SpaceSidebarActions::cancelTag(filter);
        } else {
            SpaceSidebarActions::tapSpaceRow(filter, tap);
        }
        QCOMPARE(filter.state(), after);
    }

    void rowSelection()
    {
        // The id is compared without regard to case, so "InBox" selects the Inbox row.
        const FilterState inbox{"InBox", std::nullopt};
        QVERIFY(SpaceSidebarActions::isSystemRowSelected(inbox, FilterType::inbox));
        QVERIFY(!SpaceSidebarActions::isSystemRowSelected(inbox, FilterType::all));
        QVERIFY(SpaceSidebarActions::isSystemRowSelected(FilterState{}, FilterType::all));
        // A tag in the filter does not stop the space's row from being selected.
        QVERIFY(SpaceSidebarActions::isSpaceRowSelected(FilterState{"s1", "t"}, "s1"));
        // The ids of system directories are reserved: even a space row with the id "trash" is not
        // shown as selected.
        QVERIFY(!SpaceSidebarActions::isSpaceRowSelected(FilterState{"trash", {}}, "trash"));
    }

    // The slot takes the whole width until it reaches 28 and then stops growing. The label needs
    // more room: it is absent at 60 and present at 68.
    void tagTreeRowByWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("slot");
        QTest::addColumn<bool>("label");
        QTest::newRow("20: a slot 20 wide") << 20.0 << 20.0 << false;
        QTest::newRow("60: only the slot") << 60.0 << 28.0 << false;
        QTest::newRow("68: slot and label") << 68.0 << 28.0 << true;
    }

    void tagTreeRowByWidth()
    {
        QFETCH(double, width);
        QFETCH(double, slot);
        QFETCH(bool, label);
        QCOMPARE(TagTreeRowLayout::forWidth(width), (TagTreeRowLayout{slot, label}));
    }

    void newNote_data()
    {
        QTest::addColumn<FilterType>("shown");
        QTest::addColumn<double>("width");
        QTest::addColumn<CreateAppNoteChoice>("choice");
        // Trash is tested at a generous width to show that it overrides the width rule.
        QTest::newRow("trash: nothing")
            << FilterType::trash << 1000.0 << CreateAppNoteChoice::nothing;
        // 599 and 600 pin the limit: below 600 the note opens on its own route, from 600 on it is
        // created in place.
        QTest::newRow("599: the note route")
            << FilterType::inbox << 599.0 << CreateAppNoteChoice::openNoteRoute;
        QTest::newRow("600: a blank note in place")
            << FilterType::space << 600.0 << CreateAppNoteChoice::blankNoteInPlace;
    }

    void newNote()
    {
        QFETCH(FilterType, shown);
        QFETCH(double, width);
        QFETCH(CreateAppNoteChoice, choice);
        QCOMPARE(chooseCreateAppNote(shown, width), choice);
    }
};

// Nothing here needs a screen, so the tests run on a core application alone; adding a widget would
// require another main.
QTEST_GUILESS_MAIN(SpaceSidebarTest)
#include "space_sidebar_test.moc"
