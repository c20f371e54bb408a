// The note properties panel over a note editor on the real core, with a fake clock and a space
// list the test sets: the rows a note shows, the trash's read-only form, the live character
// count, the front matter's save delay and focus, and the remembered tab.

#include "../editor/note_editor_fixture.h"
#include "editor_engine/model/code_line_editing_controller.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_scroll_controller.h"
#include "platform/localized_text.h"
#include "properties/json_add_field_dialog.h"
#include "properties/json_node_list.h"
#include "properties/json_node_row.h"
#include "properties/json_property_dual_mode_editor.h"
#include "properties/json_property_edit_mode_repository.h"
#include "properties/json_property_edit_mode_toggle_button.h"
#include "properties/json_property_editor.h"
#include "properties/json_tree_controller.h"
#include "properties/json_yaml_source_editor.h"
#include "properties/note_editor_properties.h"
#include "properties/note_editor_properties_panel.h"
#include "properties/note_meta_section.h"
#include "spaces/tag_input_widget.h"
#include "ui_kit/app_alert_dialog.h"
#include "ui_kit/app_anchored_dropdown_field.h"
#include "ui_kit/app_anchored_dropdown_overlay.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_theme_apply.h"
#include "ui_kit/desktop_compact_typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>

using mirt::testing::runTask;
using namespace mirt::properties;
using nlohmann::ordered_json;

namespace {

// Drives the properties panel from the outside, through the space list, the editor's state and the
// stored preferences, and reads the result from its widgets. PanelTest adds a panel to
// NoteEditorFixture, which brings the editor, the core and control of time. A test usually
// prepares a note and the list, calls makePanel(), then changes state and looks again through
// shown() and properties(). The remembered tab and edit mode are static, so SetUp clears them.
// Each makePanel() call replaces the previous panel, and widget pointers taken earlier must not be
// used after it.
class TestSpaceList final : public mirt::platform::Notifier<mirt::spaces::SpaceListValue> {
public:
    TestSpaceList() : Notifier(mirt::spaces::SpaceListValue::loading()) {}
    void set(mirt::spaces::SpaceListValue value) { setState(std::move(value)); }
};

mirt::spaces::SpaceListWithCountOut twoSpaces()
{
    mirt::spaces::SpaceListWithCountOut list;
    list.spaces.push_back({mirt::core_bridge::SpaceItem{u"s-work"_qs, u"Work"_qs}, 2});
    list.spaces.push_back({mirt::core_bridge::SpaceItem{u"s-home"_qs, u"Home"_qs}, 1});
    return list;
}

class PanelTest : public mirt::testing::NoteEditorFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first here and last in TearDown, because the panel is handed a
        // pointer to the editor the fixture holds.
        mirt::testing::NoteEditorFixture::SetUp();
        NoteEditorPropertiesPanel::resetCachedLastTabIndex();
        JsonPropertyEditModeRepository::resetCache();
    }
    void TearDown() override
    {
        panel.reset();
        // Deletes the panel along with its host, so no widget is left pointing at the editor when
        // the base fixture is torn down.
        host.reset();
        mirt::testing::NoteEditorFixture::TearDown();
    }

    NoteEditorPropertiesPanel& makePanel(int width = 360)
    {
        // The assignment deletes the previous host and the panel in it, so the old panel is gone
        // before the new one is constructed.
        host = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(host.get());
        // Without margins the panel is exactly as wide as the host, which the width tests count on
        // when they compare panel.width() with the requested width.
        layout->setContentsMargins(0, 0, 0, 0);
        panel.reset();
        auto* made = new NoteEditorPropertiesPanel(
            NoteEditorPropertiesServices{
                .editor = editor.get(),
                .spaceList = &spaces,
                .refreshSpaces = [this] { ++spaceRefreshes; },
                .openedNoteId = &openedNoteId,
                .preferences = &panelPreferences,
                .buildOutline = [](std::function<void()>, QWidget* parent) -> QWidget* {
                    return new QLabel(u"outline"_qs, parent);
                },
            },
            {}, host.get());
        layout->addWidget(made);
        host->resize(width, 640);
        host->show();
        // A widget has keyboard focus only while its window is active, so the focus test needs
        // this. The result of the wait is dropped; a test that depends on focus checks hasFocus()
        // itself.
        QApplication::setActiveWindow(host.get());
        (void)QTest::qWaitForWindowActive(host.get());
        settle();
        return *made;
    }
    // Searches the current host on every call, so it follows the latest makePanel(). The result is
    // dereferenced unchecked: makePanel() must have run first.
    NoteEditorPropertiesPanel& shown() const { return *host->findChild<NoteEditorPropertiesPanel*>(); }
    NoteEditorProperties& properties() const { return *shown().properties(); }

    TestSpaceList spaces;
    mirt::platform::InMemoryPreferencesStore panelPreferences;
    // Counts calls of the panel's refreshSpaces callback, so a test can tell one request from none
    // or several.
    int spaceRefreshes = 0;
    // Owns the whole widget tree, the panel from makePanel() included. Being declared after the
    // list and the preferences, it is also destroyed before them.
    std::unique_ptr<QWidget> host;
    std::unique_ptr<NoteEditorPropertiesPanel> panel;
};

} // namespace

