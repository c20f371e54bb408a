/*
 * Checks how chord text, key events and labels agree on one chord value. Text such as
 * "mod+shift+p" goes through ChordParser into a ChordActivator, a QKeyEvent is turned either into
 * canonical chord text or straight into an activator, and the display and macOS menu code turn
 * chords into what a user sees. The meaning of "mod" depends on the platform passed in: Command on
 * macOS, Control elsewhere. The tests are tables of rows, and the parser's log output is captured
 * so that a rejected text can be tied to its message.
 */
#include "commands/chord_activator.h"
#include "commands/chord_display.h"
#include "commands/chord_parser.h"
#include "commands/macos_menu_key_equivalent.h"
#include "log_capture.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace mirt::commands;

namespace {

constexpr auto kMac = ChordPlatform::macOS;
constexpr auto kOther = ChordPlatform::other;

// The flags are the resolved modifiers in the order control, shift, alt, meta, with no platform
// mapping. An expectation for "mod" therefore sets meta on macOS and control elsewhere.
ChordActivator chord(Qt::Key key, bool control, bool shift, bool alt, bool meta)
{
    return ChordActivator{LogicalKey::fromQt(key), control, shift, alt, meta};
}

// Comparing strings rather than optionals makes a failed expectation readable, and a rejected
// chord shows as "none".
std::string text(const std::optional<ChordActivator>& activator)
{
    return activator ? activator->debugText().toStdString() : "none";
}

} // namespace

