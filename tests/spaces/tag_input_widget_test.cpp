// The chip tag editor and its suggestions popover on screen (offscreen): commas, Enter and
// suggestions, refusals shown in the snack bar, chip edits and removals, the tap group, and
// the popover's width, edge and highlight. With MIRT_SCREENSHOT_DIR set, pictures of the
// editor with its suggestions in light and dark are saved there.

#include "spaces/tag_catalog.h"
#include "spaces/tag_chip.h"
#include "spaces/tag_input_suggestions_overlay.h"
#include "spaces/tag_input_suggestions_panel.h"
#include "spaces/tag_input_tap_group.h"
#include "spaces/tag_input_widget.h"
#include "ui_kit/app_anchored_popover.h"
#include "ui_kit/app_snack_bar.h"
#include "ui_kit/app_style.h"
#include "ui_kit/desktop_compact_theme_apply.h"
#include "ui_kit/desktop_compact_typography.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace mirt::spaces;
using mirt::core_bridge::CoreList;
using mirt::core_bridge::TagFlatListItem;
using mirt::core_bridge::TagFlatListOut;
using mirt::ui_kit::AppSnackBar;
using OptionalText = std::optional<QString>;

namespace {

// Drives the tag editor in a shown window with simulated keys and clicks, then checks its tags,
// texts, focus and popover. Before a test, init puts a fake in place of the catalogue's load, and
// makeEditor builds the window around a new editor. A change travels from a key or click into the
// editor, out through onChanged, which records the list, and back in through setTags, so later
// checks see the list after that round trip. Focus, layout and catalogue loads need the event
// loop, hence the QTRY checks between steps. The helpers reach through m_editor, so a test must
// call makeEditor before using them.
TagFlatListItem catalogItem(const QString& id, const QString& parentId, const QString& fullPath,
                            int64_t count)
{
    TagFlatListItem tag;
    tag.id = id;
    tag.parentId = parentId;
    tag.fullPath = fullPath;
    tag.name = fullPath.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    tag.noteCount = count;
    return tag;
}

// The text size is held at 14 for both brightnesses, so light and dark start from the same scale
// and differ by their base theme.
mirt::ui_kit::AppTheme editorTheme(bool dark)
{
    return mirt::ui_kit::DesktopCompactThemeApply::applyIfNeeded(
        mirt::ui_kit::AppTheme::base(dark ? mirt::ui_kit::AppBrightness::dark
                                          : mirt::ui_kit::AppBrightness::light),
        mirt::ui_kit::DesktopCompactTypography::userScaleForTextSize(14));
}

// Reduces suggestions to their paths in order, so one comparison checks both what is offered and
// how it is sorted.
QStringList paths(const std::vector<TagInputSuggestion>& suggestions)
{
    QStringList out;
    for (const TagInputSuggestion& s : suggestions)
        out << s.path;
    return out;
}

} // namespace

class TagInputWidgetTest : public QObject {
    Q_OBJECT

private:
    // Owns the whole widget tree of the running test. cleanup resets it, which also ends the life
    // of the editor and the button below.
    std::unique_ptr<QWidget> m_window;
    // A plain pointer to a child of m_window. It is good from makeEditor until cleanup, so a test
    // that builds its own window must keep away from the helpers that use it.
    TagInputWidget* m_editor = nullptr;
    QPushButton* m_outside = nullptr;
    // The lists reported by onChanged, oldest first, emptied by init. Its length tells real tag
    // changes apart from steps that merely alter the selection.
    QList<QStringList> m_changes;