TEST_F(PanelTest, NewNoteShowsNoTimeRowsAndAnEmptyCount)
{
    spaces.set(mirt::spaces::SpaceListValue::data(twoSpaces()));
    makePanel();
    EXPECT_EQ(properties().createdValue(), nullptr);
    EXPECT_EQ(properties().updatedValue(), nullptr);
    EXPECT_EQ(properties().deletedValue(), nullptr);
    EXPECT_EQ(properties().characterCountValue()->text(), u"0 characters"_qs);
    ASSERT_NE(properties().spaceField(), nullptr);
    // The optional holds a value, an empty string: the field reports that no space is chosen,
    // which is not the same as reporting nothing.
    EXPECT_EQ(properties().spaceField()->value(), std::optional<QString>(QString()));
    EXPECT_EQ(properties().spaceField()->objectName(), u"dir-selector-null"_qs);
    EXPECT_NE(properties().metaSection(), nullptr);

    // Typing counts UTF-16 units of the text as typed, line breaks included, plural for one.
    editor->updateContent(u"a\U0001F600\n"_qs);
    // "a" is one unit, the emoji lies above U+FFFF and takes a surrogate pair, so two, and the
    // line break is one: 1 + 2 + 1 = 4.
    EXPECT_EQ(properties().characterCountValue()->text(), u"4 characters"_qs);
    editor->updateContent(u"a"_qs);
    EXPECT_EQ(properties().characterCountValue()->text(), u"1 characters"_qs);

    // A space not in the loaded list is refused; choosing one for a new note is only recorded.
    EXPECT_THROW(properties().chooseSpace(u"s-gone"_qs), std::runtime_error);
    properties().chooseSpace(u"s-home"_qs);
    settle();
    EXPECT_EQ(editor->state().draftSpaceId, std::optional<QString>(u"s-home"_qs));
    // Checked after settle(), so a save started by the choice would have had time to reach the
    // core and be recorded.
    EXPECT_TRUE(core.updates.empty());
    EXPECT_TRUE(core.creates.empty());
}

TEST_F(PanelTest, TheSpaceRowFollowsTheList)
{
    // The list has not been set yet and is still loading. Neither loading nor an error gives the
    // row a field; only loaded data does.
    makePanel();
    EXPECT_EQ(properties().spaceField(), nullptr);
    spaces.set(mirt::spaces::SpaceListValue::error(u"core unavailable"_qs));
    EXPECT_EQ(properties().spaceField(), nullptr);
    // Takes the first button found in the row, so it relies on the error state offering no other
    // button ahead of the retry one.
    auto* retry = properties().spaceRow()->findChild<QPushButton*>();
    ASSERT_NE(retry, nullptr);
    retry->click();
    EXPECT_EQ(spaceRefreshes, 1);
    spaces.set(mirt::spaces::SpaceListValue::data(twoSpaces()));
    ASSERT_NE(properties().spaceField(), nullptr);
    // Two listed spaces give three entries: the field adds one of its own.
    EXPECT_EQ(properties().spaceField()->entries().size(), 3);
}

