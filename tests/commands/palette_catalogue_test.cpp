// The palette's controller, the application and built-in editor catalogues, their icons and
// the default key asset's ids.
#include "commands/app_command_palette_lifecycle.h"
#include "commands/command_icon.h"
#include "commands/command_icon_set.h"
#include "commands/command_palette_controller.h"
#include "commands/default_command_shortcuts_loader.h"
#include "commands/editor_templates.h"
#include "commands/note_editor_builtin_command_entries.h"
#include "commands/note_editor_command_palette_delegate.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace mirt::commands;
using mirt::platform::LocalizationKind;

namespace {

// Builds one enabled row per title in the given order. The title doubles as the command id, so
// equal titles give rows with equal ids, which is fine for checks that look only at indexes and
// counts.
QList<CommandPaletteDisplayRow> rowsTitled(const QStringList& titles)
{
    QList<CommandPaletteDisplayRow> rows;
    for (const QString& title : titles)
        rows.append(CommandPaletteDisplayRow{.commandId = title,
                                             .group = QStringLiteral("Editor"),
                                             .title = title,
                                             .primaryTitle = title,
                                             .semanticsLabel = title,
                                             .keywords = {},
                                             .iconSvg = std::nullopt,
                                             .enabled = true,
                                             .shortcutLabel = std::nullopt});
    return rows;
}

// The steps share one controller, and each starts from the index and query the step before left
// behind. Reordering or removing a step therefore changes what the later ones expect.
TEST(CommandPaletteControllerTest, SelectionClampsWithoutWrappingAndTypingResetsIt)
{
    CommandPaletteController controller;
    // The table steps also emit changed, so later checks compare this counter with a snapshot and
    // not with a fixed number.
    int changes = 0;
    QObject::connect(&controller, &CommandPaletteController::changed, [&] { ++changes; });
    const auto rows = rowsTitled({u"Bold"_qs, u"Italic"_qs, u"Heading 1"_qs});

    // gateMarked tells whether the action should leave the keyboard scroll gate set for whoever
    // consumes it next.
    struct Step {
        std::function<void()> act;
        int selected;
        bool gateMarked;
    };
    // With three rows, -1 from index 0 stays at 0, +5 from 1 stops at 2, and +1 from 2 stays
    // there. A relative move that changes nothing leaves the gate unmarked. A jump by index clamps
    // too (9 becomes 2) but does not mark the gate. Setting the query returns the selection to 0,
    // and an empty row list keeps it at 0.
    const std::vector<Step> steps{
        {[&] { controller.moveSelection(-1, rows); }, 0, false},
        {[&] { controller.moveSelection(1, rows); }, 1, true},
        {[&] { controller.moveSelection(5, rows); }, 2, true},
        {[&] { controller.moveSelection(1, rows); }, 2, false},
        {[&] { controller.moveSelectionToStart(rows); }, 0, true},
        {[&] { controller.moveSelectionToEnd(rows); }, 2, true},
        {[&] { controller.jumpToFilteredIndex(1, rows); }, 1, false},
        {[&] { controller.jumpToFilteredIndex(9, rows); }, 2, false},
        {[&] { controller.setQuery(u"  HEAD"_qs); }, 0, false},
        {[&] { controller.moveSelection(1, {}); }, 0, false},
        {[&] { controller.moveSelectionToEnd({}); }, 0, false},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].act();
        EXPECT_EQ(controller.selectedIndex(), steps[i].selected) << "step " << i;
        // consume() has to clear the mark as it reads it: step 2 sets the mark, and step 3, which
        // moves nothing, expects it unset. Consuming once in each step keeps a mark from leaking
        // into the next one.
        EXPECT_EQ(controller.keyboardScrollGate().consume(), steps[i].gateMarked) << "step " << i;
    }
    // The query matches after trimming and lower-casing.
    ASSERT_EQ(controller.filtered(rows).size(), 1);
    EXPECT_EQ(controller.filtered(rows).first().title, u"Heading 1"_qs);

    // Taken after the table has run, so the next two checks count just their own emissions.
    const int before = changes;
    controller.setQuery(u"  HEAD"_qs);
    EXPECT_EQ(changes, before) << "an equal query changes nothing";
    // Reopening clears the query and emits a single change, after which all three rows pass the
    // filter again.
    controller.resetForOpen();
    EXPECT_EQ(changes, before + 1);
    EXPECT_TRUE(controller.query().isEmpty());
    EXPECT_EQ(controller.filtered(rows).size(), 3);
}

