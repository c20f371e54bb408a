#include <QApplication>
#include <gtest/gtest.h>

// The services under test post to the event loop and run work on Qt's thread pool, so the
// tests run inside an application object (widgets included).
int main(int argc, char** argv)
{
    // CTest lists the tests by running the program outside the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