TEST_F(PanelTest, ANoteInTheTrashIsReadOnly)
{
    const QString id = createNote(u"# Gone"_qs, {u"old"_qs}, u"{\"a\":1}"_qs);
    // Deleted through the core before loading, so that the loaded detail carries deletedAt. The
    // assertion on it below matters: with a live note the read-only checks would test the wrong
    // form.
    runTask(mirt::testing::realCore().api().noteDelete({id}));
    ASSERT_TRUE(runTask(editor->loadNote(id)));
    ASSERT_TRUE(editor->state().noteDetail->deletedAt.has_value());
    spaces.set(mirt::spaces::SpaceListValue::data(twoSpaces()));
    makePanel();
    ASSERT_NE(properties().deletedValue(), nullptr);
    EXPECT_NE(properties().createdValue(), nullptr);
    EXPECT_FALSE(properties().deletedValue()->text().isEmpty());
    EXPECT_FALSE(properties().spaceField()->isEnabled());
    EXPECT_FALSE(properties().tagInput()->isEnabled());
    EXPECT_FALSE(properties().metaSection()->editor()->toggleButton()->button()->isEnabled());
    JsonPropertyEditor* form = properties().metaSection()->editor()->formEditor();
    ASSERT_NE(form, nullptr);
    // Guards the loop, which over an empty list would pass without checking anything.
    ASSERT_FALSE(form->list()->rows().isEmpty());
    for (JsonNodeRow* row : form->list()->rows()) {
        // Keys and values are locked in different ways: the row has no key field at all, while a
        // value editor may exist but must be disabled. Rows without a value editor are skipped.
        EXPECT_EQ(row->keyField(), nullptr);
        if (QWidget* value = row->valueEditor()) {
            EXPECT_FALSE(value->isEnabled());
        }
    }
}

TEST_F(PanelTest, AMetaEditSavesAfterHalfASecondAndKeepsTheForm)
{
    const QString id = createNote(u"body"_qs, {}, u"{\"a\":\"x\",\"b\":2}"_qs);
    ASSERT_TRUE(runTask(editor->loadNote(id)));
    openedNoteId.set(id);
    makePanel();
    NoteMetaSection* meta = properties().metaSection();
    ASSERT_NE(meta, nullptr);
    JsonTreeController* tree = meta->controller();
    // The id, the section pointer and the focused field are kept from before the edit; after the
    // save they show whether the tree and form were left alone or rebuilt.
    const QString firstId = tree->roots().front().id;
    // Focus goes to "b", the last root, while "a" is edited through the controller, so the field
    // watched is not the one whose value changes.
    QWidget* field = tree->valueFocus(tree->roots().back().id);
    ASSERT_NE(field, nullptr);
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([field] { return field->hasFocus(); }));

    tree->commitValue(firstId, "y");
    // ordered_json keeps insertion order, so comparing the dumped text also proves that the edit
    // left "a" in front of "b".
    EXPECT_EQ(editor->state().meta.dump(), std::string(R"({"a":"y","b":2})"));
    EXPECT_EQ(editor->state().saveStatus, mirt::editor::SaveStatus::unsaved);
    // 450 ms is still short of the half second and must send nothing; the next 60 ms bring the
    // total to 510 and pass it.
    advance(std::chrono::milliseconds(450));
    EXPECT_TRUE(core.updates.empty());
    advance(std::chrono::milliseconds(60));
    // Two conditions, because the core finishing the update and the editor marking the note as
    // saved are separate steps; the checks below need both done.
    ASSERT_TRUE(waitFor([this] { return core.updatesDone == 1 && editor->state().saveStatus == mirt::editor::SaveStatus::saved; }));
    EXPECT_EQ(core.updates.front().meta, u"{\"a\":\"y\",\"b\":2}"_qs);
    settle();
    // The saved form equals the tree: nothing is rebuilt and the field keeps its focus.
    EXPECT_EQ(meta, properties().metaSection());
    EXPECT_EQ(tree->roots().front().id, firstId);
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(PanelTest, AFrontMatterFromElsewhereIsShown)
{
    const QString id = createNote(u"body"_qs, {}, u"{\"a\":1}"_qs);
    ASSERT_TRUE(runTask(editor->loadNote(id)));
    openedNoteId.set(id);
    makePanel();
    // This change enters through the editor and not the tree, so the panel has to bring it into
    // the tree. The check follows without settle(), so it must arrive during the call itself.
    editor->updateMeta(ordered_json::parse(R"({"a":1,"c":true})"));
    EXPECT_EQ(properties().metaSection()->controller()->exportJson().dump(), std::string(R"({"a":1,"c":true})"));
}

