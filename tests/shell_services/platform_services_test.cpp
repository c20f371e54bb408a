/*
 * Drives small shell services against a live Qt event loop: waiting for the desktop window, the
 * keyboard start-up step, a warm share, and the debug log's line format. Tasks are passed to
 * runTask, which spins a local event loop, so a timer posted beforehand fires while the task
 * waits. Services reached through instance() are shared by the whole process, so the window test
 * resets its service before and after use.
 */
#include "shell/desktop_window_service.h"
#include "shell/external_keyboard_service.h"
#include "shell/remote_debug_log.h"
#include "shell/share_intent_note_handler.h"
#include "shell/startup.h"
#include "task_runner.h"

#include <QSignalSpy>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

using namespace mirt::shell;
using mirt::testing::runTask;

namespace {

QCoro::Task<void> awaitReady(bool* done)
{
    co_await DesktopWindowService::instance().whenReady();
    *done = true;
}

TEST(DesktopWindowServiceTest, WaitersCompleteWhenTheWindowBecomesReady)
{
    DesktopWindowService& service = DesktopWindowService::instance();
    service.resetForTesting();

    bool early = false;
    // A QCoro task runs eagerly up to its first suspension, so `early` still being false proves
    // that whenReady really suspended.
    QCoro::Task<void> waiting = awaitReady(&early);
    EXPECT_FALSE(early);
    // The zero timer holds bootstrap back until runTask spins the loop, when the waiter is already
    // suspended.
    QTimer::singleShot(0, [&service] { (void)service.bootstrap(); });
    runTask(std::move(waiting));
    EXPECT_TRUE(early);
    EXPECT_TRUE(service.isReady());

    // Already ready: completes at once, and a second bootstrap changes nothing.
    bool late = false;
    QCoro::Task<void> immediate = awaitReady(&late);
    EXPECT_TRUE(late);
    runTask(service.bootstrap());
    EXPECT_TRUE(service.isReady());
    service.resetForTesting();
}

TEST(ExternalKeyboardServiceTest, StartUpInitialisesItAndAKeyboardStaysPresent)
{
    ExternalKeyboardService& service = ExternalKeyboardService::instance();
    QSignalSpy changes(&service, &ExternalKeyboardService::isConnectedChanged);
    EXPECT_TRUE(service.isConnected());
    runTask(StartupSteps::standard().externalKeyboardInit());
    EXPECT_TRUE(service.isInitialised());
    EXPECT_TRUE(service.isConnected());
    EXPECT_EQ(changes.count(), 0);
}

TEST(ShareIntentNoteHandlerTest, AWarmShareCompletesAtOnce)
{
    ShareIntentNoteHandler handler;
    // Done before any event is processed: nothing is ever waited for.
    QCoro::Task<void> share = handler.handleWarmShare({QStringLiteral("/tmp/a.md")}, 800);
    EXPECT_TRUE(share.isReady());
    EXPECT_NO_THROW(runTask(std::move(share)));
}

TEST(RemoteDebugLogTest, LinesCarryTheTagInBrackets)
{
    EXPECT_EQ(RemoteDebugLog::formatLine(QStringLiteral("opened"), QStringLiteral("Modal")),
              QStringLiteral("[Modal] opened"));
}

TEST(RemoteDebugLogTest, KeyboardInsetsDescribeTheWindow)
{
    QWidget window;
    window.resize(800, 600);
    auto* child = new QWidget(&window);
    // The message is asked for through the child, yet the expected 800x600 is the size of its
    // top-level window.
    const QString line = RemoteDebugLog::formatLine(RemoteDebugLog::keyboardInsetsMessage(child, 3),
                                                    QStringLiteral("Sheet"));
    EXPECT_EQ(line,
              QStringLiteral(
                  "[Sheet]  build #3 viewInsets.bottom=0.0 size=(800x600) padding.bottom=0.0"));
}

} // namespace