// An index past the end falls back to the last row, so 4 among 2 rows becomes 1. With no rows the
// result is 0, not -1, and an index still in range is kept.
TEST(CommandPaletteControllerTest, RegistryChangesClampTheSelection)
{
    struct Case {
        int selected;
        int count;
        int expected;
    };
    for (const Case c : {Case{4, 2, 1}, Case{4, 0, 0}, Case{1, 3, 1}, Case{0, 0, 0}}) {
        CommandPaletteController controller;
        // Five rows let the jump reach each starting index in the table, up to 4, without being
        // clamped itself. Only the call after it can then lower the selection.
        controller.jumpToFilteredIndex(c.selected, rowsTitled(QStringList(5, u"x"_qs)));
        controller.clampSelectionToFilteredLength(c.count);
        EXPECT_EQ(controller.selectedIndex(), c.expected) << c.selected << " of " << c.count;
    }
}

// One line per entry: id, group, English and Chinese titles, keywords, flag, label; then one
// line per template.
QString catalogueText()
{
    // The base context for the flag probe further down. canSave is cleared by hand, while the
    // other flags keep the values the context gives them by default.
    NoteEditorBuiltinCommandContext none;
    none.canSave = false;
    // The English, Chinese and labelled lists are read side by side by index, so build must return
    // the same entries in the same order for each language and each set of labels.
    const auto en = NoteEditorBuiltinCommandEntries::build(LocalizationKind::EnUs, none, {});
    const auto zh = NoteEditorBuiltinCommandEntries::build(LocalizationKind::ZhCn, none, {});
    // Each id is offered the same dummy label. An entry that still has no shortcutLabel afterwards
    // is one that takes none from the map, and the last column shows this as "-".
    CommandChordMap labels;
    for (const auto& entry : en)
        labels.set(entry.commandId, u"L"_qs);
    const auto labelled = NoteEditorBuiltinCommandEntries::build(std::nullopt, none, labels);
    // Each flag switched on alone names the entries it enables.
    using Flag = bool NoteEditorBuiltinCommandContext::*;
    // Pairs a printed name with a pointer to the member it stands for. If a new context flag gets
    // no row here, the entries that depend on it alone print an empty flag column.
    const std::vector<std::pair<const char*, Flag>> flags{
        {"canSave", &NoteEditorBuiltinCommandContext::canSave},
        {"canDeleteNote", &NoteEditorBuiltinCommandContext::canDeleteNote},
        {"canRestoreNote", &NoteEditorBuiltinCommandContext::canRestoreNote},
        {"searchIndicatorActive", &NoteEditorBuiltinCommandContext::searchIndicatorActive},
        {"hasTemplatePlaceholders", &NoteEditorBuiltinCommandContext::hasTemplatePlaceholders},
        {"canTemplatePrev", &NoteEditorBuiltinCommandContext::canTemplatePrev},
        {"canTemplateNext", &NoteEditorBuiltinCommandContext::canTemplateNext},
        {"isInTaskItem", &NoteEditorBuiltinCommandContext::isInTaskItem},
        {"canAddFootnoteDefinition", &NoteEditorBuiltinCommandContext::canAddFootnoteDefinition},
        {"canGotoFootnoteDefinition", &NoteEditorBuiltinCommandContext::canGotoFootnoteDefinition},
        {"canGotoFootnoteReference", &NoteEditorBuiltinCommandContext::canGotoFootnoteReference},
    };
    QString out;
    QTextStream stream(&out);
    for (int i = 0; i < en.size(); ++i) {
        // A "-" marks an entry that is enabled with no flag on. The column stays empty when no
        // single flag enables the entry, for instance if it needed two at once. If several flags
        // each enable it, the last one in the table is printed.
        QString flag = en[i].enabled ? u"-"_qs : QString();
        for (const auto& [name, member] : flags) {
            NoteEditorBuiltinCommandContext one = none;
            one.*member = true;
            // The whole list is rebuilt for this flag and looked up at the same index, so the
            // order of entries must not depend on the context either.
            if (!en[i].enabled &&
                NoteEditorBuiltinCommandEntries::build(LocalizationKind::En, one, {})[i].enabled)
                flag = QString::fromLatin1(name);
        }
        stream << en[i].commandId << " | " << en[i].group << " | " << en[i].title << " | "
               << zh[i].title << " | " << en[i].keywords.join(u", ") << " | " << flag << " | "
               << (labelled[i].shortcutLabel ? "label" : "-") << "\n";
    }
    // Templates are listed in catalogue order, and entries without a template add no line.
    for (const auto& entry : en) {
        if (const EditorTemplateDefinition* t = EditorTemplates::forCommand(entry.commandId)) {
            QString body = t->templateText;
            // Line breaks become a visible \n so that each template takes exactly one line of the
            // golden text.
            body.replace(u'\n', u"\\n"_qs);
            stream << "template " << t->commandId << " | " << body << " | "
                   << t->linePrefix.value_or(u"-"_qs) << " | "
                   << (t->useNumberedPrefix ? "numbered" : "-") << "\n";
        }
    }
    return out;
}

