/*
 * Checks how keyboard shortcuts get from stored text to commands that may run. Default chords and
 * user overrides are ordered maps from command id to chord text; the builder merges them into
 * bindings that give each activator one command, and scopes decide which commands may dispatch at
 * a given moment. Overrides live in a JSON file behind the repository, and the notifier ties
 * defaults and repository together, refusing a chord that another command holds and reloading
 * after a write. Several tests also compare captured log lines, so rewording a message can fail
 * them.
 */
#include "commands/chord_parser.h"
#include "commands/command_shortcut_bindings_builder.h"
#include "commands/command_shortcut_bindings_notifier.h"
#include "commands/command_shortcut_default_scopes.h"
#include "commands/command_shortcut_scope_resolver.h"
#include "commands/command_shortcuts_file.h"
#include "commands/default_command_shortcuts_loader.h"
#include "commands/user_command_shortcuts_repository.h"
#include "log_capture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace mirt::commands;
using mirt::ui_kit::AppModalSurfaceId;

namespace {

using Pairs = QList<std::pair<QString, QString>>;

// The activator map as (chord text, command id) in assignment order, chords written canonically.
Pairs activatorPairs(const CommandShortcutBindings& bindings)
{
    Pairs pairs;
    for (const auto& [activator, id] : bindings.activatorToCommandId())
        pairs << std::pair{activator.debugText(), id};
    return pairs;
}

// Sends the table's chords through the parser so that both sides of a comparison use the same
// debug text. Each chord must parse, since the result is dereferenced unchecked.
Pairs expectedPairs(const Pairs& chords)
{
    Pairs pairs;
    for (const auto& [chord, id] : chords)
        pairs << std::pair{ChordParser::tryParse(chord)->debugText(), id};
    return pairs;
}

// A file that cannot be opened reads as "<missing>", which lets a test expect its absence as an
// ordinary value and tell it from an empty file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Creates the parent folders first. The ASSERT only leaves this helper, so after a failed open the
// calling test still goes on. The bytes reach the disk when the QFile is destroyed on return.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A documents root of its own with the repository and the bindings over it.
struct BindingsFixture {
    // The repository's callback holds this and asks for the root path when called, so a fixture
    // must not be copied or moved. The defaults are captured by value and returned afresh on each
    // load.
    explicit BindingsFixture(CommandChordMap defaults = {})
        : repository([this] { return root.path(); }),
          notifier([defaults] { return defaults; }, repository)
    {}

    [[nodiscard]] QString userFile() const { return repository.filePath(); }

    // Declaration order is initialisation order: the repository reads root, and the notifier takes
    // the repository, so each must follow what it uses.
    QTemporaryDir root;
    UserCommandShortcutsRepository repository;
    CommandShortcutBindingsNotifier notifier;
};

} // namespace

