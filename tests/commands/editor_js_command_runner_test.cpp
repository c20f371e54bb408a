// The script runner: result words, the failure toast in both languages, and an editor that
// went away during the run.

#include "../core_bridge/await_task.h"
#include "commands/editor_js_command_runner.h"
#include "core_bridge/core_lib_api.h"
#include "platform/localized_text.h"
#include "ui_kit/app_snack_bar.h"
#include "vesko/wire/errors.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

using mirt::commands::EditorJsCommandRunner;
using mirt::testing::await;

namespace {

// Answers every run with a fixed result or failure.
class ScriptedCore final : public mirt::core_bridge::CoreLibApi {
public:
    QCoro::Task<std::optional<QString>> runCommand(QString script,
                                                   mirt::core_bridge::TextCommandCallback) override
    {
        scripts << script;
        // Checked before result, so a set failure wins. The throw happens inside a coroutine: the
        // task carries it, and it comes out where the task is awaited, not at the call.
        if (failure)
            std::rethrow_exception(failure);
        co_return result;
    }

    std::optional<QString> result;
    std::exception_ptr failure;
    QStringList scripts;
};

struct RunnerFixture {
    ScriptedCore core;
    QWidget window;
    int findOpened = 0;

    RunnerFixture() { window.resize(600, 400); }

    // The runner lives for this one call, so await has to see the task finished before it returns.
    // An empty mounted does not hold back the toast, as the failure test shows.
    void run(std::function<bool()> mounted = {})
    {
        EditorJsCommandRunner runner(EditorJsCommandRunner::Inputs{
            .core = core, .textCommand = {}, .onOpenFindReplace = [this] { ++findOpened; }});
        await(runner.run(QPointer<QWidget>(&window), std::move(mounted), QStringLiteral("s")));
    }
};

struct ResultRow {
    std::optional<QString> result;
    int findOpened;
};

// Apart from letter case the word must match as a whole: "find replace" with a space opens
// nothing, and neither does a run without a result.
TEST(EditorJsCommandRunner, ResultWordsInAnyCaseOnlyFindReplaceActs)
{
    for (const ResultRow& row : {ResultRow{u"FIND_REPLACE"_qs, 1}, ResultRow{u"find_replace"_qs, 1},
                                 ResultRow{u"keyboard"_qs, 0}, ResultRow{u"find replace"_qs, 0},
                                 ResultRow{std::nullopt, 0}}) {
        // A new fixture for each row, so the count starts at 0 and no toast is left over from the
        // row before.
        RunnerFixture f;
        f.core.result = row.result;
        f.run();
        EXPECT_EQ(f.findOpened, row.findOpened) << row.result.value_or(u"<none>"_qs).toStdString();
        EXPECT_EQ(mirt::ui_kit::AppSnackBar::current(&f.window), nullptr);
    }
}

TEST(EditorJsCommandRunner, CoreFailureShowsTheToastInTheInterfaceLanguage)
{
    auto& localization = mirt::platform::ActiveLocalization::instance();
    // The localization instance is shared across the process, so the kind found here is put back
    // after the loop.
    const auto before = localization.kind();
    for (const auto& [kind, expected] :
         {std::pair{mirt::platform::LocalizationKind::En,
                    u"Command execution failed: Error(boom)"_qs},
          std::pair{mirt::platform::LocalizationKind::ZhCn, u"命令执行失败: Error(boom)"_qs}}) {
        localization.setKind(kind);
        RunnerFixture f;
        // This exception type is shown with its text wrapped, as Error(boom), while the
        // runtime_error at the end of the test is shown as the bare word plain.
        f.core.failure = std::make_exception_ptr(vesko::wire::CoreCallException(u"boom"_qs));
        f.run();
        const auto* bar = mirt::ui_kit::AppSnackBar::current(&f.window);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->text(), expected);
        EXPECT_EQ(bar->tint(), mirt::ui_kit::AppSnackBar::Tint::error);
    }
    localization.setKind(before);
    EXPECT_EQ(EditorJsCommandRunner::kFailureToastDuration, std::chrono::milliseconds(8000));
    // Any other failure shows its own text form.
    EXPECT_EQ(EditorJsCommandRunner::failureText(
                  std::make_exception_ptr(std::runtime_error("plain")), false),
              u"Command execution failed: plain"_qs);
}

// The window itself still exists in both runs, so the missing toast and the unopened find panel
// come from mounted answering false.
TEST(EditorJsCommandRunner, EditorGoneDuringTheRunGetsNoToastAndNoFind)
{
    RunnerFixture f;
    f.core.failure = std::make_exception_ptr(vesko::wire::CoreCallException(u"boom"_qs));
    f.run([] { return false; });
    EXPECT_EQ(mirt::ui_kit::AppSnackBar::current(&f.window), nullptr);
    // The failure has to be cleared, because ScriptedCore would throw it before it looked at
    // result.
    f.core.failure = nullptr;
    f.core.result = u"find_replace"_qs;
    f.run([] { return false; });
    EXPECT_EQ(f.findOpened, 0);
}

} // namespace
