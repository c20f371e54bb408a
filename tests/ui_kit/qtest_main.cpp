/*
 * Runs each registered Qt Test class in turn under one QApplication and exits with 1 if any
 * reports a failure.
 */
#include "qtest_registry.h"

#include <QApplication>
#include <QTest>

namespace mirt::testing {

std::vector<TestFactory>& registeredTests()
{
    // Built on first call, so registrations made during static initialisation find it ready.
    static std::vector<TestFactory> tests;
    return tests;
}

} // namespace mirt::testing

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failures = 0;
    for (const auto& factory : mirt::testing::registeredTests()) {
        const std::unique_ptr<QObject> test = factory();
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