TEST(CommandShortcutBindingsBuilderTest, MergesDefaultsAndUserChords)
{
    const QString x = "editor.cmd.x";
    const QString y = "editor.cmd.y";
    const QString z = "editor.cmd.z";
    // The activators list who really owns each chord, in assignment order. The effective map keeps
    // the chord text of each command, even of one that lost its chord, and the labels are the
    // display form of those texts.
    struct Row {
        const char* name;
        CommandChordMap defaults;
        CommandChordMap user;
        Pairs activators;
        CommandChordMap effective;
        CommandChordMap labels;
        QStringList log;
    };
    // In "user beats default", y takes mod+k from x and its own default mod+j goes unbound, while
    // x still shows Ctrl+K. In "empty user text", x gives up its default before chords are
    // assigned, so y gets mod+k with no conflict logged, and x has an empty effective text and no
    // label. In "user members follow the defaults", activators run in user order, z then x, but
    // the effective map keeps x at its default place.
    const Row rows[] = {
        {"defaults only",
         {{x, "mod+b"}, {y, "mod+i"}},
         {},
         {{"mod+b", x}, {"mod+i", y}},
         {{x, "mod+b"}, {y, "mod+i"}},
         {{x, "Ctrl+B"}, {y, "Ctrl+I"}},
         {}},
        {"first default wins",
         {{x, "mod+k"}, {y, "mod+k"}},
         {},
         {{"mod+k", x}},
         {{x, "mod+k"}, {y, "mod+k"}},
         {{x, "Ctrl+K"}, {y, "Ctrl+K"}},
         {R"(CommandShortcutBindingsBuilder: dropping default "editor.cmd.y", activator already used by "editor.cmd.x" for "mod+k")"}},
        {"mod and ctrl are one chord",
         {{x, "mod+k"}, {y, " ctrl+K "}},
         {},
         {{"mod+k", x}},
         {{x, "mod+k"}, {y, " ctrl+K "}},
         {{x, "Ctrl+K"}, {y, "Ctrl+K"}},
         {R"(CommandShortcutBindingsBuilder: dropping default "editor.cmd.y", activator already used by "editor.cmd.x" for "ctrl+K")"}},
        {"user beats default",
         {{x, "mod+k"}, {y, "mod+j"}},
         {{y, "mod+k"}},
         {{"mod+k", y}},
         {{x, "mod+k"}, {y, "mod+k"}},
         {{x, "Ctrl+K"}, {y, "Ctrl+K"}},
         {R"(CommandShortcutBindingsBuilder: user "editor.cmd.y" replaced "editor.cmd.x" on activator for "mod+k")"}},
        {"later user member wins",
         {},
         {{x, "mod+k"}, {y, "mod+k"}},
         {{"mod+k", y}},
         {{x, "mod+k"}, {y, "mod+k"}},
         {{x, "Ctrl+K"}, {y, "Ctrl+K"}},
         {R"(CommandShortcutBindingsBuilder: user "editor.cmd.y" replaced "editor.cmd.x" on activator for "mod+k")"}},
        {"empty user text removes the default",
         {{x, "mod+k"}, {y, "mod+k"}},
         {{x, ""}},
         {{"mod+k", y}},
         {{x, ""}, {y, "mod+k"}},
         {{y, "Ctrl+K"}},
         {}},
        {"user members follow the defaults",
         {{x, "mod+k"}},
         {{z, "mod+j"}, {x, "mod+l"}},
         {{"mod+j", z}, {"mod+l", x}},
         {{x, "mod+l"}, {z, "mod+j"}},
         {{x, "Ctrl+L"}, {z, "Ctrl+J"}},
         {}},
        {"a text that does not parse keeps its label",
         {},
         {{x, "true"}},
         {},
         {{x, "true"}},
         {{x, "true"}},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Created inside the loop, so each row sees only its own lines.
        LogCapture log("mirt.commands");
        const auto bindings = CommandShortcutBindingsBuilder::build(row.defaults, row.user);
        // Keeps the builder's lines only; other loggers below mirt.commands, such as the chord
        // parser, may write for a text that does not parse.
        const QStringList builderLines =
            log.lines().filter(QRegularExpression("^CommandShortcutBindingsBuilder: "));
        EXPECT_EQ(activatorPairs(bindings), expectedPairs(row.activators));
        // Comparing entries() checks the order of the members along with their values.
        EXPECT_EQ(bindings.effectiveChords().entries(), row.effective.entries());
        EXPECT_EQ(bindings.displayLabels().entries(), row.labels.entries());
        EXPECT_EQ(bindings.defaultChords(), row.defaults);
        EXPECT_EQ(bindings.userChords(), row.user);
        EXPECT_EQ(builderLines, row.log);
        // Every id in the table starts with editor.cmd. and is expected to have the editor scope
        // alone. The loop includes commands that have lost or given up their chord.
        for (const QString& id : bindings.effectiveChords().commandIds())
            EXPECT_EQ(bindings.scopesByCommandId().value(id),
                      ShortcutScopeSet{ShortcutScope::editor});
    }
}

TEST(CommandShortcutBindingsBuilderTest, ConflictsNameAnotherHolderOnly)
{
    const auto bindings = CommandShortcutBindingsBuilder::build(
        {{"editor.cmd.bold", "mod+b"}, {"editor.cmd.link", "mod+k"}}, {});
    struct Row {
        QString chord;
        QString commandId;
        std::optional<QString> conflict;
    };
    // Asks who else holds the chord. ctrl+K is the same activator as mod+k, so it finds the link
    // command too. The command's own chord, a free chord and the incomplete "mod+" all give no
    // conflict.
    const Row rows[] = {
        {"mod+k", "editor.cmd.bold", "editor.cmd.link"},
        {"ctrl+K", "editor.cmd.bold", "editor.cmd.link"},
        {"mod+b", "editor.cmd.bold", std::nullopt},
        {"mod+j", "editor.cmd.bold", std::nullopt},
        {"mod+", "editor.cmd.bold", std::nullopt},
    };
    // Captures what the parser logs for "mod+"; the lines are not checked.
    LogCapture quiet("mirt.commands.ChordParser");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.chord.toStdString());
        EXPECT_EQ(CommandShortcutBindingsBuilder::findConflictCommandId(bindings, row.chord,
                                                                        row.commandId),
                  row.conflict);
    }
}

