// The scene graph the web views draw through: software unless the environment chose one.

#include "preview/web_engine_compositing.h"

#include <QtGlobal>
#include <gtest/gtest.h>

using mirt::preview::WebEngineCompositing;

TEST(WebEngineCompositing, SoftwareUnlessChosen)
{
    const bool wasSet = qEnvironmentVariableIsSet("QT_QUICK_BACKEND");
    const QByteArray saved = qgetenv("QT_QUICK_BACKEND");
    const struct {
        const char* given; // nullptr: unset
        const char* chosen;
    } cases[] = {{nullptr, "software"}, {"", "software"}, {"opengl", "opengl"}, {"rhi", "rhi"}};
    for (const auto& c : cases) {
        if (c.given == nullptr)
            qunsetenv("QT_QUICK_BACKEND");
        else
            qputenv("QT_QUICK_BACKEND", c.given);
        WebEngineCompositing::chooseForProcess();
        EXPECT_EQ(qgetenv("QT_QUICK_BACKEND"), QByteArray(c.chosen))
            << (c.given ? c.given : "(unset)");
    }
    if (wasSet)
        qputenv("QT_QUICK_BACKEND", saved);
    else
        qunsetenv("QT_QUICK_BACKEND");
}