TEST(ChordParserTest, ParsesTheGrammarAndLogsEachFailureOnce)
{
    // An empty logLine means that the parser must stay silent for that row.
    struct Row {
        ChordPlatform platform;
        QString text;
        std::optional<ChordActivator> expected;
        QString logLine;
    };
    // Shared by three rows that differ in case, spacing and modifier order, so these differences
    // must not reach the result.
    const auto pMeta = chord(Qt::Key_P, false, true, false, true);
    // Empty tokens are dropped: "mod++p" equals "mod+p", while "mod+" leaves "mod" as the main key
    // and fails. Blank text is rejected silently, but "+" is logged because it has content and no
    // tokens. Function keys are read as numbers from 1 to 12, so "f01" is F1 while "f0" and "f13"
    // fail. In "hyper+home" both tokens are unknown and the log names "home", so the main key is
    // checked before the modifiers.
    const Row rows[] = {
        {kMac, "Mod + Shift + P", pMeta, {}},
        {kMac, "mod+shift+p", pMeta, {}},
        {kMac, "shift+cmd+P", pMeta, {}},
        {kMac, "mod++p", chord(Qt::Key_P, false, false, false, true), {}},
        {kMac, "p", chord(Qt::Key_P, false, false, false, false), {}},
        {kMac, "ctrl+alt+shift+mod+enter", chord(Qt::Key_Return, true, true, true, true), {}},
        {kMac, "option+control+,", chord(Qt::Key_Comma, true, false, true, false), {}},
        {kMac, "f1", chord(Qt::Key_F1, false, false, false, false), {}},
        {kMac, "F12", chord(Qt::Key_F12, false, false, false, false), {}},
        {kMac, "f01", chord(Qt::Key_F1, false, false, false, false), {}},
        {kMac, "F5 ", chord(Qt::Key_F5, false, false, false, false), {}},
        {kMac, "mod+\\", chord(Qt::Key_Backslash, false, false, false, true), {}},
        {kMac, "alt+`", chord(Qt::Key_QuoteLeft, false, false, true, false), {}},
        {kMac, "shift+delete", chord(Qt::Key_Delete, false, true, false, false), {}},
        {kMac, "", std::nullopt, {}},
        {kMac, "   ", std::nullopt, {}},
        {kMac, "+", std::nullopt, R"(ChordParser: no tokens in "+")"},
        {kMac, "shift", std::nullopt, R"(ChordParser: unknown main key "shift" in "shift")"},
        {kMac, "f0", std::nullopt, R"(ChordParser: unknown main key "f0" in "f0")"},
        {kMac, "f13", std::nullopt, R"(ChordParser: unknown main key "f13" in "f13")"},
        {kMac, "f123", std::nullopt, R"(ChordParser: unknown main key "f123" in "f123")"},
        {kMac, "f 5", std::nullopt, R"(ChordParser: unknown main key "f 5" in "f 5")"},
        {kMac, "mod+", std::nullopt, R"(ChordParser: unknown main key "mod" in "mod+")"},
        {kMac, "mod+hyper+k", std::nullopt,
         R"(ChordParser: unknown modifier "hyper" in "mod+hyper+k")"},
        {kMac, "hyper+home", std::nullopt,
         R"(ChordParser: unknown main key "home" in "hyper+home")"},
        // Elsewhere "mod" is Control, and "meta"/"cmd" the Super key.
        {kOther, "mod+k", chord(Qt::Key_K, true, false, false, false), {}},
        {kOther, "ctrl+k", chord(Qt::Key_K, true, false, false, false), {}},
        {kOther, "meta+k", chord(Qt::Key_K, false, false, false, true), {}},
        {kOther, "cmd+k", chord(Qt::Key_K, false, false, false, true), {}},
        {kOther, "mod+shift+7", chord(Qt::Key_7, true, true, false, false), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        // A new capture for each row, made before the parse, keeps messages of earlier rows out of
        // the comparison.
        LogCapture log("mirt.commands.ChordParser");
        EXPECT_EQ(text(ChordParser::tryParse(row.text, row.platform)), text(row.expected));
        // Comparing the whole list also catches a failure that is logged twice or a message from a
        // successful parse.
        EXPECT_EQ(log.lines(), row.logLine.isEmpty() ? QStringList() : QStringList{row.logLine});
    }
}

TEST(ChordParserTest, RecordsCanonicalTextFromKeyPresses)
{
    // An expected nullopt means that the press can't be recorded as a chord.
    struct Row {
        ChordPlatform platform;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<QString> expected;
    };
    const auto ctrl = Qt::ControlModifier;
    const auto shift = Qt::ShiftModifier;
    const auto alt = Qt::AltModifier;
    const auto meta = Qt::MetaModifier;
    // A shifted symbol is recorded as its base key, so Ctrl+Shift+! becomes "mod+shift+1".
    // Modifiers come out in the fixed order mod, shift, alt. A modifier key pressed by itself
    // joins those already held: Shift pressed under Ctrl gives "mod+shift". Control with Meta is
    // refused on the other platform, while the same Qt flags on macOS give "mod+k".
    const Row rows[] = {
        {kOther, Qt::Key_Exclam, ctrl | shift, "mod+shift+1"},
        {kOther, Qt::Key_Backtab, shift, "shift+tab"},
        {kOther, Qt::Key_Home, ctrl, std::nullopt},
        {kOther, Qt::Key_K, ctrl | meta, std::nullopt},
        {kOther, Qt::Key_K, ctrl | alt | shift, "mod+shift+alt+k"},
        {kOther, Qt::Key_Question, ctrl | shift, "mod+shift+/"},
        {kOther, Qt::Key_Underscore, ctrl | shift, "mod+shift+-"},
        {kOther, Qt::Key_Return, ctrl, "mod+enter"},
        {kOther, Qt::Key_Escape, {}, "escape"},
        {kOther, Qt::Key_F12, {}, "f12"},
        {kOther, Qt::Key_F13, {}, std::nullopt},
        {kOther, Qt::Key_1, Qt::KeypadModifier, std::nullopt},
        {kOther, Qt::Key_Plus, ctrl, std::nullopt},
        {kOther, Qt::Key_Control, ctrl, "mod"},
        {kOther, Qt::Key_Shift, ctrl, "mod+shift"},
        {kOther, Qt::Key_Alt, shift, "shift+alt"},
        {kOther, Qt::Key_Super_L, {}, std::nullopt},
        // Qt on macOS reports Command as Control and Control as Meta.
        {kMac, Qt::Key_K, ctrl | meta, "mod+k"},
        {kMac, Qt::Key_K, meta, "ctrl+k"},
        {kMac, Qt::Key_Alt, shift | alt, "shift+alt"},
        {kMac, Qt::Key_Home, ctrl, std::nullopt},
    };
    for (const Row& row : rows) {
        // The rows have no names, so the trace is built from the key's name and the numeric
        // modifier value.
        SCOPED_TRACE(QKeySequence(row.key).toString().toStdString() + " " +
                     std::to_string(row.modifiers.toInt()));
        const QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers);
        const auto recorded = ChordParser::chordFromKeyDownEvent(event, row.platform);
        EXPECT_EQ(recorded.value_or(QStringLiteral("none")).toStdString(),
                  row.expected.value_or(QStringLiteral("none")).toStdString());
        // A recorded chord with a main key parses back to what the press matches.
        if (recorded && !LogicalKey::isModifierKey(row.key) && row.platform == kOther) {
            // Presses of a bare modifier are left out because text like "mod+shift" has no main
            // key and the parser rejects it.
            EXPECT_EQ(text(ChordParser::tryParse(*recorded, row.platform)),
                      text(ChordActivator::fromKeyEvent(event, row.platform)));
        }
    }
}