TEST(CommandShortcutBindingsTest, ScopedMapsAndDispatchRules)
{
    const auto bindings =
        CommandShortcutBindingsBuilder::build({{"editor.cmd.toggle_command_palette", "mod+shift+p"},
                                               {"editor.cmd.bold", "mod+b"},
                                               {"app.cmd.open_settings", "mod+,"},
                                               {"app.cmd.focus_note_list_search", "mod+shift+f"}},
                                              {});
    using S = ShortcutScope;
    struct Row {
        // A command is bound when its own scopes share at least one with the active set. The
        // palette toggle has app, editor and palette, which is why it alone remains while the
        // palette is open.
        ShortcutScopeSet active;
        QStringList bound;
    };
    const Row rows[] = {
        {{S::app},
         {"app.cmd.focus_note_list_search", "app.cmd.open_settings",
          "editor.cmd.toggle_command_palette"}},
        {{S::app, S::editor},
         {"app.cmd.focus_note_list_search", "app.cmd.open_settings", "editor.cmd.bold",
          "editor.cmd.toggle_command_palette"}},
        {{S::palette}, {"editor.cmd.toggle_command_palette"}},
        {{S::modal}, {}},
        {{}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.active.toString().toStdString());
        QStringList bound = bindings.activatorMapForScopes(row.active).values();
        // The map's order is not under test, so the ids are sorted; the lists in the table have to
        // be alphabetical as well.
        bound.sort();
        EXPECT_EQ(bound, row.bound);
        // The map and allowsDispatch() must agree on each command, bound or not, or a chord could
        // be caught and then refused.
        for (const auto& [activator, id] : bindings.activatorToCommandId())
            EXPECT_EQ(bindings.allowsDispatch(id, row.active), row.bound.contains(id));
    }
    // While recording every chord stays bound (to be swallowed) and none may dispatch.
    const auto recording =
        bindings.shortcutsForRunCommand([](const QString& id) { return RunCommandIntent{id}; }, {});
    // All four commands, although the active set is empty.
    EXPECT_EQ(recording.size(), 4);
    // An id without a binding is refused even when the active scopes are wide.
    EXPECT_FALSE(bindings.allowsDispatch("editor.cmd.unknown", {S::app, S::editor}));
}

TEST(CommandShortcutDefaultScopesTest, ScopesFollowTheId)
{
    using S = ShortcutScope;
    // The prefix gives the usual scope, but single ids can widen it: focus_note_list_search adds
    // noteList where open_settings has app alone. User commands count as editor commands, and an
    // id with neither prefix falls back to app.
    const std::pair<QString, ShortcutScopeSet> rows[] = {
        {"editor.cmd.toggle_command_palette", {S::app, S::editor, S::palette}},
        {"editor.cmd.open_recent_notes", {S::app, S::editor}},
        {"app.cmd.focus_note_list_search", {S::app, S::noteList}},
        {"app.cmd.open_settings", {S::app}},
        {"editor.cmd.bold", {S::editor}},
        {"editor.user_cmd.my script", {S::editor}},
        {"something.else", {S::app}},
    };
    for (const auto& [id, scopes] : rows)
        EXPECT_EQ(CommandShortcutDefaultScopes::forCommandId(id), scopes) << id.toStdString();
}

