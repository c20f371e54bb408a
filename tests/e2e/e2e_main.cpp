// The smoke suite's program. Without arguments it runs every scenario; "<Scenario> [Qt Test
// options]" runs one; "--stage <name> [arguments]" is a child run of the real program.
#include "e2e_driver.h"
#include "e2e_scenarios.h"
#include "e2e_stage.h"
#include "shell/app_engine_view.h"

#include <QApplication>
#include <QTest>
#include <cstdio>

std::map<QString, E2eScenarioFactory>& e2eScenarios()
{
    static std::map<QString, E2eScenarioFactory> scenarios;
    return scenarios;
}

namespace {

int runStage(int argc, char** argv)
{
    mirt::shell::AppEngineView::prepareProcess();
    QApplication app(argc, argv);
    // As the executable names itself: settings and data folders follow these names.
    QApplication::setApplicationName(QStringLiteral("MirtNote"));
    QApplication::setApplicationDisplayName(QStringLiteral("Mirt Note"));

    const QStringList args = QApplication::arguments();
    const QString name = args.value(2);
    const auto stage = e2eStages().find(name);
    if (stage == e2eStages().end()) {
        std::fprintf(stderr, "E2E-FAIL unknown stage %s\n", qPrintable(name));
        return 2;
    }
    E2eDriver driver(name, E2eVariant::fromEnvironment(), args.mid(3));
    try {
        stage->second(driver);
        driver.close();
    } catch (const std::exception& failure) {
        driver.shot(QStringLiteral("failure"));
        std::printf("E2E-FAIL %s: %s\n", qPrintable(name), failure.what());
        std::fflush(stdout);
        return 1;
    }
    std::printf("E2E-PASS %s\n", qPrintable(name));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--stage") == 0)
        return runStage(argc, argv);

    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    const QString only =
        args.size() > 1 && !args[1].startsWith(QLatin1Char('-')) ? args[1] : QString();
    if (!only.isEmpty())
        args.removeAt(1);
    int status = 0;
    for (const auto& [name, factory] : e2eScenarios()) {
        if (!only.isEmpty() && name != only)
            continue;
        const std::unique_ptr<QObject> scenario = factory();
        status |= QTest::qExec(scenario.get(), args);
    }
    return status;
}