TEST(BuiltinEditorEntriesTest, MatchTheGoldenCatalogue)
{
    QFile golden(QStringLiteral(VESKO_COMMANDS_GOLDEN_DIR "/builtin_palette_entries.txt"));
    const QString actual = catalogueText();
    // Setting this variable to any value, even an empty one, rewrites the golden file and returns
    // before the comparison. Such a run checks little more than that the file can be opened, so
    // read the resulting diff and run again without the variable.
    if (qEnvironmentVariableIsSet("VESKO_UPDATE_GOLDEN")) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
        golden.write(actual.toUtf8());
        return;
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
    // Comparing as std::string lets gtest print readable text with the differing lines when the
    // catalogue changes.
    EXPECT_EQ(actual.toStdString(), QString::fromUtf8(golden.readAll()).toStdString());
    // The catalogue has a fixed length, so this also holds for a default context with no language
    // and no labels. Adding an entry means updating kCount and the golden file together.
    EXPECT_EQ(NoteEditorBuiltinCommandEntries::build(std::nullopt, {}, {}).size(),
              NoteEditorBuiltinCommandEntries::kCount);
}

TEST(BuiltinEditorEntriesTest, EveryIconRendersAndOnlyTheDeletesShareOne)
{
    QSet<QString> drawings;
    const auto entries = NoteEditorBuiltinCommandEntries::build(std::nullopt, {}, {});
    for (const auto& entry : entries) {
        const auto svg = EditorCommandIcons::svg(entry.commandId);
        // A fatal check, because the optional is dereferenced right below.
        ASSERT_TRUE(svg.has_value()) << entry.commandId.toStdString();
        drawings.insert(*svg);
        const QImage image = CommandIcon::render(*svg, 18, Qt::black).toImage();
        ASSERT_EQ(image.size(), QSize(18, 18));
        // One pixel that is not fully transparent is enough to count as drawn. Both loop
        // conditions test the flag, so the scan stops at the first such pixel.
        bool painted = false;
        for (int y = 0; y < 18 && !painted; ++y)
            for (int x = 0; x < 18 && !painted; ++x)
                painted = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(painted) << entry.commandId.toStdString();
    }
    // The table holds 49 ids but the entries give 48 distinct drawings, since delete_line and
    // delete_note share one. A new icon raises both numbers, unless it reuses a drawing.
    EXPECT_EQ(EditorCommandIcons::tableSize(), 49);
    EXPECT_EQ(drawings.size(), 48);
    EXPECT_EQ(EditorCommandIcons::svg(u"editor.cmd.delete_line"_qs),
              EditorCommandIcons::svg(u"editor.cmd.delete_note"_qs));
    // An id without an icon yields nothing from svg(), while requireSvg() falls back to the
    // default drawing. The first id shows that an editor.cmd prefix alone does not bring an icon.
    for (const QString& id : {u"editor.cmd.open_preview"_qs, u"app.cmd.nothing"_qs}) {
        EXPECT_FALSE(EditorCommandIcons::svg(id).has_value());
        EXPECT_EQ(EditorCommandIcons::requireSvg(id), CommandIconSet::defaultSvg());
    }
    // Application commands have an icon table of their own, and each id the lifecycle lists must
    // be found in it.
    for (const QString& id : AppCommandPaletteLifecycle::appCommandIds())
        EXPECT_TRUE(AppCommandIcons::svg(id).has_value()) << id.toStdString();
    EXPECT_FALSE(CommandIcon::render(CommandIconSet::userCommandSvg(), 18, Qt::red).isNull());
}