TEST(CommandShortcutScopeResolverTest, SevenRows)
{
    using S = ShortcutScope;
    const auto palette = AppModalSurfaceId::commandPalette;
    const auto settings = AppModalSurfaceId::desktopSettings;
    // The first three rows show the order of precedence. Recording wins over everything and gives
    // the empty set, then an open surface hides app, editor and note list, and only without either
    // does focus add to app. The first two rows differ in the recording flag alone.
    struct Row {
        bool recording;
        std::optional<AppModalSurfaceId> surface;
        bool editor;
        bool noteList;
        ShortcutScopeSet expected;
    };
    const Row rows[] = {
        {true, palette, true, true, {}},
        {false, palette, true, true, {S::palette}},
        {false, settings, true, false, {S::modal}},
        {false, std::nullopt, false, false, {S::app}},
        {false, std::nullopt, true, false, {S::app, S::editor}},
        {false, std::nullopt, false, true, {S::app, S::noteList}},
        {false, std::nullopt, true, true, {S::app, S::editor, S::noteList}},
    };
    for (const Row& row : rows) {
        // The arguments come in a different order from the fields of Row, and three of them are
        // bools, so a swap would still compile.
        const auto scopes = CommandShortcutScopeResolver::resolve(row.editor, row.surface,
                                                                  row.noteList, row.recording);
        EXPECT_EQ(scopes, row.expected) << scopes.toString().toStdString();
    }
    // Dispatch needs a scope in common, so an empty set on either side refuses.
    EXPECT_FALSE(CommandShortcutScopeResolver::allowsDispatch({}, {S::app}));
    EXPECT_FALSE(CommandShortcutScopeResolver::allowsDispatch({S::app}, {}));
    EXPECT_FALSE(CommandShortcutScopeResolver::allowsDispatch({S::palette}, {S::editor}));
    EXPECT_TRUE(CommandShortcutScopeResolver::allowsDispatch({S::app, S::editor}, {S::editor}));
    EXPECT_EQ(toString(S::noteList), QStringLiteral("ShortcutScope.noteList"));
}

TEST(CommandShortcutsFileTest, ReadsEveryMemberInItsTextForm)
{
    // An ordered_json keeps members as written, so "b" stays before "a". Values that are not
    // strings are taken over as their JSON text, such as 12 as "12", and not rejected.
    const auto json =
        nlohmann::ordered_json::parse(R"({"b": "mod+k", "a": 12, "c": true, "d": null, "e": 1.5})");
    const auto file = CommandShortcutsFile::fromJson(json);
    EXPECT_EQ(
        file.bindings.entries(),
        (CommandChordMap{{"b", "mod+k"}, {"a", "12"}, {"c", "true"}, {"d", "null"}, {"e", "1.5"}}
             .entries()));
    const CommandShortcutsFile reordered{
        {{"e", "1.5"}, {"d", "null"}, {"c", "true"}, {"a", "12"}, {"b", "mod+k"}}};
    // Two files are equal whatever the order of their members, which is why the check above goes
    // through entries().
    EXPECT_EQ(file, reordered);
    const CommandShortcutsFile single{{{"x", "mod+k"}}};
    EXPECT_EQ(single.toString(), QStringLiteral("CommandShortcutsFile(bindings: {x: mod+k})"));
}

