// The palette's registry, the merge of its sources and the localised, sorted rows.
#include "commands/command_palette_merged_rows.h"
#include "commands/command_palette_merged_rows_notifier.h"
#include "commands/command_palette_registry_notifier.h"
#include "commands/user_command_shortcuts_repository.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mirt::commands;
using mirt::platform::LocalizationKind;

namespace {

// The title falls back to the id, so tests about order or merging can leave it out.
// paletteEntry("editor", "editor") is thus titled "editor".
CommandPaletteEntry paletteEntry(const QString& id, const QString& group,
                                 const QString& title = {}, bool enabled = true)
{
    CommandPaletteEntry entry;
    entry.commandId = id;
    entry.group = group;
    entry.title = title.isEmpty() ? id : title;
    entry.enabled = enabled;
    return entry;
}

QStringList rowIds(const QList<CommandPaletteDisplayRow>& rows)
{
    QStringList ids;
    for (const auto& row : rows) {
        ids.append(row.commandId);
    }
    return ids;
}

// Adds the group to the id, which shows whose version of a shared id survived a merge:
// "shared/Find" and "shared/core" differ only there.
QStringList entryIds(const QList<CommandPaletteEntry>& entries)
{
    QStringList ids;
    for (const auto& entry : entries) {
        ids.append(entry.commandId + QLatin1Char('/') + entry.group);
    }
    return ids;
}

} // namespace

TEST(CommandPaletteRegistryTest, SourcesKeepTheirFirstPlaceAndEveryCallPublishes)
{
    CommandPaletteRegistryNotifier registry;
    int publications = 0;
    QObject::connect(&registry, &mirt::platform::NotifierBase::changed, [&] { ++publications; });

    registry.registerSource("app", {paletteEntry("app.cmd.a", "core")});
    registry.registerSource("note_editor.builtin", {paletteEntry("editor.cmd.b", "Editor")});
    // Registering a known source again replaces its whole list, so app.cmd.a is gone, but the
    // source keeps its first place in the order.
    registry.registerSource("app", {paletteEntry("app.cmd.c", "core")});
    EXPECT_EQ(registry.state().sourceOrder, QList<QString>({"app", "note_editor.builtin"}));
    EXPECT_EQ(entryIds(registry.state().entriesBySource.value("app")),
              QStringList({"app.cmd.c/core"}));

    // A source with no entries still takes a place in the order. The merge holds two entries, one
    // from each of the other sources.
    registry.registerSource("note_editor.extended", {});
    EXPECT_EQ(registry.state().sourceOrder.last(), QStringLiteral("note_editor.extended"));
    EXPECT_EQ(mergeCommandPaletteEntries(registry.state()).size(), 2);

    const CommandPaletteRegistrySnapshot before = registry.state();
    // Removing an unknown source leaves the state equal to what it was, yet it still publishes, as
    // the final count shows.
    registry.unregisterSource("missing");
    EXPECT_EQ(registry.state(), before);
    registry.unregisterSource("app");
    EXPECT_EQ(registry.state().sourceOrder,
              QList<QString>({"note_editor.builtin", "note_editor.extended"}));
    EXPECT_FALSE(registry.state().entriesBySource.contains("app"));
    // Four registrations and two removals, including the one that changed nothing.
    EXPECT_EQ(publications, 6);
}

// A later entry with the same id replaces the earlier one in its slot instead of moving to the
// end.
TEST(CommandPaletteMergeTest, LastSourceWinsAtTheFirstPosition)
{
    struct Case {
        const char* name;
        QList<std::pair<QString, QList<CommandPaletteEntry>>> sources;
        QStringList expected;
    };
    // In the first case "shared" takes the second slot from app and keeps it, but with the Find
    // group of the later source, and "y" follows. The same rule holds inside one source: the
    // second "a" brings View to the first slot.
    const QList<Case> cases = {
        {"app then editor share an id",
         {{"app", {paletteEntry("x", "core"), paletteEntry("shared", "core")}},
          {"note_editor.builtin", {paletteEntry("y", "Editor"), paletteEntry("shared", "Find")}}},
         {"x/core", "shared/Find", "y/Editor"}},
        {"one source twice offers an id",
         {{"app", {paletteEntry("a", "core"), paletteEntry("b", "core"), paletteEntry("a", "View")}}},
         {"a/View", "b/core"}},
        {"empty lists contribute nothing", {{"app", {}}, {"z", {paletteEntry("q", "Note")}}},
         {"q/Note"}},
    };
    for (const Case& c : cases) {
        CommandPaletteRegistryNotifier registry;
        // The order of registration is the order of the sources, and so decides which version of a
        // shared id wins.
        for (const auto& [source, entries] : c.sources) {
            registry.registerSource(source, entries);
        }
        EXPECT_EQ(entryIds(mergeCommandPaletteEntries(registry.state())), c.expected) << c.name;
    }
}