    // Builds the window, editor and outside button for one test. maxTags is the editor's limit,
    // which two tests lower to reach the full state with few chips.
    void makeEditor(QStringList tags, int maxTags = 10)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(600, 400);
        m_window->setAutoFillBackground(true);
        auto* column = new QVBoxLayout(m_window.get());
        TagInputWidget::Options options;
        options.tags = std::move(tags);
        options.maxTags = maxTags;
        options.hintText = QStringLiteral("Add tag");
        options.spaceId = QStringLiteral("s1");
        // The caller answers every change by rebuilding the editor with the new list.
        options.onChanged = [this](const QStringList& next) {
            // Recorded before setTags, so the entry holds what the editor asked for. setTags then
            // runs inside the editor's own callback, and the editor has to cope with that.
            m_changes << next;
            m_editor->setTags(next);
        };
        // The callback looks up m_editor when it runs, so it can be written before this
        // assignment. It would not find this editor if a change were reported during construction.
        m_editor = new TagInputWidget(std::move(options));
        column->addWidget(m_editor);
        // Gives tests a place to click or focus that is outside the editor and its popover.
        m_outside = new QPushButton(QStringLiteral("Save"));
        column->addWidget(m_outside);
        // Takes the spare height, so the editor and the button stay at the top instead of sharing
        // it.
        column->addStretch(1);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    QLineEdit* field() const { return m_editor->newTagField(); }
    TagInputSuggestionsOverlay* popover() const { return m_editor->suggestions(); }
    // The overlay pointer can still be null before suggestions are first shown, so it is checked
    // here. Tests that use popover() directly wait for this, or for the pointer, first.
    bool popoverOpen() const { return popover() != nullptr && popover()->isOpen(); }
    // Returns an empty text when no snack bar is up, so comparing with QString() is how a test
    // says that no message was shown.
    QString snack() const
    {
        AppSnackBar* bar = AppSnackBar::current(m_window.get());
        return bar != nullptr ? bar->text() : QString();
    }
    void focusField()
    {
        // The focus change may need events to take effect, so the next line polls while the event
        // loop runs. Keys sent sooner could miss the editor's focus handling.
        field()->setFocus();
        QTRY_VERIFY(field()->hasFocus());
    }
    void clickChipLabel(int index)
    {
        TagChip* chip = m_editor->chips().at(index);
        // The point is in the chip's own coordinates and lies inside the label, because a click on
        // the close mark removes the chip instead of opening its edit field.
        QTest::mouseClick(chip, Qt::LeftButton, {}, chip->labelRect().center());
    }

private slots:
    void initTestCase()
    {
        // The style is set once for the whole run. A test that changes it has to put the light
        // theme back, as screenshots does.
        mirt::ui_kit::AppStyle::apply(editorTheme(false));
    }

    void init()
    {
        // The catalogue outlives a single test, so it is reset before the fake goes in and before
        // an editor can ask for tags.
        TagCatalog::resetForTesting();
        m_changes.clear();
        tagFlatListWithNoteCountFn() = [](OptionalText, bool,
                                          uint32_t page) -> QCoro::Task<TagFlatListOut> {
            // By count the order is work 9, a b 7, work/plan 4, reading 3, homework 2, then Work
            // and Work/Plan with 1. Several tests rely on it. The pairs differing in letter case
            // and the path with a space are there for the case and refusal tests.
            std::vector<TagFlatListItem> items{
                catalogItem("1", "", "work/", 9),       catalogItem("2", "1", "work/plan/", 4),
                catalogItem("3", "", "homework/", 2),   catalogItem("4", "", "Work/", 1),
                catalogItem("5", "4", "Work/Plan/", 1), catalogItem("6", "", "a b/", 7),
                catalogItem("7", "", "reading/", 3)};
            TagFlatListOut out;
            out.items = CoreList<TagFlatListItem>(std::move(items));
            out.page = page;
            // One page is the whole catalogue, so the loader has no reason to ask for another.
            out.hasMore = false;
            co_return out;
        };
    }

    void cleanup()
    {
        // The window goes first, then pending events run, and then the check proves that no
        // popover is still registered. One left behind would be closed by, or mix with, the next
        // test.
        m_window.reset();
        QCoreApplication::processEvents();
        QCOMPARE(mirt::ui_kit::AppAnchoredPopover::hasAnyOpen(), false);
    }

    void newTagFieldTakesTheRestOfItsLine_data()
    {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<int>("editorWidth");
        QTest::newRow("alone") << QStringList{} << 188;
        QTest::newRow("after a chip") << QStringList{QStringLiteral("reading")} << 400;
        QTest::newRow("wrapped below chips") << QStringList{QStringLiteral("travel/2024"), QStringLiteral("reading")} << 188;
    }