TEST(DefaultCommandShortcutsTest, TheAssetParsesWithoutConflicts)
{
    LogCapture log("mirt.commands");
    const CommandChordMap defaults = DefaultCommandShortcutsLoader::load();
    // The lower bound lets the asset grow, and keeps an empty map from passing the size comparison
    // below as 0 equals 0.
    ASSERT_GE(defaults.size(), 30);
    EXPECT_FALSE(defaults.contains("editor.cmd.inline_formula"));
    EXPECT_EQ(defaults.value("editor.cmd.toggle_command_palette"), QStringLiteral("mod+shift+p"));
    const auto bindings = CommandShortcutBindingsBuilder::build(defaults, {});
    // Equal sizes mean that each default parsed and none lost its chord to another.
    EXPECT_EQ(bindings.activatorToCommandId().size(), defaults.size());
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();

    // A separate capture for the failing loads, made after the first one has been found empty.
    LogCapture missing("mirt.commands");
    EXPECT_TRUE(DefaultCommandShortcutsLoader::load(":/no/such/file.json").isEmpty());
    // Valid JSON that is not an object gives an empty map, as does a missing file.
    EXPECT_TRUE(DefaultCommandShortcutsLoader::parse("[1, 2]").isEmpty());
}

TEST(UserCommandShortcutsRepositoryTest, ReadsWhatThereIsAndWritesIndentedJson)
{
    // No value in before means that no file is written first; no value in keptAside means that no
    // .unreadable file may appear.
    struct Row {
        const char* name;
        std::optional<QByteArray> before;
        CommandChordMap loaded;
        QByteArray after;
        std::optional<QByteArray> keptAside;
    };
    // The written form: two spaces of indent and a newline at the end.
    const QByteArray onlyNew = "{\n  \"app.cmd.open_settings\": \"mod+,\"\n}\n";
    // Blank text and {} count as no overrides and are simply replaced. An array or broken JSON
    // also loads as empty, but its bytes must turn up unchanged in the .unreadable file, so the
    // user's text is not lost to the write. A known member is updated in place, while a new one
    // goes to the end.
    const Row rows[] = {
        {"no file", std::nullopt, {}, onlyNew, std::nullopt},
        {"blank file", QByteArray(" \n "), {}, onlyNew, std::nullopt},
        {"empty object", QByteArray("{}"), {}, onlyNew, std::nullopt},
        {"array", QByteArray("[1, 2]"), {}, onlyNew, QByteArray("[1, 2]")},
        {"broken object",
         QByteArray(R"({"editor.cmd.bold": "mod+b",)"),
         {},
         onlyNew,
         QByteArray(R"({"editor.cmd.bold": "mod+b",)")},
        {"members keep their places",
         QByteArray(R"({"app.cmd.open_settings":"f2","b":"mod+j"})"),
         {{"app.cmd.open_settings", "f2"}, {"b", "mod+j"}},
         "{\n  \"app.cmd.open_settings\": \"mod+,\",\n  \"b\": \"mod+j\"\n}\n",
         std::nullopt},
        {"a new member goes last",
         QByteArray(R"({"b":"mod+j"})"),
         {{"b", "mod+j"}},
         "{\n  \"b\": \"mod+j\",\n  \"app.cmd.open_settings\": \"mod+,\"\n}\n",
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LogCapture quiet("mirt.commands");
        // A root for each row, so no file from an earlier row can be found.
        QTemporaryDir root;
        const UserCommandShortcutsRepository repository([&] { return root.path(); });
        const QString path = repository.filePath();
        EXPECT_EQ(path, root.path() + "/user/user_command_shortcuts.json");
        if (row.before)
            writeAll(path, *row.before);
        // Loaded before the write, because setOverride() changes the file.
        EXPECT_EQ(repository.loadOverrides().entries(), row.loaded.entries());
        repository.setOverride("app.cmd.open_settings", "mod+,");
        EXPECT_EQ(readAll(path), row.after);
        // The fallback is the text readAll() gives for an absent file, so this also proves that
        // nothing was set aside needlessly.
        EXPECT_EQ(readAll(path + ".unreadable"), row.keptAside.value_or("<missing>"));
        if (row.keptAside)
            EXPECT_TRUE(quiet.lines().join('\n').contains(path + ".unreadable"));
    }
}

TEST(UserCommandShortcutsRepositoryTest, RemovingAnAbsentMemberWritesNothing)
{
    QTemporaryDir root;
    const UserCommandShortcutsRepository repository([&] { return root.path(); });
    // With no file yet, removing must not create one.
    repository.removeOverride("x");
    EXPECT_FALSE(QFile::exists(repository.filePath()));
    writeAll(repository.filePath(), R"({"x": "mod+k", "y": "mod+j"})");
    repository.removeOverride("z");
    // The input is on one line, so any rewrite would show as the indented form even with the same
    // members.
    EXPECT_EQ(readAll(repository.filePath()), QByteArray(R"({"x": "mod+k", "y": "mod+j"})"));
    repository.removeOverride("x");
    EXPECT_EQ(readAll(repository.filePath()), QByteArray("{\n  \"y\": \"mod+j\"\n}\n"));
}

TEST(CommandShortcutBindingsNotifierTest, SetUserChordSavesReloadsOrNamesTheHolder)
{
    BindingsFixture fixture({{"editor.cmd.bold", "mod+b"}, {"editor.cmd.link", "mod+k"}});
    auto& notifier = fixture.notifier;
    EXPECT_TRUE(notifier.state().hasValue());
    EXPECT_TRUE(notifier.bindingsOrEmpty().userChords().isEmpty());

    // mod+k belongs to link, so the call returns that id and writes nothing.
    EXPECT_EQ(notifier.setUserChord("mod+k", "editor.cmd.bold"), QStringLiteral("editor.cmd.link"));
    EXPECT_FALSE(QFile::exists(fixture.userFile()));

    int changes = 0;
    QObject::connect(&notifier, &mirt::platform::NotifierBase::changed, [&] {
        ++changes;
        // The loading step of a reload still carries the previous bindings.
        EXPECT_TRUE(notifier.state().hasValue());
    });
    // Bold already holds mod+b by default. Its own chord is no conflict, so it is saved as an
    // override.
    EXPECT_EQ(notifier.setUserChord("mod+b", "editor.cmd.bold"), std::nullopt);
    EXPECT_EQ(notifier.setUserChord("mod+j", "editor.cmd.link"), std::nullopt);
    // Each successful call reloads and signals twice, once for loading and once for the new value:
    // two calls, four changes.
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(notifier.bindingsOrEmpty().commandIdFor(*ChordParser::tryParse("mod+j")),
              QStringLiteral("editor.cmd.link"));
    EXPECT_EQ(notifier.bindingsOrEmpty().displayLabels().value("editor.cmd.link"),
              QStringLiteral("Ctrl+J"));

    // Removing the override brings back the default mod+k for link.
    notifier.clearUserOverride("editor.cmd.link");
    EXPECT_EQ(notifier.bindingsOrEmpty().commandIdFor(*ChordParser::tryParse("mod+k")),
              QStringLiteral("editor.cmd.link"));
    const QByteArray file = readAll(fixture.userFile());
    // A second clear finds no override, so the file must stay as it was.
    notifier.clearUserOverride("editor.cmd.link");
    EXPECT_EQ(readAll(fixture.userFile()), file);
}

TEST(CommandShortcutBindingsNotifierTest, AFailedWriteRaisesAndKeepsTheBindings)
{
    BindingsFixture fixture({{"editor.cmd.bold", "mod+b"}});
    // A file where the folder should be: the folder cannot be made.
    writeAll(fixture.root.path() + "/user", "not a folder");
    LogCapture log("mirt.commands");
    // A copy of the whole state, so a loading or error state left behind by the failed call would
    // also differ.
    const auto before = fixture.notifier.state();
    // The write failure reaches the caller as an exception and is not returned as a conflict,
    // since the return value only names a holder.
    EXPECT_THROW((void)fixture.notifier.setUserChord("mod+j", "editor.cmd.bold"),
                 std::runtime_error);
    EXPECT_EQ(fixture.notifier.state(), before);
    // The failure must leave a log line besides the exception.
    EXPECT_FALSE(log.lines().isEmpty());
}