// The fixed order is core, Editor, Find, Note, View. Extended and unknown groups share the last
// rank and keep their merged order there, so custom, from the first source, stays ahead of ext1,
// and editor from the second source comes last.
TEST(CommandPaletteRowsTest, GroupOrderIsStableAndOthersGoWithExtended)
{
    CommandPaletteRegistryNotifier registry;
    registry.registerSource("app", {paletteEntry("custom", "Zeta"), paletteEntry("v", "View"),
                                    paletteEntry("c1", "core"), paletteEntry("ext1", "Extended")});
    registry.registerSource("note_editor.builtin",
                            {paletteEntry("n", "Note"), paletteEntry("f", "Find"),
                             paletteEntry("e", "Editor"), paletteEntry("editor", "editor"),
                             paletteEntry("c2", "core")});
    const auto rows = buildMergedDisplayRows(LocalizationKind::En, {}, registry.state());
    EXPECT_EQ(rowIds(rows),
              QStringList({"c1", "c2", "e", "f", "n", "v", "custom", "ext1", "editor"}));
    // The group id compares exactly: "editor" is not the editing group.
    EXPECT_EQ(rows.last().primaryTitle, QStringLiteral("editor: editor"));
}

TEST(CommandPaletteRowsTest, TitlesLabelsAndShortcutLabels)
{
    CommandPaletteEntry find = paletteEntry("editor.cmd.find", "Find", "Find in note");
    find.keywords = {"search", "搜索"};
    find.shortcutLabel = "Ctrl+F";
    CommandPaletteEntry bold = paletteEntry("editor.cmd.bold", "Editor", "Bold");
    bold.shortcutLabel = "Ctrl+B";
    CommandPaletteEntry core = paletteEntry("app.cmd.settings", "core", "Open settings");
    core.shortcutLabel = "Ctrl+,";
    CommandPaletteRegistryNotifier registry;
    // Registered as Find, Editor, core, but sorted the other way round, so the rows below are
    // settings at 0, bold at 1 and find at 2.
    registry.registerSource("s", {find, bold, core});

    // A label from this map replaces the entry's own. Find has none here and so keeps its Ctrl+F.
    const CommandChordMap labels{{"editor.cmd.bold", "Ctrl+Shift+B"}, {"app.cmd.settings", ""}};
    const auto en = buildMergedDisplayRows(LocalizationKind::EnUs, labels, registry.state());
    ASSERT_EQ(en.size(), 3);
    // Core and Editor rows show the bare title, while the Find row puts its group label in front.
    // The semantics label carries the group in each of them.
    EXPECT_EQ(en[0].primaryTitle, QStringLiteral("Open settings"));
    EXPECT_EQ(en[0].semanticsLabel, QStringLiteral("Core · Open settings"));
    EXPECT_EQ(en[0].shortcutLabel, QString()); // a bound label wins even when empty
    EXPECT_EQ(en[1].primaryTitle, QStringLiteral("Bold"));
    EXPECT_TRUE(en[1].semanticsLabel.startsWith(QStringLiteral("Editing")));
    EXPECT_EQ(en[1].shortcutLabel, QStringLiteral("Ctrl+Shift+B"));
    EXPECT_EQ(en[2].primaryTitle, QStringLiteral("Find: Find in note"));
    EXPECT_EQ(en[2].semanticsLabel, QStringLiteral("Find · Find in note"));
    // The group id is appended to the keywords as it stands, not translated.
    EXPECT_EQ(en[2].keywords, QStringList({"search", "搜索", "Find"}));
    EXPECT_EQ(en[2].shortcutLabel, QStringLiteral("Ctrl+F"));

    // Only the group label is translated, since titles come from the entries as given. With an
    // empty label map, bold is back to its own Ctrl+B.
    const auto zh = buildMergedDisplayRows(LocalizationKind::ZhCn, {}, registry.state());
    EXPECT_EQ(zh[2].primaryTitle, QStringLiteral("查找: Find in note"));
    EXPECT_EQ(zh[1].semanticsLabel, QStringLiteral("编辑 · Bold"));
    EXPECT_EQ(zh[1].shortcutLabel, QStringLiteral("Ctrl+B"));
}

TEST(CommandPaletteRowsTest, GroupLabelsInBothLanguages)
{
    struct Case {
        const char* group;
        const char* en;
        const char* zh;
    };
    // Ids are matched exactly, so "note" in lower case is as unknown as "Scripts", and both come
    // back unchanged in either language.
    const Case cases[] = {{"core", "Core", "核心"},         {"Editor", "Editing", "编辑"},
                          {"Find", "Find", "查找"},         {"Note", "Note", "笔记"},
                          {"View", "View", "视图"},         {"Extended", "Extended", "扩展"},
                          {"Scripts", "Scripts", "Scripts"}, {"note", "note", "note"}};
    for (const Case& c : cases) {
        EXPECT_EQ(localizedCommandPaletteGroupLabel(c.group, LocalizationKind::En),
                  QString::fromUtf8(c.en));
        // No language at all gives the English label.
        EXPECT_EQ(localizedCommandPaletteGroupLabel(c.group, std::nullopt), QString::fromUtf8(c.en));
        EXPECT_EQ(localizedCommandPaletteGroupLabel(c.group, LocalizationKind::Zh),
                  QString::fromUtf8(c.zh));
        EXPECT_EQ(localizedCommandPaletteGroupLabel(c.group, LocalizationKind::ZhCn),
                  QString::fromUtf8(c.zh));
    }
}