    void newTagFieldTakesTheRestOfItsLine()
    {
        QFETCH(QStringList, tags);
        QFETCH(int, editorWidth);
        makeEditor(tags);
        // The width is fixed on the editor, not the window, so the line length is exact whatever
        // margins the column layout adds.
        m_editor->setFixedWidth(editorWidth);
        QTRY_COMPARE(m_editor->width(), editorWidth);
        const QRect field = this->field()->geometry();
        QVERIFY2(field.width() >= TagInputWidget::kNewFieldWidth, qPrintable(QString::number(field.width())));
        // QRect::right() is left plus width minus one, so an editor 188 wide has its last column
        // at 187. The field must reach that column on whichever line it lands.
        QCOMPARE(field.right(), editorWidth - 1);
        // Chips keep their own width; only the field stretches.
        for (TagChip* chip : m_editor->chips()) {
            QVERIFY(!chip->geometry().intersects(field));
            // A chip's width is its size hint cut down to its maximum size. Anything wider would
            // mean that the layout stretched the chip along with the field.
            QCOMPARE(chip->width(), chip->sizeHint().boundedTo(chip->maximumSize()).width());
        }
    }

    void fullEditorHasNoFieldButChipsStillEdit()
    {
        makeEditor({QStringLiteral("reading")}, 1);
        // isHidden() asks whether the field itself was hidden, which is a stricter question than
        // whether it can be seen at the moment.
        QVERIFY(field()->isHidden());
        clickChipLabel(0);
        QCOMPARE(m_editor->editingIndex(), std::optional<int>(0));
        QTRY_VERIFY(m_editor->editField()->hasFocus());
        QCOMPARE(m_editor->editField()->text(), QStringLiteral("reading"));
        QTRY_VERIFY(popoverOpen());
        // The catalogue's reading is the one path that contains this text. It is offered although
        // a chip already has it, because the chip being edited does not hide its own tag.
        QVERIFY(!popover()->suggestions().empty());
    }

