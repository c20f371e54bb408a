/*
 * Runs the registered test classes one after another under a single QApplication and exits with 1
 * if any of them reported failures.
 */
#include "qtest_registry.h"

#include <QApplication>
#include <QTest>

namespace editor_view_testing {

std::vector<TestFactory>& registeredTests()
{
    // Created on first use, so registrations made during static initialization in other source
    // files find a constructed list.
    static std::vector<TestFactory> tests;
    return tests;
}

} // namespace editor_view_testing

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failures = 0;
    for (const auto& factory : editor_view_testing::registeredTests()) {
        const std::unique_ptr<QObject> test = factory();
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
