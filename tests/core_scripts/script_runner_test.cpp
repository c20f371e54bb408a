// The script runner on its own: results, awaited answers, failures and the watchdog.

#include "scripts/script_runner.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace std::chrono_literals;
using vesko::scripts::ScriptRunner;

namespace {

std::optional<QString> runScript(const QString& script, QStringList* sent = nullptr)
{
    return ScriptRunner::run(
        script,
        [sent](const QString& command) -> std::optional<QString> {
            if (sent)
                *sent << command;
            return QStringLiteral("\"answer\"");
        },
        2s);
}

TEST(ScriptRunner, AwaitsAnswersAndReturnsText)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QStringList sent;
    EXPECT_EQ(runScript(QStringLiteral("const a = await editor.send('getAllText');\n"
                                       "return a + (await Promise.resolve(1));"),
                        &sent),
              std::optional<QString>(QStringLiteral("answer1")));
    EXPECT_EQ(sent, QStringList{QStringLiteral(R"({"type":"getAllText","params":{}})")});
    EXPECT_EQ(runScript(QStringLiteral("const x = 1;")), std::nullopt);
    try {
        (void)ScriptRunner::run(QStringLiteral("for (;;) {}"), {}, 300ms);
        FAIL() << "expected the watchdog";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "script stopped after 0.3 seconds");
    }
}

} // namespace