    // A comma commits the text before it. With nothing before it, the comma stays as plain text,
    // so ",a" is left whole and no tag is added.
    void commas_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("left");
        QTest::newRow("a, adds a") << "a," << QStringList{"a"} << "";
        QTest::newRow(",a adds nothing") << ",a" << QStringList{} << ",a";
        QTest::newRow("a,b adds a, keeps b") << "a,b" << QStringList{"a"} << "b";
    }

    void commas()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, tags);
        QFETCH(QString, left);
        makeEditor({});
        focusField();
        // Keys arrive one at a time. For "a,b" the comma turns a into a chip and empties the field
        // before b is typed, which leaves b behind.
        QTest::keyClicks(field(), typed);
        QCOMPARE(m_editor->tags(), tags);
        QCOMPARE(field()->text(), left);
    }

    void enterPicksTheHighlightedSuggestionUntilEscapeClosesThem()
    {
        makeEditor({});
        focusField();
        QTest::keyClicks(field(), QStringLiteral("wor"));
        QTRY_VERIFY(popoverOpen());
        QCOMPARE(paths(popover()->suggestions()).first(), QStringLiteral("work"));
        // While the list is open, Enter takes the highlighted row and not the typed text, so "wor"
        // becomes work.
        QTest::keyClick(field(), Qt::Key_Return);
        QCOMPARE(m_editor->tags(), QStringList{"work"});
        QCOMPARE(field()->text(), QString());
        QTRY_VERIFY(field()->hasFocus());

        QTest::keyClicks(field(), QStringLiteral("rea"));
        QTRY_VERIFY(popoverOpen());
        QTest::keyClick(field(), Qt::Key_Escape);
        QVERIFY(!popoverOpen());
        QVERIFY(field()->hasFocus());
        // With the list closed by Escape, the same key commits what was typed: the tag is rea,
        // though reading was on offer a moment ago.
        QTest::keyClick(field(), Qt::Key_Return);
        QCOMPARE(m_editor->tags(), (QStringList{"work", "rea"}));
    }

    void arrowsMoveTheHighlightAndTabPicks()
    {
        makeEditor({});
        focusField();
        QTRY_VERIFY(popoverOpen()); // the hot list
        const QStringList hot = paths(popover()->suggestions());
        QCOMPARE(hot.first(), QStringLiteral("work"));
        QTest::keyClick(field(), Qt::Key_Up); // wraps to the last row
        QCOMPARE(popover()->highlightedIndex(), int(hot.size()) - 1);
        // The highlight stands on the last row, so four steps down go through 0, 1 and 2 to 3. Row
        // 3 is reading, since the counts 9, 7 and 4 put three tags before it.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(field(), Qt::Key_Down);
        QCOMPARE(popover()->highlightedIndex(), 3);
        QCOMPARE(hot[3], QStringLiteral("reading"));
        // With suggestions open, Tab picks the highlighted row instead of moving the focus to the
        // next widget.
        QTest::keyClick(field(), Qt::Key_Tab);
        QCOMPARE(m_editor->tags(), QStringList{"reading"});
    }

    void tabPickedChipsNeverCoverTheField_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("one line") << 600;
        QTest::newRow("a panel's width") << 200;
    }

    void tabPickedChipsNeverCoverTheField()
    {
        QFETCH(int, width);
        makeEditor({});
        // At 600 the chips can share a line with the field. At 200 they have to wrap, so the field
        // moves down as chips are added.
        m_window->resize(width, 400);
        focusField();
        const QStringList prefixes{QStringLiteral("rea"), QStringLiteral("home"),
                                   QStringLiteral("work/p")};
        for (int picked = 1; picked <= int(prefixes.size()); ++picked) {
            QTest::keyClicks(field(), prefixes[picked - 1]);
            // Waits for the first row to be highlighted as well as for the popover, so that Tab
            // picks the top match for this prefix and not something from the round before.
            QTRY_VERIFY(popoverOpen() && popover()->highlightedIndex() == 0);
            QTest::keyClick(field(), Qt::Key_Tab);
            QTRY_COMPARE(m_editor->tags().size(), picked);
            QTRY_VERIFY(field()->hasFocus());
            // Focus can return before the new chip has been laid out. Running the pending events
            // first makes the geometry below the final one.
            QCoreApplication::processEvents();
            const QRect fieldBox = field()->geometry();
            QVERIFY(field()->isVisible());
            QVERIFY(m_editor->rect().contains(fieldBox));
            const QList<TagChip*> chips = m_editor->chips();
            QCOMPARE(chips.size(), picked);
            for (TagChip* chip : chips) {
                QVERIFY2(!chip->geometry().intersects(fieldBox),
                         qPrintable(QStringLiteral("chip \"%1\" at %2,%3 %4x%5 over the field at %6,%7")
                                        .arg(chip->tag())
                                        .arg(chip->x()).arg(chip->y()).arg(chip->width())
                                        .arg(chip->height()).arg(fieldBox.x()).arg(fieldBox.y())));
            }
        }
    }

    void backspaceInTheEmptyFieldSelectsThenRemovesTheLastChip()
    {
        makeEditor({QStringLiteral("work"), QStringLiteral("plan")});
        focusField();
        // Asks the editor for its chips at each call, because setTags may have replaced them since
        // the last one.
        const auto selected = [this] {
            QStringList out;
            for (TagChip* chip : m_editor->chips())
                if (chip->isSelected())
                    out << chip->tag();
            return out;
        };
        // Backspace edits a typed text first.
        QTest::keyClicks(field(), QStringLiteral("x"));
        QTest::keyClick(field(), Qt::Key_Backspace);
        QCOMPARE(field()->text(), QString());
        QCOMPARE(selected(), QStringList());

        // The first Backspace in an empty field selects the last chip and changes no tags. The
        // second one removes it, and the selection does not pass on to the chip before.
        QTest::keyClick(field(), Qt::Key_Backspace);
        QCOMPARE(m_editor->tags(), (QStringList{"work", "plan"}));
        QCOMPARE(selected(), QStringList{"plan"});
        QTest::keyClick(field(), Qt::Key_Backspace);
        QCOMPARE(m_editor->tags(), QStringList{"work"});
        QCOMPARE(selected(), QStringList());
        QVERIFY(field()->hasFocus());

        // Another key lets the selection go: the next Backspace selects again.
        QTest::keyClick(field(), Qt::Key_Backspace);
        QCOMPARE(selected(), QStringList{"work"});
        QTest::keyClick(field(), Qt::Key_Left);
        QCOMPARE(selected(), QStringList());
        QTest::keyClick(field(), Qt::Key_Backspace);
        QTest::keyClick(field(), Qt::Key_Backspace);
        QCOMPARE(m_editor->tags(), QStringList());
        // Five presses in the emptied field gave two reports, the lists [work] and []. Selecting a
        // chip or letting it go is not a change.
        QCOMPARE(m_changes.size(), 2);
    }

    void invalidTextStaysWithoutAMessage()
    {
        makeEditor({});
        focusField();
        QTest::keyClicks(field(), QStringLiteral("a b"));
        QVERIFY(m_editor->isNewTagMarkedInvalid());
        QTest::keyClick(field(), Qt::Key_Escape); // closes the suggestions only
        // Enter now tries the typed text itself, which is turned down silently. With the list open
        // it would pick the catalogue's "a b" and bring up a message, as refusalsShowTheirMessage
        // checks.
        QTest::keyClick(field(), Qt::Key_Return);
        QCOMPARE(m_editor->tags(), QStringList{});
        QCOMPARE(snack(), QString());
        // Leaving the field offers its text as a tag. Invalid text must survive that, so the user
        // can still correct it.
        m_outside->setFocus();
        QTRY_VERIFY(!field()->hasFocus());
        QCOMPARE(field()->text(), QStringLiteral("a b"));
        QCOMPARE(m_editor->peekPendingValidTag(), OptionalText());
        // False means that there was nothing valid to add, in line with the empty answer from
        // peekPendingValidTag.
        QCOMPARE(m_editor->flushPendingInput(), false);
    }

    void letterCaseCountsButSuggestionsHideAnyCase()
    {
        makeEditor({QStringLiteral("work")});
        focusField();
        QTest::keyClicks(field(), QStringLiteral("Work"));
        QTRY_VERIFY(popover() != nullptr);
        // The chip work hides work, Work and the tags below them, whatever their case. The path
        // homework contains the text but does not start with it, so it may stay in the list.
        for (const QString& path : paths(popover()->suggestions()))
            QVERIFY2(!path.startsWith(QStringLiteral("work"), Qt::CaseInsensitive),
                     qPrintable(path));
        QTest::keyClick(field(), Qt::Key_Escape);
        // Enter must take the typed Work, so the list was closed first. As a tag it differs from
        // work, because duplicates are compared with letter case.
        QTest::keyClick(field(), Qt::Key_Return);
        QCOMPARE(m_editor->tags(), (QStringList{"work", "Work"}));
    }

    void refusalsShowTheirMessage()
    {
        makeEditor({QStringLiteral("work"), QStringLiteral("plan")});
        // Editing plan to work: the duplicate message, plan stays.
        clickChipLabel(1);
        QTRY_VERIFY(m_editor->editField()->hasFocus());
        m_editor->editField()->setText(QStringLiteral("work"));
        QTest::keyClick(m_editor->editField(), Qt::Key_Escape); // closes the suggestions
        QTest::keyClick(m_editor->editField(), Qt::Key_Return);
        QCOMPARE(snack(), QStringLiteral("Tag \"work\" already exists"));
        QCOMPARE(m_editor->tags(), (QStringList{"work", "plan"}));
        // A refused edit still ends. The chip goes back to plan instead of staying open with the
        // duplicate text.
        QCOMPARE(m_editor->editingIndex(), std::optional<int>());

        // Picking a catalogue path with a space in it: offered, but refused.
        focusField();
        QTest::keyClicks(field(), QStringLiteral("a b"));
        QTRY_VERIFY(popoverOpen());
        QCOMPARE(paths(popover()->suggestions()), QStringList{"a b"});
        // A picked path goes through the same format check as typed text, so being in the
        // catalogue does not make it valid.
        QTest::keyClick(field(), Qt::Key_Return);
        QCOMPARE(snack(), QStringLiteral("Invalid tag format: \"a b\""));
        QCOMPARE(m_editor->tags(), (QStringList{"work", "plan"}));
    }

    void pastingBeyondTheMaximum()
    {
        makeEditor({QStringLiteral("x")}, 2);
        focusField();
        // setText delivers the whole text in one change, as a paste does, unlike keyClicks with
        // its single keys.
        field()->setText(QStringLiteral("a,b"));
        // a fills the editor, its field goes, and leaving it offers b: refused.
        QCOMPARE(m_editor->tags(), (QStringList{"x", "a"}));
        QTRY_COMPARE(snack(), QStringLiteral("Maximum 2 tags allowed"));
        QCOMPARE(m_editor->tags(), (QStringList{"x", "a"}));
    }

    void editingToEmptyRemovesTheChip()
    {
        makeEditor({QStringLiteral("a"), QStringLiteral("b")});
        clickChipLabel(0);
        QTRY_VERIFY(m_editor->editField()->hasFocus());
        m_editor->editField()->clear();
        // The emptied field offers the hot list, which Enter would pick from; close it first.
        QTRY_VERIFY(popoverOpen());
        QTest::keyClick(m_editor->editField(), Qt::Key_Escape);
        // Committing an empty edit counts as a removal. It neither restores the old text nor
        // reports an invalid tag.
        QTest::keyClick(m_editor->editField(), Qt::Key_Return);
        QCOMPARE(m_editor->tags(), QStringList{"b"});
    }

    void removingAChipBeforeTheEditedOneKeepsItInEdit()
    {
        makeEditor({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        clickChipLabel(2);
        QTRY_VERIFY(m_editor->editField()->hasFocus());
        TagChip* first = m_editor->chips().at(0);
        QTest::mouseClick(first, Qt::LeftButton, {}, first->closeMarkRect().center());
        QCOMPARE(m_editor->tags(), (QStringList{"b", "c"}));
        // The edit follows its tag: with a gone, c moves from index 2 to 1. A stale 2 would point
        // past the end of the two remaining tags. The click on the other chip did not commit the
        // edit either.
        QCOMPARE(m_editor->editingIndex(), std::optional<int>(1));
        QCOMPARE(m_editor->editField()->text(), QStringLiteral("c"));
    }

    // The fields, the chips and the popover are one place: a press on a suggestion neither
    // commits the edit nor closes anything, a press outside commits it.
    void tapGroup()
    {
        makeEditor({QStringLiteral("plan")});
        clickChipLabel(0);
        QTRY_VERIFY(m_editor->editField()->hasFocus());
        m_editor->editField()->setText(QStringLiteral("rea"));
        QTRY_VERIFY(popoverOpen());
        auto* panel = popover()->content();
        // The panel carries the editor's group id, which is what makes a press on it count as
        // inside the editor.
        QCOMPARE(TagInputTapGroup::groupOf(panel), m_editor->tapGroupId());
        // visualRect() answers in the viewport's coordinates, so the click below goes to the
        // viewport and not to the list widget.
        const QRect row = panel->list()->visualRect(panel->list()->model()->index(0, 0));
        QTest::mouseClick(panel->list()->viewport(), Qt::LeftButton, {}, row.center());
        // The pick replaces the edited chip: reading takes the place of plan and is not added
        // beside it.
        QCOMPARE(m_editor->tags(), QStringList{"reading"});
        QCOMPARE(m_editor->editingIndex(), std::optional<int>());

        clickChipLabel(0);
        QTRY_VERIFY(m_editor->editField()->hasFocus());
        m_editor->editField()->setText(QStringLiteral("later"));
        QTest::mouseClick(m_outside, Qt::LeftButton);
        QTRY_COMPARE(m_editor->tags(), QStringList{"later"});
        QVERIFY(!popoverOpen());
    }

    // Tests the overlay without an editor, so field positions, list contents and scrolling can be
    // set exactly.
    void popoverWidthEdgeAndAnchor()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(500, 400);
        auto* scroll = new QScrollArea(m_window.get());
        scroll->setGeometry(0, 0, 500, 300);
        auto* page = new QWidget;
        page->resize(480, 1000);
        scroll->setWidget(page);
        auto* left = new QLineEdit(page);
        left->setGeometry(10, 10, 120, 28);
        auto* right = new QLineEdit(page);
        // The field starts at 360, so a panel 200 wide would end at 560, past the window's 500. It
        // has to shift left.
        right->setGeometry(360, 60, 120, 28);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        int closedByAnchor = 0;
        TagInputSuggestionsOverlay::Callbacks callbacks;
        callbacks.onClosedByAnchor = [&] { ++closedByAnchor; };
        TagInputSuggestionsOverlay overlay(callbacks, 1);
        const std::vector<TagInputSuggestion> three{{"a"}, {"b"}, {"c"}};
        // Another open popover closes first; this one is then the open one.
        int otherClosed = 0;
        const int other = 0;
        // The address of other is the key of this registration; its value plays no part. The
        // callback counts how often the registry closes it.
        mirt::ui_kit::AppAnchoredPopover::registerOpen(&other, [&] { ++otherClosed; });
        overlay.show(left, false, three);
        QVERIFY(overlay.isOpen());
        QCOMPARE(otherClosed, 1);
        QVERIFY(mirt::ui_kit::AppAnchoredPopover::hasAnyOpen());
        // The field is 120 wide, yet the panel keeps its minimum of 200 and lines up with the
        // field's left edge.
        QCOMPARE(overlay.panel()->width(), 200);
        QCOMPARE(overlay.panel()->x(), 10);
        overlay.moveHighlight(-1);
        QCOMPARE(overlay.highlighted()->path, QStringLiteral("c"));
        // The highlight was on the third row. The new list has one row, so it is pulled back to 0
        // and does not point past the end.
        overlay.update(false, false, {{"a"}});
        QCOMPARE(overlay.highlightedIndex(), 0);

        // Calling show() again while open moves the popover to the other field. This is no closing
        // by anchor, as the count of 1 below confirms.
        overlay.show(right, true, three);
        QCOMPARE(overlay.panel()->width(), 200);
        QCOMPARE(overlay.panel()->geometry().right(), m_window->width() - 1);
        QVERIFY(overlay.content()->showsLoading());

        // The field at y 60 moves to -340, out of the visible area. The popover must notice that
        // it lost its anchor, close, and report it once.
        scroll->verticalScrollBar()->setValue(400);
        QTRY_COMPARE(closedByAnchor, 1);
        QVERIFY(!overlay.isOpen());
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        // The row names become the picture file names, so they must differ and be usable as file
        // names.
        QTest::newRow("chip-editor-light") << false;
        QTest::newRow("chip-editor-dark") << true;
    }

    void screenshots()
    {
        QFETCH(bool, dark);
        // Applied before makeEditor, so the widgets are built under the theme they are pictured
        // in.
        mirt::ui_kit::AppStyle::apply(editorTheme(dark));
        makeEditor({QStringLiteral("work"), QStringLiteral("reading"),
                    QStringLiteral("projects/2024/a-rather-long-tag-name")});
        focusField();
        QTRY_VERIFY(popoverOpen()); // the hot list
        QTest::keyClick(field(), Qt::Key_Down);
        // Gives the popover and the moved highlight time to finish painting before the window is
        // grabbed.
        QTest::qWait(200);
        const QImage shot = m_window->grab().toImage();
        // Without the variable no picture is written, but the rows still run and check the chip
        // widths. The folder must already exist, since save() does not create it.
        if (const QByteArray dir = qgetenv("MIRT_SCREENSHOT_DIR"); !dir.isEmpty())
            QVERIFY(shot.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') +
                              QString::fromLatin1(QTest::currentDataTag()) + ".png"));
        for (TagChip* chip : m_editor->chips())
            QVERIFY(chip->width() <= TagChip::kMaxWidth);
        mirt::ui_kit::AppStyle::apply(editorTheme(false));
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TagInputWidgetTest)
#include "tag_input_widget_test.moc"
