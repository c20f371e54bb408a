// The script runner on its own: results, awaited answers, failures and the watchdog.

#include "scripts/script_runner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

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

// A `send` that never answers until it is let go: either by the runner giving up on it, or
// only by the test once it is over.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    bool entered = false;
    bool left = false;

    void letGo()
    {
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

struct BlockedSendCase {
    const char* name;
    bool abandonLetsGo;
    std::chrono::milliseconds grace;
};

// Cases print as their names, which keeps CTest's test names short.
inline void PrintTo(const BlockedSendCase& c, std::ostream* os) { *os << c.name; }

class ScriptBlockedInSend : public testing::TestWithParam<BlockedSendCase> {};

TEST_P(ScriptBlockedInSend, IsStoppedWithinTheLimitAndItsGrace)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    const BlockedSendCase& c = GetParam();
    auto gate = std::make_shared<Gate>();
    const auto send = [gate](const QString&) -> std::optional<QString> {
        std::unique_lock lock(gate->mutex);
        gate->entered = true;
        gate->opened.wait(lock, [&] { return gate->open; });
        gate->left = true;
        throw std::runtime_error("no answer");
    };
    std::function<void()> abandon;
    if (c.abandonLetsGo)
        abandon = [gate] { gate->letGo(); };

    QElapsedTimer elapsed;
    elapsed.start();
    try {
        (void)ScriptRunner::run(QStringLiteral("await editor.send('getAllText'); return 'no';"),
                                send, 200ms, abandon, c.grace);
        FAIL() << "expected the watchdog";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "script stopped after 0.2 seconds: the editor did not answer");
    }
    // Either way the caller is answered well before the long grace would have passed.
    EXPECT_LT(elapsed.elapsed(), 3000);
    {
        const std::lock_guard lock(gate->mutex);
        EXPECT_TRUE(gate->entered);
        // Given up on, the send returned; ignored, it is still waiting.
        EXPECT_EQ(gate->left, c.abandonLetsGo);
    }
    gate->letGo();
    for (int i = 0; i < 200; ++i) {
        {
            const std::lock_guard lock(gate->mutex);
            if (gate->left)
                break;
        }
        std::this_thread::sleep_for(10ms);
    }
    // A later run is not held up by the thread left behind.
    EXPECT_EQ(ScriptRunner::run(QStringLiteral("return 1;"), {}, 2s),
              std::optional<QString>(QStringLiteral("1")));
}

INSTANTIATE_TEST_SUITE_P(Runs, ScriptBlockedInSend,
                         testing::Values(BlockedSendCase{"abandoned_send_returns", true, 10s},
                                         BlockedSendCase{"send_that_never_returns", false, 300ms}),
                         [](const testing::TestParamInfo<BlockedSendCase>& info) {
                             return info.param.name;
                         });

} // namespace
