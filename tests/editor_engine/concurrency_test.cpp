/*
 * Edits a large document while find and fold workers are reading earlier values of it, then waits
 * for both to settle. Their final results must match a search and an analysis run directly on the
 * final lines, so an answer kept from an outdated value would fail the comparison.
 */
#include "editor_engine/model/code_chunk_controller.h"
#include "editor_engine/model/code_find_controller_impl.h"
#include "editor_engine/model/code_find_search.h"
#include "editor_engine/model/code_line_editing_controller_impl.h"
#include "editor_engine/model/default_code_chunk_analyzer.h"
#include "event_loop.h"
#include "test_printers.h"
#include "typing.h"

#include <gtest/gtest.h>

using namespace mirt::engine;

namespace {

// A block has four lines, two needles and one brace pair spanning lines, so 800 blocks give 3200
// lines with work for both workers.
QString sourceText(int blocks)
{
    QStringList lines;
    for (int i = 0; i < blocks; ++i) {
        lines.append(u"function f%1(a, b) {"_qs.arg(i));
        lines.append(u"  const needle = [a, b];"_qs);
        lines.append(u"  return needle;"_qs);
        lines.append(u"}"_qs);
    }
    return lines.join(u'\n');
}

// The find and fold workers read copies of the values while the controller keeps building new
// ones that share their segments; run under ThreadSanitizer this shows the sharing is clean.
TEST(ConcurrencyTest, WorkersReadValuesWhileTheControllerBuildsTheNext)
{
    CodeLineEditingControllerImpl editing;
    editing.setText(sourceText(800));
    CodeFindControllerImpl find(editing);
    CodeChunkController chunks(editing);
    find.setValue(CodeFindValue{});
    find.findInputController().setText(u"needle"_qs);

    for (int step = 0; step < 300; ++step) {
        // Steps of 37 lines spread the edits over many segments. The remainder uses the current
        // length, because the edits change it and the line must exist.
        const int line = (step * 37) % editing.codeLines().length();
        editing.setSelection(CodeLineSelection::fromPosition({line, 2}));
        switch (step % 5) {
        case 0:
            typeText(editing, u"x"_qs);
            break;
        case 1:
            editing.applyNewLine();
            break;
        case 2:
            editing.deleteBackward();
            break;
        case 3:
            editing.replaceSelection(u"{\nneedle\n}"_qs);
            break;
        default:
            editing.undo();
            break;
        }
        // Events run only on one step in seven, so several edits can pass before an answer is
        // delivered.
        if (step % 7 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(
        waitFor([&] { return !find.isSearchPending() && !chunks.isAnalysisPending(); }, 30000));

    const CodeLines current = editing.codeLines();
    // The selection is passed in flat line numbers.
    const auto expected =
        CodeFindSearch::run(current, editing.unfoldLineSelection(), {u"needle"_qs});
    ASSERT_TRUE(find.value()->result.has_value());
    EXPECT_EQ(find.value()->result->matches, expected->matches);
    EXPECT_EQ(chunks.value(), DefaultCodeChunkAnalyzer().run(current));
}

} // namespace
