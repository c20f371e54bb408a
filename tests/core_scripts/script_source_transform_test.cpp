// The await rewrite: each `await X` becomes `(yield X)` with X the unary operand, whatever
// follows it; strings, templates and comments stay as they are.

#include "scripts/script_source_transform.h"

#include <gtest/gtest.h>

using vesko::scripts::ScriptSourceTransform;

namespace {

struct RewriteRow {
    const char* source;
    const char* expected;
};

class ScriptSourceTransformRows : public ::testing::TestWithParam<RewriteRow> {};

TEST_P(ScriptSourceTransformRows, Rewrites)
{
    // The comparison is exact, so blanks in the expected text count too.
    EXPECT_EQ(ScriptSourceTransform::rewriteAwait(QString::fromUtf8(GetParam().source)).toStdString(),
              GetParam().expected);
}

// The expected text has two blanks after `yield`: the blank that followed `await` is kept behind
// the one the rewrite brings. Member access, calls, indexing and tagged templates stay inside the
// parentheses, while a binary operator ends the operand, so `await a + 1` closes right after `a`.
// An `await` inside a template's `${}` is left alone, as is one that is a property name or part of
// a longer word.
INSTANTIATE_TEST_SUITE_P(
    Rows, ScriptSourceTransformRows,
    ::testing::Values(
        RewriteRow{"const a = await editor.send('x', {});", "const a = (yield  editor.send('x', {}));"},
        RewriteRow{"await a + 1", "(yield  a) + 1"},
        RewriteRow{"await a.b?.c[0](1)`t`.d * 2", "(yield  a.b?.c[0](1)`t`.d) * 2"},
        RewriteRow{"await await p", "(yield  (yield  p))"},
        RewriteRow{"f(await g(), await h)", "f((yield  g()), (yield  h))"},
        RewriteRow{"await new Promise(r => r(1)).then(x)", "(yield  new Promise(r => r(1)).then(x))"},
        RewriteRow{"'await x' + \"await\" + `await ${y}` // await z", "'await x' + \"await\" + `await ${y}` // await z"},
        RewriteRow{"/* await */ awaited.await + x.await", "/* await */ awaited.await + x.await"},
        RewriteRow{"await (a, b) || c", "(yield  (a, b)) || c"},
        RewriteRow{"await -x", "(yield  -x)"}));

} // namespace