TEST(CommandPaletteRowsTest, MatchesQueryInBothLanguages)
{
    CommandPaletteEntry find = paletteEntry("editor.cmd.find_next", "Find", "Next match");
    // The entry is disabled to show that matching ignores the enabled state.
    CommandPaletteEntry bold = paletteEntry("editor.cmd.bold", "Editor", "Bold", false);
    bold.keywords = {"strong", "粗体"};
    bold.shortcutLabel = "Ctrl+B";
    CommandPaletteRegistryNotifier registry;
    registry.registerSource("s", {find, bold});
    const auto en = buildMergedDisplayRows(LocalizationKind::En, {}, registry.state());
    const auto zh = buildMergedDisplayRows(LocalizationKind::Zh, {}, registry.state());

    struct Case {
        const char* query;
        bool findEn, boldEn, findZh, boldZh;
    };
    // Queries are given in lower case already. The title, keywords, group id and shown group label
    // all count, and an empty query matches each row. That is why "edit" finds bold in both
    // languages but "编辑" only in Chinese, where the label reads so.
    const Case cases[] = {
        {"", true, true, true, true},
        {"find", true, false, true, false}, // the group id also in Chinese
        {"编辑", false, false, false, true}, // the group label only in Chinese
        {"next", true, false, true, false},
        {"粗体", false, true, false, true},
        {"editor.cmd.bold", false, false, false, false}, // not the id
        {"ctrl+b", false, false, false, false},          // not the shortcut
        {"edit", false, true, false, true},              // group id "Editor", lower-cased
    };
    for (const Case& c : cases) {
        const QString q = QString::fromUtf8(c.query);
        // Editor sorts before Find, so bold is row 0 and find is row 1, the reverse of their
        // registration.
        EXPECT_EQ(en[1].matchesQuery(q), c.findEn) << c.query;
        EXPECT_EQ(en[0].matchesQuery(q), c.boldEn) << c.query;
        EXPECT_EQ(zh[1].matchesQuery(q), c.findZh) << c.query;
        EXPECT_EQ(zh[0].matchesQuery(q), c.boldZh) << c.query;
    }
}

TEST(CommandPaletteMergedRowsNotifierTest, RebuildsOnRegistryBindingsAndLanguage)
{
    QTemporaryDir root;
    UserCommandShortcutsRepository repository([&] { return root.path(); });
    // The chord is stored in the neutral form "mod+b" and reaches the rows as "Ctrl+B".
    CommandShortcutBindingsNotifier bindings(
        [] { return CommandChordMap{{"editor.cmd.bold", "mod+b"}}; }, repository);
    CommandPaletteRegistryNotifier registry;
    // Follows both notifiers above, so it is declared after them and destroyed before them.
    CommandPaletteMergedRowsNotifier rows(registry, bindings);
    EXPECT_TRUE(rows.state().isEmpty());

    CommandPaletteEntry bold = paletteEntry("editor.cmd.bold", "Find", "Bold");
    // A label that must not show up, which proves that the bound chord wins over the entry's own.
    bold.shortcutLabel = "own";
    registry.registerSource("note_editor.builtin", {bold});
    // The rows are read right after the registration with no event loop in between, so the rebuild
    // has to happen synchronously.
    ASSERT_EQ(rows.state().size(), 1);
    EXPECT_EQ(rows.state()[0].shortcutLabel, QStringLiteral("Ctrl+B"));

    // The user's chord takes the place of the default for this command, and the rows follow
    // without a new registration.
    bindings.setUserChord("mod+j", "editor.cmd.bold");
    EXPECT_EQ(rows.state()[0].shortcutLabel, QStringLiteral("Ctrl+J"));

    // The language is one setting for the whole process, so the earlier value is saved here and
    // put back below to keep other tests unaffected.
    auto& language = mirt::platform::ActiveLocalization::instance();
    const auto previous = language.kind();
    language.setKind(LocalizationKind::ZhCn);
    EXPECT_EQ(rows.state()[0].primaryTitle, QStringLiteral("查找: Bold"));
    language.setKind(previous);
    // This also needs the kind in force at the start not to be a Chinese one, as the title is
    // expected in English once that kind is back.
    EXPECT_EQ(rows.state()[0].primaryTitle, QStringLiteral("Find: Bold"));
}
