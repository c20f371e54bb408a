// The footnote and task tools at the caret, on the note editor's real controller, offscreen.

#include "editor_tools/footnote_context_manager.h"
#include "editor_tools/task_manager.h"
#include "editor_tools_fixture.h"

#include <gtest/gtest.h>

namespace mirt::editor_tools {
namespace {

using commands::FootnoteContextKind;
using commands::FootnoteContextState;
using core_bridge::AstTag;
using core_bridge::MdNodeType;
using testing::EditorToolsFixture;

// A node over the first occurrence of `needle` in `text`.
AstTag node(MdNodeType kind, const QString& text, const QString& needle)
{
    // The needle must occur in the text: indexOf() gives -1 otherwise, and the node would start
    // there. The end is exclusive, so "[^a]" in "see[^a] x" becomes 3 to 7.
    const auto at = int32_t(text.indexOf(needle));
    return {kind, std::nullopt, at, at + int32_t(needle.size())};
}

// Covers the whole text and carries no footnote, so it serves as the outer node that a lookup has
// to pass over.
AstTag paragraph(const QString& text)
{
    return {MdNodeType::paragraph, std::nullopt, 0, int32_t(text.size())};
}

TEST(FootnoteContextTest, ResolveReadsTheFirstFootnoteNode)
{
    // An empty expected state means that no footnote action is offered. A definition counts only
    // at the start of its line, so one leading blank turns "go to" into "add". A reference node
    // must span exactly its bracketed label: "[^a] x" yields nothing.
    const struct {
        const char* name;
        const char* text;
        MdNodeType kind;
        const char* nodeText;
        FootnoteContextState expected;
    } cases[] = {
        {"reference with definition",
         "see[^a] x\n[^a]:  word",
         MdNodeType::footnoteReference,
         "[^a]",
         {FootnoteContextKind::gotoDefinition, u"a"_qs}},
        {"reference without definition",
         "see[^a] x",
         MdNodeType::footnoteReference,
         "[^a]",
         {FootnoteContextKind::addDefinition, u"a"_qs}},
        {"indented definition is none",
         "see[^a] x\n [^a]: w",
         MdNodeType::footnoteReference,
         "[^a]",
         {FootnoteContextKind::addDefinition, u"a"_qs}},
        {"a.b is not axb",
         "see[^axb] x\n[^a.b]: w",
         MdNodeType::footnoteReference,
         "[^axb]",
         {FootnoteContextKind::addDefinition, u"axb"_qs}},
        {"definition with later reference",
         "[^b]: note\n\ntext[^b]",
         MdNodeType::footnoteDefinition,
         "[^b]: note",
         {FootnoteContextKind::gotoReference, u"b"_qs}},
        {"definition without reference",
         "[^b]: note",
         MdNodeType::footnoteDefinition,
         "[^b]: note",
         {}},
        {"reference span with more text", "see[^a] x", MdNodeType::footnoteReference, "[^a] x", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf8(c.text);
        EditorToolsFixture fx(text);
        FootnoteContextManager footnotes(fx.adapter);
        // The tags run from the inner node to the outer one, with the footnote before the
        // paragraph around it.
        const QList<AstTag> tags{node(c.kind, text, QString::fromUtf8(c.nodeText)),
                                 paragraph(text)};
        EXPECT_EQ(footnotes.resolve(tags), c.expected);
    }
    // The text form carries the type name in front of the value.
    EXPECT_EQ(toString(FootnoteContextKind::gotoReference),
              u"FootnoteContextKind.gotoReference"_qs);
}

TEST(FootnoteContextTest, TheFirstAncestorDecidesAndEmptyListsAnswerNone)
{
    // A reference to r stands inside the definition of d, so both nodes apply at the same caret.
    // The first line is 13 characters long, which is the definition's span, and d is referenced
    // again on the last line.
    const QString text = u"[^d]: see[^r]\n\n[^r]: x\n[^d]"_qs;
    EditorToolsFixture fx(text);
    FootnoteContextManager footnotes(fx.adapter);
    const AstTag reference = node(MdNodeType::footnoteReference, text, u"[^r]"_qs);
    const AstTag definition{MdNodeType::footnoteDefinition, std::nullopt, 0, 13};
    // With the same two nodes only the order decides: the reference first leads to the definition
    // of r, the definition first to the later reference of d.
    EXPECT_EQ(footnotes.resolve({reference, definition}).kind, FootnoteContextKind::gotoDefinition);
    EXPECT_EQ(footnotes.resolve({definition, reference}).kind, FootnoteContextKind::gotoReference);
    // An empty list is a normal input: the state is the default one, the moves return false and no
    // template is built.
    EXPECT_EQ(footnotes.resolve({}), FootnoteContextState{});
    EXPECT_FALSE(footnotes.gotoDefinition({}));
    EXPECT_FALSE(footnotes.gotoReference({}));
    EXPECT_EQ(footnotes.buildAddDefinitionTemplateSource({}), std::nullopt);
    EXPECT_FALSE(footnotes.jumpToDefinitionLabel({}));
}

TEST(FootnoteContextTest, MovesLandOnTheDefinitionTextAndTheLaterReference)
{
    const QString text = u"[^a]: def\n\nsee[^a] x\n[^c]:  \tword\n\nuse[^c]"_qs;
    EditorToolsFixture fx(text);
    FootnoteContextManager footnotes(fx.adapter);

    // Spaces and tabs after the colon are skipped.
    const AstTag toC{MdNodeType::footnoteReference, std::nullopt,
                     int32_t(text.lastIndexOf(u"[^c]")), int32_t(text.lastIndexOf(u"[^c]") + 4)};
    // The definition of c stands before this reference, so the search for it must cover the text
    // ahead of the caret as well. The caret goes to 29, past two blanks and a tab after the colon.
    EXPECT_TRUE(footnotes.gotoDefinition({toC}));
    EXPECT_EQ(fx.selection(), engine::TextSelection::collapsed(int(text.indexOf(u"word"))));

    // From the definition: its own bracketed label is followed by ":" and never chosen.
    const AstTag definitionA{MdNodeType::footnoteDefinition, std::nullopt, 0, 9};
    EXPECT_TRUE(footnotes.gotoReference({definitionA}));
    // Adding 3 steps over "see", so the reference runs from 14 to 18. The move selects the whole
    // label with its brackets, while the move to a definition leaves just a caret.
    const int reference = int(text.indexOf(u"see[^a]")) + 3;
    EXPECT_EQ(fx.selection(), (engine::TextSelection{reference, reference + 4}));
    EXPECT_FALSE(footnotes.gotoReference({toC})); // a reference offers no reference move
}

TEST(FootnoteContextTest, DefinitionLabelsReadOnlyTheFirstLineAndTheFirst256Units)
{
    // With 300 characters in the label the closing bracket lies beyond the first 256 units that
    // are read, so no label is found.
    const QString longLabel(300, u'x');
    const QString text = u"[^"_qs + longLabel + u"]: w\n"_qs;
    EXPECT_EQ(FootnoteContextManager::labelFromDefinitionSpan(text, 0, int(text.size())),
              std::nullopt);
    // The line break comes before the closing bracket, so the first line alone holds no complete
    // label.
    const QString split = u"[^a\nb]: w"_qs;
    EXPECT_EQ(FootnoteContextManager::labelFromDefinitionSpan(split, 0, int(split.size())),
              std::nullopt);
    // A range that sticks out at both ends is cut to the text, here 0 to 8, and still gives the
    // label. A reversed range such as 4 to 2 gives none.
    EXPECT_EQ(FootnoteContextManager::labelFromDefinitionSpan(u"[^ok]: w"_qs, -5, 99), u"ok"_qs);
    EXPECT_EQ(FootnoteContextManager::labelFromDefinitionSpan(u"[^ok]: w"_qs, 4, 2), std::nullopt);
    EXPECT_EQ(FootnoteContextManager::safeSlice(u"abc"_qs, -1, 2), u"ab"_qs);
    // The "+" in the label is matched as a plain character. The first "[^a+]" is a definition
    // because a colon follows it, so the reference is found at 9.
    EXPECT_EQ(FootnoteContextManager::findReferenceStart(u"[^a+]: x [^a+]"_qs, u"a+"_qs), 9);
    EXPECT_EQ(FootnoteContextManager::findDefinitionStart(u"x\n[^a+]: y"_qs, u"a+"_qs), 2);
}

TEST(FootnoteContextTest, AddDefinitionTemplateLeavesOneBlankLine)
{
    // The template brings only the line breaks that are lacking: two after "see[^a]", one when the
    // text already ends in a break, none when it ends in two. The three results are therefore
    // identical.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"see[^a]", "see[^a]\n\n[^a]: ${1}"},
        {"see[^a]\n", "see[^a]\n\n[^a]: ${1}"},
        {"see[^a]\n\n", "see[^a]\n\n[^a]: ${1}"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EditorToolsFixture fx(text);
        FootnoteContextManager footnotes(fx.adapter);
        const QList<AstTag> tags{node(MdNodeType::footnoteReference, text, u"[^a]"_qs)};
        const std::optional<QString> source = footnotes.buildAddDefinitionTemplateSource(tags);
        // ASSERT stops the test here, because the next check dereferences the optional.
        ASSERT_TRUE(source.has_value());
        // The source holds just the part to append, so it is joined to the text before comparing.
        // "${1}" is still in it as a placeholder.
        EXPECT_EQ(text + *source, QString::fromUtf8(c.expected)) << c.text;
        // Building the source has not changed the document, so its end is still the length of the
        // original text.
        footnotes.moveSelectionToDocumentEnd();
        EXPECT_EQ(fx.selection(), engine::TextSelection::collapsed(int(text.size())));
    }
    EXPECT_EQ(FootnoteContextManager::definitionPrefix({}), QString());
    // With a definition present there is nothing to add.
    const QString defined = u"see[^a]\n[^a]: x"_qs;
    EditorToolsFixture fx(defined);
    FootnoteContextManager footnotes(fx.adapter);
    EXPECT_EQ(footnotes.buildAddDefinitionTemplateSource(
                  {node(MdNodeType::footnoteReference, defined, u"[^a]"_qs)}),
              std::nullopt);
}

// The range comes from the text and the checked state from the argument, so the two can be set
// apart. Without a value the tag gets no meta at all.
AstTag taskMarker(const QString& text, std::optional<bool> checked)
{
    AstTag tag =
        node(MdNodeType::taskListMarker, text, text.contains(u"[x]") ? u"[x]"_qs : u"[ ]"_qs);
    if (checked)
        tag.meta = core_bridge::TagMeta{std::nullopt, core_bridge::TaskMeta{*checked}};
    return tag;
}

TEST(TaskManagerTest, StateComesFromTheFirstTaskMarker)
{
    const QString text = u"- [x] done"_qs;
    EditorToolsFixture fx(text);
    TaskManager tasks(fx.adapter);
    const AstTag listItem{MdNodeType::listItem, std::nullopt, 0, 10};
    // The list item is skipped and the marker behind it decides.
    EXPECT_EQ(tasks.calculateTaskState({listItem, taskMarker(text, true)}),
              (commands::TaskState{true, true}));
    // The text shows "[x]", yet the state is unknown without meta: it is read from the tag and not
    // from the characters.
    EXPECT_EQ(tasks.calculateTaskState({taskMarker(text, std::nullopt)}),
              (commands::TaskState{true, std::nullopt}));
    // Meta that is present but has no task part must be treated like missing meta, not read as
    // unchecked.
    AstTag metaWithoutTask = taskMarker(text, std::nullopt);
    metaWithoutTask.meta = core_bridge::TagMeta{};
    EXPECT_EQ(tasks.calculateTaskState({metaWithoutTask}),
              (commands::TaskState{true, std::nullopt}));
    // A plain list item is no task, which differs from a task whose state is unknown: the first
    // field is false here.
    EXPECT_EQ(tasks.calculateTaskState({listItem}), (commands::TaskState{false, std::nullopt}));
    EXPECT_EQ(tasks.calculateTaskState({}), (commands::TaskState{false, std::nullopt}));
}

TEST(TaskManagerTest, ToggleWritesTheMarkerInOneUndoStepAndKeepsTheCaret)
{
    // The checked column is the state asked for; the tag passed in is given the opposite one, as
    // the state before the toggle.
    const struct {
        const char* text;
        bool checked;
        const char* expected;
    } cases[] = {
        {"- [ ] buy milk", true, "- [x] buy milk"},
        {"- [x] buy milk", false, "- [ ] buy milk"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EditorToolsFixture fx(text);
        TaskManager tasks(fx.adapter);
        fx.caret(int(text.size()));
        tasks.toggleTaskListMarker({taskMarker(text, !c.checked)}, c.checked);
        EXPECT_EQ(fx.text(), QString::fromUtf8(c.expected));
        // "[ ]" and "[x]" have the same length, so a caret at the end, 14 in both cases, stays
        // valid and must not move to the marker.
        EXPECT_EQ(fx.selection(), engine::TextSelection::collapsed(int(text.size())));
        // One undo restores the text completely, so the marker was not written as several separate
        // edits.
        fx.controller.undo();
        EXPECT_EQ(fx.text(), text);
    }
}

TEST(TaskManagerTest, NothingToToggleChangesNothing)
{
    const QString text = u"- [ ] a"_qs;
    EditorToolsFixture fx(text);
    TaskManager tasks(fx.adapter);
    // Three inputs that must be ignored: no tags, a list item without a marker, and a marker whose
    // end lies before its start.
    tasks.toggleTaskListMarker({}, true);
    tasks.toggleTaskListMarker({AstTag{MdNodeType::listItem, std::nullopt, 0, 7}}, true);
    tasks.toggleTaskListMarker({AstTag{MdNodeType::taskListMarker, std::nullopt, 5, 2}}, true);
    EXPECT_EQ(fx.text(), text);
    // Checking the text alone would miss an edit that changes nothing but still leaves an undo
    // step behind.
    EXPECT_FALSE(fx.controller.canUndo());

    EditorToolsFixture empty(u""_qs);
    TaskManager emptyTasks(empty.adapter);
    // The range 0 to 3 lies outside an empty document, as an outdated tag would, and nothing may
    // be written for it.
    emptyTasks.toggleTaskListMarker({AstTag{MdNodeType::taskListMarker, std::nullopt, 0, 3}}, true);
    EXPECT_EQ(empty.text(), QString());
}

} // namespace
} // namespace mirt::editor_tools