TEST(ChordActivatorTest, KeyPressesMatchByKeyAndExactModifiers)
{
    struct Row {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString chord;
    };
    // Keypad and group-switch flags don't take part in matching, so keypad Enter with Ctrl equals
    // "mod+enter". Backtab with Shift is the same chord as "shift+tab", and shifted symbols match
    // their digit.
    const Row rows[] = {
        {Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, "mod+shift+1"},
        {Qt::Key_Ampersand, Qt::ControlModifier | Qt::ShiftModifier, "mod+shift+7"},
        {Qt::Key_Backtab, Qt::ShiftModifier, "shift+tab"},
        {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, "mod+enter"},
        {Qt::Key_Up, Qt::AltModifier | Qt::KeypadModifier, "alt+up"},
        {Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier | Qt::GroupSwitchModifier,
         "mod+shift+p"},
        {Qt::Key_K, Qt::MetaModifier, "meta+k"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.chord.toStdString());
        const QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers);
        EXPECT_EQ(text(ChordActivator::fromKeyEvent(event, kOther)),
                  text(ChordParser::tryParse(row.chord, kOther)));
    }
    // Extra modifiers make another chord.
    const QKeyEvent extra(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    // The press holds Control and Alt, while "mod+p" asks for Control alone. If neither side gave
    // a chord, the two would be equal and this check would fail.
    EXPECT_NE(ChordActivator::fromKeyEvent(extra, kOther), ChordParser::tryParse("mod+p", kOther));
    // Off macOS "mod" and "ctrl" are both Control, so the two texts give equal chords and must
    // hash alike to work as keys in a hash container.
    EXPECT_EQ(qHash(*ChordParser::tryParse("mod+k", kOther)),
              qHash(*ChordParser::tryParse("ctrl+k", kOther)));
}