TEST_F(PanelTest, TheStoredTabDecidesWhereThePanelOpens)
{
    // Only 0 and 1 name a tab. 5 and -1 are out of range and the text has the wrong type; each of
    // these falls back to the properties tab.
    const struct {
        QVariant stored;
        int tab;
    } cases[] = {{1, NoteEditorPropertiesPanel::kOutlineTab},
                 {0, NoteEditorPropertiesPanel::kPropertiesTab},
                 {5, NoteEditorPropertiesPanel::kPropertiesTab},
                 {-1, NoteEditorPropertiesPanel::kPropertiesTab},
                 {u"text"_qs, NoteEditorPropertiesPanel::kPropertiesTab}};
    for (const auto& c : cases) {
        // Drops the tab remembered from the previous case, so that the outcome depends on the
        // stored value alone.
        NoteEditorPropertiesPanel::resetCachedLastTabIndex();
        if (c.stored.typeId() == QMetaType::QString) {
            panelPreferences.setString(NoteEditorPropertiesPanel::kLastTabPreferenceKey, c.stored.toString());
        } else {
            panelPreferences.setInt(NoteEditorPropertiesPanel::kLastTabPreferenceKey, c.stored.toInt());
        }
        makePanel();
        EXPECT_EQ(shown().currentTab(), c.tab) << c.stored.toString().toStdString();
        // The cache holds the tab actually shown, not the raw preference: a stored 5 leaves the
        // properties tab's index here.
        EXPECT_EQ(NoteEditorPropertiesPanel::cachedLastTabIndex(), std::optional<int>(c.tab));
    }
    // A panel made again starts on the cached tab before reading the store.
    shown().setCurrentTab(NoteEditorPropertiesPanel::kOutlineTab);
    // The outline tab is stored as 1, the same number the first case above reads back.
    EXPECT_EQ(panelPreferences.getInt(NoteEditorPropertiesPanel::kLastTabPreferenceKey), std::optional<qint64>(1));
    // A store that cannot be read leaves the panel on the tab it started with.
    panelPreferences.setFailing(true);
    makePanel();
    EXPECT_EQ(shown().currentTab(), NoteEditorPropertiesPanel::kOutlineTab);
    // After the failed read the two differ: the panel stays on the outline tab it took from the
    // cache, while the cache itself falls to 0.
    EXPECT_EQ(NoteEditorPropertiesPanel::cachedLastTabIndex(), std::optional<int>(0));
}