TEST(AppCommandEntriesTest, FlagsFollowWidthAndTheFeaturesTests)
{
    bool inTrash = false;
    bool selecting = false;
    // The tests capture the two variables by reference and are evaluated anew on each build, so
    // the loop below only has to change the variables. Commands without a test here depend on the
    // width alone or are simply enabled.
    const QHash<QString, AppCommandPaletteLifecycle::EnabledTest> tests{
        {u"app.cmd.create_note"_qs, [&] { return !inTrash; }},
        {u"app.cmd.focus_note_list_search"_qs, [&] { return !inTrash && !selecting; }},
    };
    const auto enabledIds = [&](bool wide) {
        QStringList ids;
        for (const auto& e : AppCommandPaletteLifecycle::buildEntries(std::nullopt, wide, {}, tests))
            if (e.enabled)
                ids << e.commandId.mid(8);
        return ids;
    };
    struct Case {
        bool wide, trash, select;
        QStringList enabled;
    };
    const QStringList always{u"open_settings"_qs, u"create_space"_qs};
    // The lists are compared in order, so they follow the catalogue. Width adds the three toggles
    // for navigation, properties and preview. The trash removes both create_note and the list
    // search, while selecting removes only the search.
    const std::vector<Case> cases{
        {true, false, false,
         {u"open_settings"_qs, u"create_space"_qs, u"create_note"_qs, u"switch_space"_qs,
          u"toggle_navigation"_qs, u"toggle_properties"_qs, u"toggle_preview"_qs,
          u"focus_note_list_search"_qs}},
        {false, false, false,
         {u"open_settings"_qs, u"create_space"_qs, u"create_note"_qs, u"switch_space"_qs,
          u"focus_note_list_search"_qs}},
        {false, true, false, {u"open_settings"_qs, u"create_space"_qs, u"switch_space"_qs}},
        {false, false, true,
         {u"open_settings"_qs, u"create_space"_qs, u"create_note"_qs, u"switch_space"_qs}},
    };
    for (const Case& c : cases) {
        inTrash = c.trash;
        selecting = c.select;
        EXPECT_EQ(enabledIds(c.wide), c.enabled) << c.wide << c.trash << c.select;
    }

    // create_space is given a label on purpose, so that its missing shortcutLabel below shows the
    // label being ignored rather than never supplied.
    const CommandChordMap labels{{u"app.cmd.open_settings"_qs, u"Ctrl+,"_qs},
                                 {u"app.cmd.create_space"_qs, u"Ctrl+Shift+N"_qs}};
    const auto zh = AppCommandPaletteLifecycle::buildEntries(LocalizationKind::Zh, true, labels, {});
    // A fatal size check, because the lines below index into the list by position.
    ASSERT_EQ(zh.size(), 8);
    EXPECT_EQ(zh[0].title, u"打开设置"_qs);
    EXPECT_EQ(zh[0].shortcutLabel, u"Ctrl+,"_qs);
    EXPECT_FALSE(zh[1].shortcutLabel.has_value()) << "New space shows no label of its own";
    EXPECT_EQ(zh[2].group, u"Note"_qs);
    EXPECT_EQ(AppCommandPaletteLifecycle::buildEntries(LocalizationKind::En, true, {}, {})[7].title,
              u"Search note list"_qs);
}

// The check runs one way: each id in the default keys must be a known command, but a command may
// well have no default key.
TEST(DefaultKeyAssetTest, EveryIdIsAnApplicationOrEditorCommand)
{
    QSet<QString> known(AppCommandPaletteLifecycle::appCommandIds().cbegin(),
                        AppCommandPaletteLifecycle::appCommandIds().cend());
    for (const auto& entry : NoteEditorBuiltinCommandEntries::build(std::nullopt, {}, {}))
        known.insert(entry.commandId);
    // These two are added by hand to the catalogue's ids. open_preview cannot come from the
    // catalogue, since the icon test demands an icon for each entry there and expects none for
    // this id.
    known << u"editor.cmd.open_preview"_qs << u"editor.cmd.toggle_properties_drawer"_qs;
    const CommandChordMap defaults = DefaultCommandShortcutsLoader::load();
    // An empty map would let the loop below pass without checking a single id.
    ASSERT_FALSE(defaults.isEmpty());
    for (const QString& id : defaults.commandIds())
        EXPECT_TRUE(known.contains(id)) << id.toStdString();
}

// Kinds with a region keep it in the tag, kinds without one give the bare language, and no kind at
// all counts as English.
TEST(NoteEditorPaletteDelegateTest, LanguageTagFollowsTheLocalisation)
{
    EXPECT_EQ(NoteEditorCommandPaletteDelegate::languageTag(LocalizationKind::ZhCn), u"zh-CN"_qs);
    EXPECT_EQ(NoteEditorCommandPaletteDelegate::languageTag(LocalizationKind::Zh), u"zh"_qs);
    EXPECT_EQ(NoteEditorCommandPaletteDelegate::languageTag(LocalizationKind::EnUs), u"en-US"_qs);
    EXPECT_EQ(NoteEditorCommandPaletteDelegate::languageTag(LocalizationKind::En), u"en"_qs);
    EXPECT_EQ(NoteEditorCommandPaletteDelegate::languageTag(std::nullopt), u"en"_qs);
}

} // namespace