TEST(ChordDisplayTest, LabelsOnBothPlatforms)
{
    struct Row {
        ChordPlatform platform;
        QString chord;
        QString label;
    };
    // macOS labels use symbols without separators in the order ⇧⌥⌘⌃, whatever the order in the
    // text; other platforms join words with "+". A chord that doesn't parse, such as "mod+shift",
    // comes back unchanged as its own label.
    const Row rows[] = {
        {kMac, "mod+shift+p", "⇧⌘P"},
        {kMac, "ctrl+alt+shift+mod+enter", "⇧⌥⌘⌃↩"},
        {kMac, "space", "Space"},
        {kMac, "mod+shift", "mod+shift"},
        {kMac, "alt+up", "⌥↑"},
        {kMac, "mod+down", "⌘↓"},
        {kMac, "left", "←"},
        {kMac, "right", "→"},
        {kMac, "tab", "Tab"},
        {kMac, "escape", "Esc"},
        {kMac, "mod+backspace", "⌘⌫"},
        {kMac, "delete", "⌦"},
        {kMac, "mod+,", "⌘,"},
        {kMac, "mod+.", "⌘."},
        {kMac, "mod+1", "⌘1"},
        {kMac, "f12", "F12"},
        {kMac, "mod+-", "⌘-"},
        {kMac, "mod+`", "⌘`"},
        {kOther, "mod+shift+p", "Ctrl+Shift+P"},
        {kOther, "mod+,", "Ctrl+,"},
        {kOther, "alt+up", "Alt+Up"},
        {kOther, "f3", "F3"},
        {kOther, "mod+shift+escape", "Ctrl+Shift+Esc"},
        {kOther, "meta+k", "Meta+K"},
        {kOther, "mod+shift", "mod+shift"},
    };
    // Rows such as "mod+shift" make the parser log a rejection. The capture takes those lines, and
    // they aren't checked here.
    LogCapture quiet("mirt.commands.ChordParser");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.chord.toStdString());
        EXPECT_EQ(ChordDisplay::formatChord(row.chord, row.platform).toStdString(),
                  row.label.toStdString());
    }
    // Keys that no chord text names still have labels.
    const struct {
        Qt::Key key;
        QString label;
    } keys[] = {{Qt::Key_Home, "Home"},     {Qt::Key_End, "End"}, {Qt::Key_PageUp, "PgUp"},
                {Qt::Key_PageDown, "PgDn"}, {Qt::Key_F13, "F13"}, {Qt::Key_F24, "F24"}};
    // The parser rejects names like "home" and "f13", so these activators are built from Qt keys
    // and formatted directly, without chord text.
    for (const auto& row : keys) {
        EXPECT_EQ(ChordDisplay::formatActivator(chord(row.key, false, false, false, false), kMac),
                  row.label);
    }
}

TEST(MacosMenuKeyEquivalentTest, KeyAndFlagsInMemberOrder)
{
    struct Row {
        std::optional<QString> chord;
        std::optional<MacosMenuKeyEquivalent> expected;
    };
    // The four flags are positional: command, control, option, shift. "ctrl+alt+shift+K" thus
    // gives false, true, true, true, with the letter lowered to "k". Function and arrow keys are
    // capitalised ("F5", "Up"), whereas named keys such as "enter" stay lower case. A missing,
    // blank or unparsable chord gives no value.
    const Row rows[] = {
        {"mod+,", MacosMenuKeyEquivalent{",", true, false, false, false}},
        {"mod+f5", MacosMenuKeyEquivalent{"F5", true, false, false, false}},
        {"ctrl+alt+shift+K", MacosMenuKeyEquivalent{"k", false, true, true, true}},
        {"mod+1", MacosMenuKeyEquivalent{"1", true, false, false, false}},
        {"mod+.", MacosMenuKeyEquivalent{".", true, false, false, false}},
        {"space", MacosMenuKeyEquivalent{"space", false, false, false, false}},
        {"mod+enter", MacosMenuKeyEquivalent{"enter", true, false, false, false}},
        {"shift+tab", MacosMenuKeyEquivalent{"tab", false, false, false, true}},
        {"escape", MacosMenuKeyEquivalent{"escape", false, false, false, false}},
        {"mod+-", MacosMenuKeyEquivalent{"-", true, false, false, false}},
        {"mod+/", MacosMenuKeyEquivalent{"/", true, false, false, false}},
        {"mod+[", MacosMenuKeyEquivalent{"[", true, false, false, false}},
        {"mod+up", MacosMenuKeyEquivalent{"Up", true, false, false, false}},
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"mod+", std::nullopt},
    };
    LogCapture quiet("mirt.commands.ChordParser");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.chord.value_or("<none>").toStdString());
        const auto result = MacosMenuKeyEquivalent::fromChord(row.chord);
        // This ends the test on a mismatch, because the code below dereferences the expected value
        // whenever a result exists.
        ASSERT_EQ(result.has_value(), row.expected.has_value());
        if (result)
            EXPECT_EQ(result->toJsonText().toStdString(), row.expected->toJsonText().toStdString());
    }
    // The rows above compare two outputs of the same toJsonText, so a renamed or reordered member
    // would pass there. This literal pins the member names and their order.
    EXPECT_EQ(MacosMenuKeyEquivalent::fromChord(QStringLiteral("mod+,"))->toJsonText(),
              QStringLiteral(
                  R"({"key":",","command":true,"control":false,"option":false,"shift":false})"));
}
