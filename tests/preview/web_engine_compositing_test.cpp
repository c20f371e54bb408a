// The scene graph the web views draw through: software, with no OpenGL for X11 windows, unless
// the environment chose one.

#include "preview/web_engine_compositing.h"

#include <QtGlobal>
#include <gtest/gtest.h>

using mirt::preview::WebEngineCompositing;

namespace {

// Sets or unsets a variable; nullptr unsets.
void setVariable(const char* name, const char* value)
{
    if (value == nullptr)
        qunsetenv(name);
    else
        qputenv(name, value);
}

// qgetenv gives an empty array both for an unset and for an empty variable, so the marker keeps
// the two apart.
QByteArray valueOf(const char* name)
{
    return qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray("(unset)");
}

} // namespace

// An empty backend counts as no choice. The OpenGL variable gets "none" only when neither variable
// was chosen: with "opengl" as the backend it stays unset, and an existing "xcb_egl" is kept.
TEST(WebEngineCompositing, SoftwareWithoutOpenGlUnlessChosen)
{
    const char* const kQuick = "QT_QUICK_BACKEND";
    const char* const kGl = "QT_XCB_GL_INTEGRATION";
    // The environment belongs to the whole process, so later tests would inherit whatever the last
    // row left behind.
    const QByteArray savedQuick = valueOf(kQuick);
    const QByteArray savedGl = valueOf(kGl);
    const struct {
        const char* quick; // nullptr: unset
        const char* gl;
        const char* chosenQuick;
        const char* chosenGl;
    } cases[] = {
        {nullptr, nullptr, "software", "none"},
        {"", nullptr, "software", "none"},
        {nullptr, "xcb_egl", "software", "xcb_egl"},
        {"opengl", nullptr, "opengl", "(unset)"},
        {"rhi", "xcb_glx", "rhi", "xcb_glx"},
    };
    for (const auto& c : cases) {
        // Both variables are reset for each row, because the call below may have written them in
        // the row before.
        setVariable(kQuick, c.quick);
        setVariable(kGl, c.gl);
        WebEngineCompositing::chooseForProcess();
        EXPECT_EQ(valueOf(kQuick), QByteArray(c.chosenQuick)) << (c.quick ? c.quick : "(unset)");
        EXPECT_EQ(valueOf(kGl), QByteArray(c.chosenGl)) << (c.gl ? c.gl : "(unset)");
    }
    // The marker is turned back into nullptr, or the variable would end up holding the text
    // "(unset)".
    setVariable(kQuick, savedQuick == "(unset)" ? nullptr : savedQuick.constData());
    setVariable(kGl, savedGl == "(unset)" ? nullptr : savedGl.constData());
}
