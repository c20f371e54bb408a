// What reaches a toast or a card of a failure: the message, never a class name or a stack trace.
#include "platform/readable_error.h"

#include <gtest/gtest.h>

#include <stdexcept>

using mirt::platform::readableError;

// The rows cover wrappers that stand alone, follow other text, are nested or are cut off before
// their closing bracket, and texts that must pass unchanged.
TEST(ReadableError, KeepsTheMessageAndDropsWrappersAndTraces)
{
    // In "cannot write (disk full))" the first closing bracket belongs to the message and the
    // second to the wrapper, so exactly one may go.
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {"CoreCallException(database error: database disk image is malformed)",
         "database error: database disk image is malformed"},
        {"Export failed: CoreCallException(cannot write (disk full))",
         "Export failed: cannot write (disk full)"},
        {"CoreFaultException(CoreCallException(nested))", "nested"},
        {"CoreCallException(cut short", "cut short"},
        {"启动失败 CoreCallException(bad)\n堆栈跟踪: frame one\nframe two", "启动失败 bad"},
        {"Start failed\n#0 0x00007f main\n#1 0x00007f start", "Start failed"},
        {"A plain message (with brackets)", "A plain message (with brackets)"},
        {"MyCoreCallException(x) is not ours: NotACoreCallException(y)",
         "MyCoreCallException(x) is not ours: NotACoreCallException(y)"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // EXPECT_EQ lets the loop go on after a mismatch, and the streamed input tells which row
        // failed.
        EXPECT_EQ(readableError(c.text), c.shown) << c.text.toStdString();
    }
    EXPECT_EQ(readableError(std::runtime_error("CoreCallException(gone)")), "gone");
}