TEST_F(PanelTest, SwitchingTabsClosesAnOpenDropdown)
{
    spaces.set(mirt::spaces::SpaceListValue::data(twoSpaces()));
    makePanel();
    QTest::mouseClick(properties().spaceField(), Qt::LeftButton);
    // Confirms that the dropdown opened; otherwise the later check that none is open would pass
    // without the tab switch closing anything.
    ASSERT_TRUE(waitFor([] { return mirt::ui_kit::AppAnchoredDropdownOverlay::hasAnyOpen(); }));
    shown().setCurrentTab(NoteEditorPropertiesPanel::kOutlineTab);
    EXPECT_TRUE(waitFor([] { return !mirt::ui_kit::AppAnchoredDropdownOverlay::hasAnyOpen(); }));
    EXPECT_TRUE(shown().outline()->isVisible());
}

// A tab shows its label whenever the label fits the tab's half of the panel whole, in English
// and in Chinese, with its icon when both fit; only a panel too narrow for the words shows the
// icons alone. The tabs stay inside the panel.
TEST_F(PanelTest, TabLabelsShowWheneverTheyFit)
{
    using mirt::platform::ActiveLocalization;
    using mirt::platform::LocalizationKind;
    using Look = NoteEditorPropertiesPanel::TabLook;
    using namespace mirt::ui_kit;
    // Whether a label fits depends on the font, so the text size is fixed before any width is
    // tried.
    AppStyle::apply(DesktopCompactThemeApply::applyIfNeeded(AppTheme::base(AppBrightness::light),
                                                            DesktopCompactTypography::userScaleForTextSize(14)));
    const struct {
        std::optional<LocalizationKind> language;
        int width;
        std::optional<Look> look; // none: the labels, with or without their icons
    } cases[] = {{std::nullopt, 220, {}},
                 {LocalizationKind::Zh, 220, {}},
                 {std::nullopt, 200, {}},
                 {LocalizationKind::Zh, 200, {}},
                 {std::nullopt, 420, Look::iconAndLabel},
                 {LocalizationKind::Zh, 420, Look::iconAndLabel},
                 {std::nullopt, 130, Look::icon}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 px, %2").arg(c.width).arg(c.language ? u"zh"_qs : u"en"_qs).toStdString());
        // Set before makePanel(), so the panel is built with its labels already in this language.
        // No value gives the English labels.
        ActiveLocalization::instance().setKind(c.language);
        makePanel(c.width);
        NoteEditorPropertiesPanel& panel = shown();
        // A layout can hold a window above the requested size if its contents need more room; the
        // case would then be testing another width.
        ASSERT_EQ(panel.width(), c.width);
        const QTabBar* tabs = panel.tabBar();
        const QString labels[] = {c.language ? u"属性"_qs : u"Properties"_qs, c.language ? u"大纲"_qs : u"Outline"_qs};
        if (c.look)
            EXPECT_EQ(panel.tabLook(), *c.look);
        else
            EXPECT_NE(panel.tabLook(), Look::icon);
        // QRect::right() is left + width - 1, so the last column inside a 220 px panel is 219.
        EXPECT_LE(tabs->geometry().right(), panel.width() - 1);
        // The tab not chosen is no box of its own: the panel's surface shows up to its edge.
        const QRect other = tabs->tabRect(NoteEditorPropertiesPanel::kOutlineTab);
        ASSERT_EQ(panel.currentTab(), NoteEditorPropertiesPanel::kPropertiesTab);
        const QImage bar = panel.grab(tabs->geometry()).toImage();
        // Both points lie two pixels below the tab's top edge, one near its right corner and one
        // at its middle. They are logical positions, while the image is in device pixels, hence
        // the factor: at ratio 2, (10, 2) reads pixel (20, 4).
        for (const QPoint at : {other.topRight() + QPoint(-2, 2), QPoint(other.center().x(), other.top() + 2)})
            EXPECT_EQ(bar.pixelColor(at * bar.devicePixelRatio()).name().toStdString(),
                      panel.palette().color(QPalette::Window).name().toStdString());
        for (int i = 0; i < tabs->count(); ++i) {
            const QRect tab = tabs->tabRect(i);
            EXPECT_LE(tab.right(), tabs->width() - 1) << i;
            // The tooltip carries the full name in every look, so tabs showing only an icon can
            // still be told apart.
            EXPECT_EQ(tabs->tabToolTip(i), labels[i]);
            if (panel.tabLook() == Look::icon) {
                EXPECT_TRUE(tabs->tabText(i).isEmpty());
                EXPECT_FALSE(tabs->tabIcon(i).isNull());
                continue;
            }
            EXPECT_EQ(tabs->tabText(i), labels[i]);
            // Past the icon-only branch two looks remain: the label look must have no icon, and
            // the other must have one.
            EXPECT_EQ(tabs->tabIcon(i).isNull(), panel.tabLook() == Look::label);
            const int icon = tabs->tabIcon(i).isNull() ? 0 : tabs->iconSize().width();
            // Adds only the text's advance and the icon, without padding or the gap between them,
            // so this is the least width the tab needs.
            EXPECT_LE(tabs->fontMetrics().horizontalAdvance(labels[i]) + icon, tab.width()) << i;
        }
    }
    // The language and the theme are shared by the whole process; left as they are, they would
    // change the texts and sizes later tests see.
    ActiveLocalization::instance().setKind(std::nullopt);
    AppStyle::apply(AppThemeNotifier::fallback());
}

// At every width the panel can have beside the editor, nothing inside it is cut on the right and
// no one-line text is wider than its label (a date keeps its seconds).
TEST_F(PanelTest, NothingIsCutAtTheNarrowestWidths)
{
    // Tag, front matter, space and deletion together bring out the panel's rows, including all
    // three dates, which are the long texts at risk here.
    const QString id = createNote(u"# Trip\nnotes"_qs, {u"travel/2024"_qs}, u"{\"place\":\"Lisbon\"}"_qs);
    runTask(mirt::testing::realCore().api().noteDelete({id}));
    ASSERT_TRUE(runTask(editor->loadNote(id)));
    openedNoteId.set(id);
    spaces.set(mirt::spaces::SpaceListValue::data(twoSpaces()));
    for (const int width : {200, 220, 260}) {
        SCOPED_TRACE(width);
        makePanel(width);
        NoteEditorPropertiesPanel& shownPanel = shown();
        ASSERT_NE(properties().deletedValue(), nullptr);
        for (QWidget* child : shownPanel.findChildren<QWidget*>()) {
            // Hidden widgets may hold geometry that was never laid out for this width, and a child
            // in another window has no position inside the panel.
            if (!child->isVisible() || child->window() != shownPanel.window())
                continue;
            const QString what = QString::fromLatin1(child->metaObject()->className()) + u' ' + child->objectName();
            // Maps the point just past the child's right edge, so a result equal to the panel's
            // width still means a fit.
            EXPECT_LE(child->mapTo(&shownPanel, QPoint(child->width(), 0)).x(), shownPanel.width())
                << what.toStdString();
            // Limited to labels that show text on one line: a label with a pixmap has no text to
            // measure, and a wrapping one may be narrower than its whole text.
            if (auto* label = qobject_cast<QLabel*>(child); label && !label->wordWrap() && label->pixmap().isNull())
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                    << what.toStdString() << ' ' << label->text().toStdString();
        }
        // A date that wraps shows both its lines.
        for (QLabel* date : {properties().createdValue(), properties().updatedValue(), properties().deletedValue()}) {
            // Wrapping breaks at the spaces, so each word must fit on a line by itself; a wider
            // word would be cut even in a tall label.
            for (const QString& word : date->text().split(u' '))
                EXPECT_LE(date->fontMetrics().horizontalAdvance(word), date->contentsRect().width());
            // heightForWidth() is the height the wrapped text needs at the present width; a lower
            // label would hide its last line.
            EXPECT_GE(date->height(), date->heightForWidth(date->width())) << date->text().toStdString();
        }
    }
}
